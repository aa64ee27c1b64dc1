// mirovan-window: the window of the converter, which mirovan runs from its own folder when the
// arguments ask for the window. Given a pattern and an extension (or --help, --version,
// --formats) it converts and prints as mirovan does, without a display.
#include <iostream>

#include "app/command_line.h"
#include "app/language.h"
#include "ui/window_program.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments = mirovan::argumentsFromArgv(argc, argv);
    const int status = mirovan::runCommandLine(arguments, std::cout, std::cerr);
    if (status >= 0) return status;
    // The same language choice again, which also takes the LANG_ argument off the list.
    mirovan::chooseLanguageFromArguments(arguments);
    return mirovan::runWindow(argc, argv, arguments, std::cerr);
}
