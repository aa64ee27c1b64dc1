// Takes the screenshots of the window for the README and for looking at the layout: the main
// window with a route loaded, the waypoint dialog and the About box, in one language.
// Usage: mirovan_screenshots FOLDER en|fr   (run under a display, such as Xvfb)
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTimer>
#include <cstdio>

#include "core/texts.h"
#include "ui/about_dialog.h"
#include "ui/main_dialog.h"
#include "ui/waypoint_dialog.h"
#include "ui_test_support.h"

namespace {

bool save(QWidget& widget, const QString& path) {
    widget.show();
    widget.raise();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    const bool saved = widget.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mirovan_screenshots FOLDER en|fr\n");
        return 2;
    }
    const QString language = QString::fromLocal8Bit(argv[2]);
    mirovan::setLanguage(language == QLatin1String("fr") ? mirovan::Language::French : mirovan::Language::English);
    // The pictures show a first start, whatever the user's own settings hold.
    QStandardPaths::setTestModeEnabled(true);
    QSettings(QSettings::UserScope, QStringLiteral("mirovan"), QStringLiteral("window")).clear();
    QApplication application(argc, argv);
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(folder);

    // The file line shows the path as it was given. A folder named "~" in a scratch folder,
    // made the current one, lets the route be loaded as "~/Routes/Paris-Marseille.itn", the
    // way a user's file reads, instead of a temporary folder's name.
    QTemporaryDir scratch;
    const QString routes = QStringLiteral("~/Routes");
    if (!scratch.isValid() || !QDir(scratch.path()).mkpath(routes) || !QDir::setCurrent(scratch.path())) return 1;
    const std::string route = (routes + QStringLiteral("/Paris-Marseille.itn")).toStdString();
    if (!mirovan::uitest::writeTomTomRoute(route, mirovan::uitest::roadTrip())) return 1;

    bool saved = true;
    mirovan::MainDialog window;
    window.loadFile(route);
    QTreeView* list = window.findChild<QTreeView*>(QStringLiteral("waypointList"));
    list->selectionModel()->select(list->model()->index(3, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    window.findChild<QComboBox*>(QStringLiteral("splitPresetList"))->setCurrentIndex(3);
    window.setPictureShown(true);
    saved &= save(window, folder + QStringLiteral("/main-%1.png").arg(language));

    mirovan::Waypoint shown = window.document().itinerary().waypointCopyAt(3);
    mirovan::WaypointDialog waypoint(&shown, &window);
    saved &= save(waypoint, folder + QStringLiteral("/waypoint-%1.png").arg(language));
    waypoint.hide();

    mirovan::AboutDialog about(&window, [](const QUrl&) {});
    saved &= save(about, folder + QStringLiteral("/about-%1.png").arg(language));
    return saved ? 0 : 1;
}
