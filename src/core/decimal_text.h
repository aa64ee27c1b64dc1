// Fixed-point text of a number, exactly as printf("%.<decimals>f") writes it in the C locale:
// the exact binary value rounded half to even at the last decimal. Float values (the
// coordinates every writer prints) take a short integer path; anything else goes through
// std::to_chars, which gives the same text more slowly.
#pragma once

#include <string>

namespace mirovan {

void appendFixedDecimal(std::string& out, double value, int decimals);

}  // namespace mirovan
