#include "feature/screening.h"

namespace listgate {

std::int32_t ScreenNetmail(NetmailBlock*) { return 0; }

}  // namespace listgate
