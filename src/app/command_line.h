// The front of the command line: splitting the arguments, --help, --version and --formats,
// and handing a pattern and an extension to the batch conversion.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace mirovan {

// The Windows form: splits a whole command line (program name first) into arguments. A
// double quote opens an argument that ends at the next quote, otherwise a blank ends it;
// each token is trimmed of blanks and quotes at both ends and empty ones are dropped.
int32_t parseCommandLine(std::string_view commandLine, std::vector<std::string>& arguments);
// The argv form used here: the same trimming and dropping on each argument after argv[0].
std::vector<std::string> argumentsFromArgv(int argc, const char* const* argv);

// Handles --help, --version, --formats and the batch conversion (two or more arguments after
// the batch options --force, --max-waypoints N and --tolerance METRES, in any order, each
// value also as --name=VALUE).
// Returns the exit status, or -1 when the arguments ask for the window (none or one left
// after the language choice), which this front leaves to its caller.
int runCommandLine(std::vector<std::string> arguments, std::ostream& out, std::ostream& errors);

void printUsage(std::ostream& out);

// The values of --max-waypoints (a whole number of at least 2) and --tolerance (metres, a
// finite number above 0, C notation); false, leaving the value alone, when the text does not fit.
bool readWaypointBudget(std::string_view typed, int32_t& budget);
bool readTolerance(std::string_view typed, double& metres);
// --route: a part's number, 1 for the first. false (unchanged) for anything else.
bool readPartNumber(std::string_view typed, int32_t& part);

}  // namespace mirovan
