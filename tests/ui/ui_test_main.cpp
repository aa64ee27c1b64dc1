// Runs every test class of the window, on the offscreen platform unless another is set.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ui_tests.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window keeps its size and place in the user's settings: each run of the tests keeps
    // its own, apart from the user's and from any other run going on at the same time.
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(variable, home.filePath(QString::fromLatin1(variable)).toLocal8Bit());
    QApplication application(argc, argv);
    int failures = 0;
    for (auto make : {mirovan::uitest::makeMainDialogTests, mirovan::uitest::makeEditingTests,
                      mirovan::uitest::makeExportPanelTests, mirovan::uitest::makeWaypointDialogTests,
                      mirovan::uitest::makeAboutTests, mirovan::uitest::makeRoundTripTests,
                      mirovan::uitest::makeWindowProgramTests, mirovan::uitest::makeEditHistoryTests,
                      mirovan::uitest::makeWindowTests, mirovan::uitest::makeRoutePictureTests,
                      mirovan::uitest::makeSimplifyDialogTests, mirovan::uitest::makeRouteDocumentTests,
                      mirovan::uitest::makeBaseMapTests, mirovan::uitest::makeTilesTests}) {
        std::unique_ptr<QObject> tests(make());
        failures += QTest::qExec(tests.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
