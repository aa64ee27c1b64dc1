// mirovan: converts itineraries between navigation products. With a pattern and a target
// format it converts from the command line without any window.
#include <iostream>

#include "app/batch_main.h"
#include "app/command_line.h"

int main(int argc, char** argv) {
    int status = mirovan::runCommandLine(mirovan::argumentsFromArgv(argc, argv), std::cout, std::cerr);
    if (status >= 0) return status;
    // The window is not part of this build yet: without a batch there is nothing to do.
    mirovan::printUsage(std::cerr);
    return 2;
}
