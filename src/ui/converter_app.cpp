#include "ui/converter_app.h"

#include <filesystem>
#include <system_error>

#include "ui/main_dialog.h"
#include "ui/ui_support.h"

namespace mirovan {

ConverterApp::ConverterApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("mirovan"));
    setApplicationVersion(QString::fromLatin1(programVersion));
    setDesktopFileName(QStringLiteral("mirovan"));
    setWindowIcon(programIcon());
}

void loadStartFile(MainDialog& window, const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) return;
    std::error_code error;
    if (std::filesystem::exists(arguments[0], error)) window.loadFile(arguments[0]);
}

int ConverterApp::run(const std::vector<std::string>& arguments) {
    MainDialog window;
    loadStartFile(window, arguments);
    window.exec();
    return 0;
}

}  // namespace mirovan
