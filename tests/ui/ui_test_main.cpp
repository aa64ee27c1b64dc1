// Runs the test classes of the window, on the offscreen platform unless another is set: every
// class, or with "-class NAME" that class alone (the other arguments go to Qt Test, as
// "-class MainDialogTests openFile" runs one function). "-classes" lists the names, one a line:
// the build gives each class a CTest entry of its own from that list.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "ui_tests.h"

namespace {

using namespace mirovan::uitest;

// The class name without its namespaces.
std::string_view plainName(const QObject& object) {
    const std::string_view qualified = object.metaObject()->className();
    const size_t colons = qualified.rfind("::");
    return colons == std::string_view::npos ? qualified : qualified.substr(colons + 2);
}

}  // namespace

namespace mirovan::uitest {

namespace {
std::vector<TestClass>& registry() {
    static std::vector<TestClass> classes;
    return classes;
}
}  // namespace

bool registerTestClass(const char* name, QObject* (*make)()) {
    registry().push_back({name, make});
    return true;
}

std::vector<TestClass> testClasses() {
    std::vector<TestClass> sorted = registry();
    std::sort(sorted.begin(), sorted.end(), [](const TestClass& a, const TestClass& b) { return std::strcmp(a.name, b.name) < 0; });
    return sorted;
}

}  // namespace mirovan::uitest

int main(int argc, char** argv) {
    const std::vector<TestClass> classes = testClasses();
    // "-classes" and "-class NAME" are this program's; Qt Test gets the other arguments.
    const char* chosen = nullptr;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "-classes") == 0) {
            for (const TestClass& testClass : classes) std::printf("%s\n", testClass.name);
            return 0;
        }
        if (std::strcmp(argv[i], "-class") == 0) {
            if (i + 1 == argc) {
                std::fprintf(stderr, "-class needs the name of a test class (-classes lists them)\n");
                return 2;
            }
            chosen = argv[++i];
            continue;
        }
        arguments.push_back(argv[i]);
    }
    if (chosen && std::none_of(classes.begin(), classes.end(),
                               [&](const TestClass& testClass) { return std::strcmp(testClass.name, chosen) == 0; })) {
        std::fprintf(stderr, "no test class %s (-classes lists them)\n", chosen);
        return 2;
    }
    int testArgc = int(arguments.size());
    arguments.push_back(nullptr);
    char** testArgv = arguments.data();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window keeps its size and place in the user's settings: each run of the tests keeps
    // its own, apart from the user's and from any other run going on at the same time.
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(variable, home.filePath(QString::fromLatin1(variable)).toLocal8Bit());
    // No window test looks for devices among the machine's own mounts.
    const QString emptyMountTable = home.filePath(QStringLiteral("mounts"));
    QFile mounts(emptyMountTable);
    if (!mounts.open(QIODevice::WriteOnly)) return 1;
    mounts.close();
    qputenv("MIROVAN_MOUNT_TABLE", emptyMountTable.toLocal8Bit());
    // Nor among the storages of the desktop's MTP service, nor on the USB bus.
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    qputenv("MIROVAN_MTP", "0");
    QApplication application(testArgc, testArgv);
    int failures = 0;
    for (const TestClass& testClass : classes) {
        if (chosen && std::strcmp(testClass.name, chosen) != 0) continue;
        std::unique_ptr<QObject> tests(testClass.make());
        if (plainName(*tests) != testClass.name) {
            std::fprintf(stderr, "%s is registered, but its function makes %s\n", testClass.name,
                         tests->metaObject()->className());
            return 2;
        }
        failures += QTest::qExec(tests.get(), testArgc, testArgv);
    }
    return failures == 0 ? 0 : 1;
}
