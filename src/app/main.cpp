// mirovan: converts itineraries between navigation products. With a pattern and a target
// format it converts without any window, display or Qt; --help, --version and --formats print.
// When the window is wanted (no argument, or one FILE) it runs the window program installed in
// its own folder, mirovan-window, with the same arguments.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "core/removal_on_signal.h"
#include "core/texts.h"

namespace {

// The window program beside this executable: found from /proc/self/exe, so that neither PATH
// nor the working folder decides which program runs. "" when the link cannot be read.
std::string windowProgramPath() {
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0 || size_t(length) >= self.size()) return {};
    self.resize(size_t(length));
    return self.substr(0, self.rfind('/') + 1) + "mirovan-window";
}

// Replaces this process with the window program, passing the arguments as they came; returns
// the exit status only when that cannot be done, after saying why.
int runWindowProgram(char** argv) {
    const std::string path = windowProgramPath();
    if (!path.empty()) {
        std::vector<char*> arguments{const_cast<char*>(path.c_str())};
        for (char** argument = argv + 1; *argument; ++argument) arguments.push_back(*argument);
        arguments.push_back(nullptr);
        execv(path.c_str(), arguments.data());
    }
    const int error = path.empty() ? ENOENT : errno;
    const std::string shown = path.empty() ? std::string("mirovan-window") : path;
    if (error == ENOENT)
        std::cerr << "mirovan: " << mirovan::textWith(mirovan::TextId::windowMissing, shown) << '\n';
    else
        std::cerr << "mirovan: " << mirovan::textWith(mirovan::TextId::windowNotStarted, shown) << ": "
                  << std::strerror(error) << '\n';
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A scratch copy of standard input or a half-written temporary file goes with an interruption.
    mirovan::removeFilesOnSignals();
    const int status = mirovan::runCommandLine(mirovan::argumentsFromArgv(argc, argv), std::cout, std::cerr);
    if (status >= 0) return status;
    std::cout.flush();
    return runWindowProgram(argv);
}
