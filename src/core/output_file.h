// Creating or replacing a file that a writer fills. Writers gather their bytes in memory and
// hand them over whole; the result is 0 or the system's error number of the failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirovan {

int32_t writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace mirovan
