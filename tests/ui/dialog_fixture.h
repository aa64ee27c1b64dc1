// A main window given desktop seams of its own: messages, web addresses, file dialogs and the
// waypoint dialog are recorded or answered from plans instead of shown.
#pragma once

#include <QRect>
#include <QDialog>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/texts.h"
#include "ui/export_panel.h"
#include "ui/main_dialog.h"
#include "ui_test_support.h"

namespace mirovan::uitest {

struct ShownMessage {
    QMessageBox::Icon icon;
    QString text;
    QString detail;
};

// A control of `window` by its object name; the test program stops at once when it is missing.
template <class T>
T* control(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found) qFatal("no control named %s", name);
    return found;
}

inline ExportPanel& exportPanel(QWidget& window) { return *control<ExportPanel>(window, "exportPanel"); }

// What the planned waypoint dialog answers: OK with these values, or Cancel.
struct PlannedEdit {
    bool ok;
    float longitude = 0.0f;
    float latitude = 0.0f;
    const char* comment = "";
};

class DialogFixture {
public:
    // Devices are looked for at `deviceRoots` and at the mount points of MIROVAN_MOUNT_TABLE,
    // which the test program points at an empty file (and at no gvfs folder, no USB bus). The window's screen has `availableArea`
    // for it; empty (the default), the screen sets no limit and gives no room for the picture
    // at the first start.
    explicit DialogFixture(Language language = Language::English, std::vector<std::string> deviceRoots = {},
                           QRect availableArea = {});
    ~DialogFixture();

    MainDialog& window() { return *window_; }
    MainDialog* operator->() { return window_.get(); }
    template <class T>
    T* get(const char* name) {
        return control<T>(*window_, name);
    }

    // Hands the document a route of these points (normalised, kinds 4, 1, ..., 3), changed by
    // `adjust` when given, with `select` selected (-1: none).
    void setRoute(std::initializer_list<Point> points, int32_t select = -1,
                  const std::function<void(Itinerary&)>& adjust = nullptr);
    // The comments of the itinerary, in order, "-" for an absent one.
    std::vector<std::string> comments() const;
    std::vector<int32_t> kinds() const;
    // The text of a list cell as the view shows it.
    QString cell(int row, int column) const;
    int listRows() const;
    void selectRow(int row);

    std::vector<ShownMessage> messages;
    std::vector<QUrl> openedAddresses;
    std::deque<QString> openAnswers, saveAnswers, templateAnswers, folderAnswers;
    std::deque<PlannedEdit> edits;
    // Set: the add and modify commands open the real waypoint dialog, which this types into
    // before OK is pressed (the planned edits are not used then).
    std::function<void(QDialog& dialog)> typeIntoWaypointDialog;
    // The answers to the question before closing with edits not exported, and the choices of
    // the Simplify dialog (nullopt: cancelled).
    std::deque<QMessageBox::StandardButton> closeAnswers;
    std::deque<std::optional<SimplifyOutcome>> simplifications;
    int closeQuestions = 0;
    // The roots of the devices to choose in the Send to device dialog (none left: cancelled),
    // and the answers to the question whether to keep a route fitted to a device.
    std::deque<std::string> deviceChoices;
    std::deque<bool> keepAnswers;
    // The names of the devices each Send to device was offered, and the questions asked.
    std::vector<std::vector<std::string>> devicesOffered;
    std::vector<QString> keepQuestions;
    // What the seams were asked.
    std::vector<QString> openFolders, foldersOffered, openFilters, saveFilters, saveSuffixes, saveNames;
    std::vector<bool> editsWereNew;
    // The window's state while a seam ran: enabled, and the override cursor's shape.
    std::vector<bool> enabledDuringEdit;
    std::vector<Qt::CursorShape> cursorDuringEdit;

private:
    std::unique_ptr<MainDialog> window_;
};

}  // namespace mirovan::uitest
