// The application object of the window: created only when the command line asks for the
// window, after the batch front has chosen the language.
#pragma once

#include <QApplication>
#include <string>
#include <vector>

namespace mirovan {

class MainDialog;

// With a single argument naming something that exists, loads it (with the load's messages);
// otherwise does nothing and reports nothing.
void loadStartFile(MainDialog& window, const std::vector<std::string>& arguments);

class ConverterApp : public QApplication {
    Q_OBJECT
public:
    ConverterApp(int& argc, char** argv);

    // Creates the main window, loads the file named by a single argument when something
    // exists there (nothing is reported otherwise), and runs the window until it ends.
    // The exit status: 0.
    int run(const std::vector<std::string>& arguments);
};

}  // namespace mirovan
