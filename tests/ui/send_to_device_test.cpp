// Send to device: the dialog that lists the devices plugged in (the trees are built here under
// temporary folders; the mount table read is a file of the test), and the window writing its
// route onto the device chosen, in the format and folder it prefers, fitted to its waypoint
// budget with the list kept or left as the user says, and saying where it went.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/output_file.h"
#include "devices/device_sending.h"
#include "devices/garmin_fixtures.h"
#include "dialog_fixture.h"
#include "ui/device_dialog.h"
#include "ui/ui_support.h"
#include "ui_test_support.h"
#include "ui_tests.h"

namespace mirovan::uitest {
namespace {

namespace fs = std::filesystem;
using test::build;
using test::TemporaryFolder;
using test::Tree;
using namespace test::garmin;

const Tree tomtomTree{{"itn", "map"}, {{"ttgo.bif", "[TomTomGo]\nCurrentMap=map\n"}}};
const Tree forerunnerTree{{"GARMIN/NEWFILES"}, {{"GARMIN/GarminDevice.xml", forerunner935}}};
const Tree vivosmartTree{{"GARMIN/ACTIVITY"}, {{"GARMIN/GarminDevice.xml", vivosmart}}};

// A zigzag of `n` points, each `named` one with a comment "P<i>", in a TomTom file.
bool writeZigzag(const std::string& path, int32_t n, int32_t named) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < n; ++i) names.push_back(i < named ? "P" + std::to_string(i) : std::string());
    std::vector<Point> points;
    for (int32_t i = 0; i < n; ++i)
        points.push_back({2.0f + float(i) * 0.01f, 45.0f + float((i * 7) % 5) * 0.002f, names[size_t(i)].c_str()});
    return writeTomTomRoute(path, points);
}

std::vector<float> longitudes(const Itinerary& route) {
    std::vector<float> result;
    for (int32_t i = 0; i < route.count(); ++i) result.push_back(route.longitudeAt(i));
    return result;
}

size_t entriesIn(const std::string& folder) {
    std::error_code error;
    return size_t(std::distance(fs::directory_iterator(folder, error), fs::directory_iterator()));
}

ssize_t volumeFull(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

struct SendCase {
    const char* label;
    Tree tree;
    const char* routeName;  // typed into a route made in the window; null: the route is read from Trip.itn
    const char* file;       // what is written, under the device's root; "" when nothing is
    const char* contains;   // a part of the written bytes
    const char* message;    // the start of the message when nothing is written
};

const SendCase sendCases[] = {
    {"tomtom_read_from_a_file", tomtomTree, nullptr, "itn/Trip.itn", "|", ""},
    {"tomtom_named_after_the_route", tomtomTree, " Lyon: Marseille? ", "itn/Lyon_ Marseille_.itn", "|", ""},
    {"tomtom_folder_in_capitals", {{"ITN"}, {{"TTGO.BIF", "[TomTomGo]\n"}}}, nullptr, "ITN/Trip.itn", "|", ""},
    {"forerunner_fit_into_newfiles", forerunnerTree, nullptr, "GARMIN/NEWFILES/Trip.fit", ".FIT", ""},
    {"edge705_gpx_as_a_track", {{"Garmin/GPX", "Garmin/Courses"}, {{"Garmin/GarminDevice.xml", edge705}}}, nullptr,
     "Garmin/GPX/Trip.gpx", "<trk", ""},
    {"etrex_gpx_as_a_route", {{"Garmin/GPX"}, {{"Garmin/GarminDevice.xml", etrex}}}, nullptr, "Garmin/GPX/Trip.gpx",
     "<rte", ""},
    {"edge305_tcx_course", {{"Garmin/Courses"}, {{"Garmin/GarminDevice.xml", edge305}}}, nullptr,
     "Garmin/Courses/Trip.tcx", "<Course", ""},
    {"vivosmart_takes_no_course", vivosmartTree, nullptr, "", "", "vivosmart HR: takes nothing that can be sent to it"},
    {"malformed_description", {{"Garmin"}, {{"Garmin/GarminDevice.xml", edge705.substr(0, 300)}}}, nullptr, "", "",
     "Garmin: nothing is written to it: GarminDevice.xml: line "},
};

class SendToDeviceTests : public QObject {
    Q_OBJECT
private slots:
    void theDialogListsEveryDeviceWithWhatItTakes() {
        setLanguage(Language::English);
        TemporaryFolder vivo, tomtom, forerunner, tables;
        build(vivo, vivosmartTree);
        build(tomtom, tomtomTree);
        build(forerunner, forerunnerTree);
        const std::string table = tables.file("mounts");
        test::writeBytes(table, "/dev/sdc1 " + forerunner.path().string() + " vfat rw 0 0\n");
        DeviceDialog dialog({{vivo.path().string(), tomtom.path().string()}, table}, nullptr);
        auto* list = control<QListWidget>(dialog, "deviceList");
        const std::vector<std::string> roots{vivo.path().string(), tomtom.path().string(), forerunner.path().string()};
        QCOMPARE(list->count(), 3);
        for (int row = 0; row < 3; ++row) {
            const Device& device = dialog.devices()[size_t(row)];
            QCOMPARE(device.root, roots[size_t(row)]);
            QCOMPARE(list->item(row)->text(), QString::fromStdString(deviceSummary(device)));
        }
        QVERIFY(list->item(1)->text().contains(QStringLiteral("takes tomtom in itn (preferred)")));
        // The vivosmart is listed with why, but cannot be chosen; the first that can is chosen.
        QVERIFY(list->item(0)->text().endsWith(QStringLiteral("takes nothing that can be sent to it")));
        QVERIFY(!(list->item(0)->flags() & Qt::ItemIsEnabled));
        QVERIFY(list->item(1)->flags() & Qt::ItemIsSelectable);
        QCOMPARE(dialog.chosen()->root, tomtom.path().string());
        QVERIFY(control<QPushButton>(dialog, "sendButton")->isEnabled());
        QVERIFY(!control<QLabel>(dialog, "noDeviceLine")->isVisibleTo(&dialog));
        list->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(dialog.chosen()->name, std::string("Forerunner 935"));
    }

    // A unit the desktop's MTP service shows is listed beside a mounted one, said to be over
    // MTP, and chosen as any other; a storage that appears while the dialog is open is listed
    // at the next reading.
    void theDialogListsMtpUnitsBesideMountedOnes() {
        setLanguage(Language::English);
        TemporaryFolder tomtom, runtime;
        build(tomtom, tomtomTree);
        test::writeBytes(runtime.file("mounts"), "");
        const std::string storage = runtime.file("gvfs/mtp:host=091e_4b48_0000c0ffee/Internal Storage");
        DeviceDialog dialog({{tomtom.path().string()}, runtime.file("mounts"), runtime.file("gvfs"), nullptr}, nullptr);
        auto* list = control<QListWidget>(dialog, "deviceList");
        QCOMPARE(list->count(), 1);
        // The storage comes whole, as the service shows it.
        const std::string staging = runtime.file("staging");
        fs::create_directories(staging + "/GARMIN/NEWFILES");
        test::writeBytes(staging + "/GARMIN/GarminDevice.xml", forerunner935);
        fs::create_directories(fs::path(storage).parent_path());
        fs::rename(staging, storage);
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 2, 3 * DeviceDialog::mountTablePollInterval);
        QVERIFY(!list->item(0)->text().contains(QStringLiteral("MTP")));
        QCOMPARE(list->item(1)->text(), QStringLiteral("Forerunner 935 (%1, over MTP): takes fit in GARMIN/NEWFILES (preferred), "
                                                       "gpx11 in GARMIN/NEWFILES").arg(QString::fromStdString(storage)));
        list->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(dialog.chosen()->root, storage);
    }

    void withoutADeviceTheDialogSaysSoAndTellsOfMtp() {
        setLanguage(Language::English);
        TemporaryFolder vivo;
        build(vivo, vivosmartTree);
        const struct {
            const char* label;
            std::vector<std::string> roots;
            int listed;
        } cases[] = {{"nothing_plugged_in", {}, 0}, {"only_a_device_that_takes_nothing", {vivo.path().string()}, 1}};
        for (const auto& c : cases) {
            DeviceDialog dialog({c.roots, defaultMountTable()}, nullptr);
            QCOMPARE(control<QListWidget>(dialog, "deviceList")->count(), c.listed);
            QVERIFY2(!control<QPushButton>(dialog, "sendButton")->isEnabled(), c.label);
            QVERIFY2(!dialog.chosen(), c.label);
            const QLabel* line = control<QLabel>(dialog, "noDeviceLine");
            QCOMPARE(line->isVisibleTo(&dialog), c.listed == 0);
            if (c.listed == 0) {
                QCOMPARE(line->text(), QString::fromStdString(noDeviceSentence()));
                QVERIFY(line->text().startsWith(QStringLiteral("No device found. Garmin units that connect over MTP")));
                QVERIFY(line->text().contains(QStringLiteral("MTP")));
            }
        }
        // Both sentences start with a capital in French too.
        setLanguage(Language::French);
        DeviceDialog french({{}, defaultMountTable()}, nullptr);
        QVERIFY(control<QLabel>(french, "noDeviceLine")->text().startsWith(QStringLiteral("Aucun appareil trouvé. Les Garmin")));
        setLanguage(Language::English);
    }

    // Refresh looks at the roots again and keeps the device chosen; a volume mounted while the
    // dialog is open comes into the list at the next reading of the mount table.
    void theListFollowsRefreshAndTheMountTable() {
        setLanguage(Language::English);
        TemporaryFolder first, second, later, tables;
        build(first, tomtomTree);
        build(second, forerunnerTree);
        const std::string table = tables.file("mounts");
        test::writeBytes(table, "");
        DeviceDialog dialog({{first.path().string(), second.path().string(), later.path().string()}, table}, nullptr);
        auto* list = control<QListWidget>(dialog, "deviceList");
        QCOMPARE(list->count(), 2);
        list->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
        build(later, vivosmartTree);
        QCOMPARE(list->count(), 2);  // nothing is looked at without a reason
        QTest::mouseClick(control<QPushButton>(dialog, "refreshButton"), Qt::LeftButton);
        QCOMPARE(list->count(), 3);
        QCOMPARE(dialog.chosen()->root, second.path().string());

        TemporaryFolder mounted;
        build(mounted, tomtomTree);
        test::writeBytes(table, "/dev/sdb1 " + mounted.path().string() + " vfat rw 0 0\n");
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 4, 3 * DeviceDialog::mountTablePollInterval);
        QCOMPARE(dialog.devices().back().root, mounted.path().string());
        QCOMPARE(dialog.chosen()->root, second.path().string());
    }

    void writesTheRouteAsTheDevicePrefers_data() {
        QTest::addColumn<int>("index");
        for (const SendCase& c : sendCases) QTest::newRow(c.label) << int(&c - sendCases);
    }
    void writesTheRouteAsTheDevicePrefers() {
        QFETCH(int, index);
        const SendCase& c = sendCases[index];
        TemporaryFolder device, work;
        build(device, c.tree);
        const std::string root = device.path().string();
        DialogFixture f(Language::English, {root});
        if (c.routeName) {
            f.setRoute({{2.35f, 48.85f, "Paris"}, {4.83f, 45.76f, nullptr}, {5.37f, 43.30f, "Marseille"}});
            f.get<QLineEdit>("routeNameEdit")->setText(QString::fromUtf8(c.routeName));
        } else {
            QVERIFY(writeTomTomRoute(work.file("Trip.itn"), roadTrip()));
            QCOMPARE(f->loadFile(work.file("Trip.itn")), 0);
        }
        const int32_t undoCount = f->document().undoStack().count();
        f.deviceChoices.push_back(root);
        std::vector<std::string> calls;
        {
            const test::RecordedOutputCalls recorded;
            f->sendToDevice();
            calls = recorded.calls();
        }
        QCOMPARE(f.devicesOffered.size(), size_t(1));
        QCOMPARE(f.devicesOffered[0].size(), size_t(1));
        QVERIFY(f.keepQuestions.empty());  // within the budget: nothing to keep
        QCOMPARE(f->document().undoStack().count(), undoCount);
        QCOMPARE(f.messages.size(), size_t(1));
        const ShownMessage& said = f.messages.front();
        if (!*c.file) {
            // Nothing is written anywhere on the device, and the message says why.
            QCOMPARE(said.icon, QMessageBox::Warning);
            QVERIFY2(said.text.startsWith(QString::fromUtf8(c.message)), qPrintable(said.text));
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
                QVERIFY2(entry.is_directory() || entry.path().filename() == "GarminDevice.xml" ||
                             entry.path().filename() == "ttgo.bif" || entry.path().filename() == "TTGO.BIF",
                         entry.path().c_str());
            return;
        }
        const std::string path = root + "/" + c.file;
        QCOMPARE(said.icon, QMessageBox::Information);
        // The sentence, then what the format could not hold (the route's names cut by FIT and TCX).
        QCOMPARE(said.text.section(QLatin1Char('\n'), 0, 0),
                 QString::fromStdString("Written to " + f.devicesOffered[0][0] + ": " + path +
                                        ". Eject the device before unplugging it."));
        QCOMPARE(entriesIn(fs::path(path).parent_path()), size_t(1));
        const std::string bytes = test::readBytes(path);
        QVERIFY2(bytes.find(c.contains) != std::string::npos, bytes.c_str());
        // On the device before the window says so: the file, its name, then the folder.
        const std::vector<std::string> flushed = {"write", "fsync(file)", "renameat", "openat(folder)", "fsync(folder)"};
        std::string callsSaid;
        for (const std::string& call : calls) callsSaid += call + " ";
        QVERIFY2(std::search(calls.begin(), calls.end(), flushed.begin(), flushed.end()) != calls.end(), callsSaid.c_str());
    }

    // A route longer than the device's budget is written fitted to it by the Simplify rules;
    // the list takes the fitted route, as one edit to undo, only when the user keeps it.
    void aRouteBeyondTheBudgetIsFittedAndKeptOnlyWhenAsked_data() {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("named");
        QTest::newRow("kept") << true << 10;
        QTest::newRow("left_as_it_was") << false << 10;
        QTest::newRow("named_beyond_the_budget") << false << 60;
    }
    void aRouteBeyondTheBudgetIsFittedAndKeptOnlyWhenAsked() {
        QFETCH(bool, keep);
        QFETCH(int, named);
        TemporaryFolder device, work;
        build(device, tomtomTree);
        const std::string root = device.path().string();
        QVERIFY(writeZigzag(work.file("Long.itn"), 60, named));
        Itinerary original;
        QCOMPARE(loadFile(work.file("Long.itn"), original).result, 0);
        const SimplifyOutcome expected = chooseWaypoints(original, {48, 0});
        QCOMPARE(expected.kept.size(), size_t(48));

        DialogFixture f(Language::English, {root});
        QCOMPARE(f->loadFile(work.file("Long.itn")), 0);
        f.deviceChoices.push_back(root);
        f.keepAnswers.push_back(keep);
        f->sendToDevice();

        const std::string path = root + "/itn/Long.itn";
        Itinerary written;
        QCOMPARE(loadFile(path, written).result, 0);
        std::vector<float> keptLongitudes;
        for (int32_t i : expected.kept) keptLongitudes.push_back(original.longitudeAt(i));
        QCOMPARE(longitudes(written), keptLongitudes);
        QCOMPARE(f.keepQuestions.size(), size_t(1));
        QVERIFY(f.messages.empty());  // the question says where it went
        const QString question = f.keepQuestions.front();
        QVERIFY(question.startsWith(QString::fromStdString("Written to TomTom: " + path + ". Eject the device before unplugging it.")));
        QVERIFY(question.endsWith(QStringLiteral("fitted to the 48 waypoints the device takes. Keep the simplified route in the list?")));
        QCOMPARE(question.contains(uiText(TextId::simplifyNamedDropped)), expected.namedWaypointsDropped);
        QCOMPARE(expected.namedWaypointsDropped, named > 48);

        QUndoStack& undo = f->document().undoStack();
        QCOMPARE(longitudes(f->document().itinerary()), keep ? keptLongitudes : longitudes(original));
        QCOMPARE(undo.count(), keep ? 1 : 0);
        QCOMPARE(f.listRows(), keep ? 48 : 60);
        if (keep) {
            undo.undo();
            QCOMPARE(longitudes(f->document().itinerary()), longitudes(original));
            QCOMPARE(f.listRows(), 60);
        }
    }

    // A device without room gets the system's reason; the file there before is kept and
    // nothing half-written is left beside it.
    void aFullVolumeKeepsTheOldFile() {
        TemporaryFolder device, work;
        build(device, tomtomTree);
        const std::string root = device.path().string();
        test::writeBytes(root + "/itn/Trip.itn", "old bytes");
        QVERIFY(writeTomTomRoute(work.file("Trip.itn"), roadTrip()));
        DialogFixture f(Language::English, {root});
        QCOMPARE(f->loadFile(work.file("Trip.itn")), 0);
        f.deviceChoices.push_back(root);
        {
            const test::ScopedOutputWrite full(volumeFull);
            f->sendToDevice();
        }
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages[0].icon, QMessageBox::Critical);
        QCOMPARE(f.messages[0].detail, QString::fromUtf8(std::strerror(ENOSPC)));
        QVERIFY(!f.messages[0].text.contains(QStringLiteral("Written to")));
        QCOMPARE(test::readBytes(root + "/itn/Trip.itn"), std::string("old bytes"));
        QCOMPARE(entriesIn(root + "/itn"), size_t(1));
    }

    // Ctrl+D and the context menu; nothing to send before a route is there; a cancel writes
    // nothing; the texts in French.
    void theCommandIsInTheMenuAndOnCtrlD_data() {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("menuText");
        QTest::addColumn<QString>("writtenText");
        QTest::newRow("english") << false << QStringLiteral("Send to device…")
                                 << QStringLiteral("Written to TomTom: %1. Eject the device before unplugging it.");
        QTest::newRow("french") << true << QStringLiteral("Envoyer vers l'appareil…")
                                << QStringLiteral("Écrit sur TomTom : %1. Éjectez l'appareil avant de le débrancher.");
    }
    void theCommandIsInTheMenuAndOnCtrlD() {
        QFETCH(bool, french);
        QFETCH(QString, menuText);
        QFETCH(QString, writtenText);
        TemporaryFolder device, work;
        build(device, tomtomTree);
        const std::string root = device.path().string();
        DialogFixture f(french ? Language::French : Language::English, {root});
        auto* action = f.get<QAction>("sendToDeviceAction");
        QVERIFY(f->actions().contains(action));
        QCOMPARE(action->text(), menuText);
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
        QVERIFY(!action->isEnabled());
        f->sendToDevice();
        QVERIFY(f.devicesOffered.empty());

        QVERIFY(writeTomTomRoute(work.file("Trip.itn"), roadTrip()));
        QCOMPARE(f->loadFile(work.file("Trip.itn")), 0);
        QVERIFY(action->isEnabled());
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        QTest::keyClick(f.get<QPushButton>("exitButton"), Qt::Key_D, Qt::ControlModifier);  // no choice: a cancel
        QCOMPARE(f.devicesOffered, (std::vector<std::vector<std::string>>{{"TomTom"}}));
        QCOMPARE(entriesIn(root + "/itn"), size_t(0));
        QVERIFY(f.messages.empty());
        f.deviceChoices.push_back(root);
        action->trigger();
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages[0].text, writtenText.arg(QString::fromStdString(root + "/itn/Trip.itn")));
        f->hide();
        setLanguage(Language::English);
    }
};

}  // namespace

MIROVAN_UI_TEST_CLASS(SendToDeviceTests)

}  // namespace mirovan::uitest

#include "send_to_device_test.moc"
