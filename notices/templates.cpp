// The explanations at the head of a notice, English and German side by side.
// The English text fills 39 columns, a bar stands in column 40. The lines are
// kept as sysops have always received them, spelling included.
//
// Arguments, in order: the sysop name (length, text), our address, then from
// the message in hand its sender (length, text) and orig zone, net, node,
// point, its recipient (length, text) and dest zone, net, node, point, and its
// subject (length, text). Names and the subject come with their length so that
// a field the Host left without a NUL is read within its width.
#include "notices/templates.h"

namespace listgate {

// Both explanations end alike: the signature, then the original header.
#define SIGNATURE_AND_ORIGINAL_HEADER \
    "\r" \
    "%.*s, %s\r" \
    "\r" \
    "==============================================================================\r" \
    "Orignal message header:                | Original Nachrichtenkopf:\r" \
    "\r" \
    "From: %.*s (%u:%u/%u.%u)\r" \
    "  To: %.*s (%u:%u/%u.%u)\r" \
    "Subj: %.*s\r" \
    "\r"

extern const char kReturnTemplate[] =
    "The destination-address of your msg    | Die Zieladresse Deiner Message\r"
    "is not listed in the current nodelists | ist nicht in den aktuellen Nodelisten\r"
    "of my system.                          | meines Systems enthalten.\r"
    "\r"
    "Therefore I must return this message   | Daher erhaeltst Du die Nachricht\r"
    "to you.                                | zurueck.\r"
    SIGNATURE_AND_ORIGINAL_HEADER;

extern const char kForwardTemplate[] =
    "The sender of this message             | Der Absender dieser Nachricht\r"
    "is not listed in the current nodelist  | befindet sich nicht in der aktuellen\r"
    "of my system.                          | Nodeliste meines Systems.\r"
    "                                       |\r"
    "Therefore this message was forwarded   | Diese Message wurde daher an Dich\r"
    "to you.  Please do NOT send your       | geforwardet. Bitte schicke Deine\r"
    "answer to this message via my system.  | Antwort auf diese Nachricht NICHT\r"
    "                                       | ueber mein System.\r"
    SIGNATURE_AND_ORIGINAL_HEADER;

#undef SIGNATURE_AND_ORIGINAL_HEADER

}  // namespace listgate
