// mirovan: converts itineraries between navigation products. With a pattern and a target
// format it converts from the command line without any window (and without a display);
// otherwise it opens the window, with the file of a single argument loaded.
#include <iostream>

#include "app/language.h"
#include "app/command_line.h"
#include "ui/converter_app.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments = mirovan::argumentsFromArgv(argc, argv);
    const int status = mirovan::runCommandLine(arguments, std::cout, std::cerr);
    if (status >= 0) return status;
    // The same language choice again, which also takes the LANG_ argument off the list.
    mirovan::chooseLanguageFromArguments(arguments);
    mirovan::ConverterApp application(argc, argv);
    return application.run(arguments);
}
