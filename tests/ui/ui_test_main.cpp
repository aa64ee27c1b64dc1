// Runs every test class of the window on the offscreen platform.
#include <QApplication>
#include <QTest>

#include "ui_tests.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    int failures = 0;
    for (QObject* tests : mirovan::uitest::allTestObjects()) failures += QTest::qExec(tests, argc, argv);
    return failures == 0 ? 0 : 1;
}
