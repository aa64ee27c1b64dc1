// The command-line front of the mirovan executable: everything that runs without a window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace mirovan {

// Handles --help, --version, --formats and the batch conversion (two or more arguments).
// Returns the exit status, or -1 when the arguments ask for the window (none or one left
// after the language choice), which this front leaves to its caller.
int runCommandLine(std::vector<std::string> arguments, std::ostream& out, std::ostream& errors);

void printUsage(std::ostream& out);

}  // namespace mirovan
