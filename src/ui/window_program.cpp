/*
 * Starts the Qt application, opens the main window and gives the exit status. The order in
 * runWindow matters: the display is tested before QApplication exists, the translation is
 * installed before the window is built, and the start file is loaded before the event loop runs.
 */
#include "ui/window_program.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "ui/main_dialog.h"
#include "ui/ui_support.h"

namespace mirovan {

bool displayAvailable() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(variable)) return true;
    return false;
}

bool installQtTranslations(QCoreApplication& application, Language language) {
    if (language != Language::French) return false;
    // The application owns the translator, which has to live as long as its texts are used; on
    // failure it is deleted at once.
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

void loadStartFile(MainDialog& window, const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) return;
    std::error_code error;
    // With the error code, a path that cannot be examined counts as absent instead of throwing.
    if (std::filesystem::exists(arguments[0], error)) window.loadFile(arguments[0]);
}

int runWindow(int& argc, char** argv, const std::vector<std::string>& arguments, std::ostream& errors) {
    if (!displayAvailable()) {
        errors << "mirovan: " << text(TextId::noDisplay) << '\n';
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirovan"));
    QApplication::setApplicationVersion(QString::fromLatin1(programVersion));
    QApplication::setDesktopFileName(QStringLiteral("mirovan"));
    QApplication::setWindowIcon(programIcon());
    installQtTranslations(application, currentLanguage());
    // Declared after the application, the window is destroyed before it, as Qt requires of
    // widgets.
    MainDialog window;
    loadStartFile(window, arguments);
    window.exec();
    return 0;
}

}  // namespace mirovan
