// Runs every test class of the window, on the offscreen platform unless another is set.
#include <QApplication>
#include <QStandardPaths>
#include <QTest>
#include <memory>

#include "ui_tests.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window keeps its size and place in the user's settings: the tests keep theirs apart.
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    int failures = 0;
    for (auto make : {mirovan::uitest::makeMainDialogTests, mirovan::uitest::makeEditingTests,
                      mirovan::uitest::makeExportPanelTests, mirovan::uitest::makeWaypointDialogTests,
                      mirovan::uitest::makeAboutTests, mirovan::uitest::makeRoundTripTests,
                      mirovan::uitest::makeWindowProgramTests, mirovan::uitest::makeEditHistoryTests,
                      mirovan::uitest::makeWindowTests, mirovan::uitest::makeRoutePictureTests,
                      mirovan::uitest::makeSimplifyDialogTests}) {
        std::unique_ptr<QObject> tests(make());
        failures += QTest::qExec(tests.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
