// The two explanation templates of notices.
#ifndef LISTGATE_NOTICES_TEMPLATES_H
#define LISTGATE_NOTICES_TEMPLATES_H

namespace listgate {

extern const char kReturnTemplate[];   // destination unlisted: back to the sender
extern const char kForwardTemplate[];  // sender unlisted: on to the recipient

}  // namespace listgate

#endif  // LISTGATE_NOTICES_TEMPLATES_H
