// The current time. When SOURCE_DATE_EPOCH holds a number of seconds, that is "now", so that
// files carrying a date can be reproduced byte for byte.
#pragma once

#include <ctime>

namespace mirovan {

std::time_t currentTime();
std::tm currentUtcTime();
std::tm currentLocalTime();

}  // namespace mirovan
