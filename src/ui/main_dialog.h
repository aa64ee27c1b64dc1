// The main window, a view of its route document: the waypoint list, the file and count lines,
// the route name, the commands that open, export and edit (each edit undoable, kept by the
// document), the export panel and the route picture beside the list.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/itinerary.h"
#include "core/simplify.h"
#include "ui/device_dialog.h"
#include "ui/map/tile_settings.h"
#include "ui/route_document.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class QUndoCommand;

namespace mirovan {

class DialogUnits;
class ExportPanel;
class RoutePicture;

// The window's ways to the desktop: file dialogs (an empty answer is a cancel; the open one is
// given the folder to start in), the waypoint dialog, the Simplify dialog, the Send to device
// dialog and where it looks for devices, message boxes, the question before closing with edits
// not exported, web addresses. A member left empty is the desktop's own; tests give their own.
struct DesktopSeams {
    std::function<QString(const QString& filter, const QString& folder)> chooseFileToOpen;
    std::function<QString(const QString& filter, const QString& defaultSuffix, const QString& name)> chooseFileToSave;
    // A null answer is a cancel, an empty one clears the setting.
    std::function<QString(const QString& filter)> chooseTemplate;
    std::function<bool(Waypoint& waypoint, bool isNew)> editWaypoint;
    std::function<std::optional<SimplifyOutcome>(const Itinerary& itinerary)> chooseSimplification;
    std::function<void(QMessageBox::Icon icon, const QString& text, const QString& detail)> showMessage;
    // Export, Discard or Cancel.
    std::function<QMessageBox::StandardButton()> askAboutUnexportedEdits;
    std::function<void(const QUrl& address)> openUrl;
    // Devices are looked for at these roots, then at the mount points of this mount table
    // (empty: defaultMountTable()).
    std::vector<std::string> deviceRoots;
    std::string mountTable;
    // The device to send the route to; nullopt is a cancel.
    std::function<std::optional<Device>(const DeviceSearch& search)> chooseDevice;
    // After a route fitted to a device's budget was written: true keeps the fitted route in the
    // list, false leaves the list as it was.
    std::function<bool(const QString& question)> keepFittedRoute;
    // The Map dialog: the new tile settings, or nullopt when cancelled; `clearCache` empties
    // the tile cache.
    std::function<std::optional<map::TileSettings>(const map::TileSettings& current, const std::function<void()>& clearCache)>
        chooseTileSettings;
    // A folder (the elevation tiles'), starting at `current`; an empty answer is a cancel.
    std::function<QString(const QString& current)> chooseFolder;
    // The screen's room for the window, its panels and docks left out (empty: no limit);
    // by default the available area of the window's screen.
    std::function<QRect()> availableArea;
};

class MainDialog : public QDialog {
    Q_OBJECT
public:
    explicit MainDialog(DesktopSeams seams = {}, QWidget* parent = nullptr);
    ~MainDialog() override;

    RouteDocument& document() { return *document_; }

    // Loads and exports through the document, disabled and busy meanwhile, showing the
    // dispatch's message. The results of the core. A load clears the undo history.
    int32_t loadFile(const std::string& path);
    int32_t exportFile(const std::string& path, size_t row);

    void openCommand();
    // True when a file was written.
    bool exportCommand();
    void moveUp();
    void moveDown();
    void insertWaypoint();
    void removeWaypoint();
    // The picture's edits: a new waypoint before `row`, and the waypoint of `row` moved.
    void insertWaypointOnMap(int32_t row, double longitude, double latitude);
    void moveWaypointOnMap(int32_t row, double longitude, double latitude);
    void invertRoute();
    void modifyWaypoint(int32_t row);
    void simplifyRoute();
    // Another file's route added at the end as new parts (one undoable edit): the file chosen,
    // or the one at `path` (the dispatch's result; nothing changes on a failure).
    void appendFileCommand();
    int32_t appendFile(const std::string& path);
    // Divides the selected waypoint's part there: the waypoint begins a new part.
    void splitHere();
    // Writes the route onto the device chosen, as it prefers, fitted to its waypoint budget
    // (kept in the list, as one undoable edit, only when the user says so), and says where.
    void sendToDevice();
    void sendRouteTo(const Device& device);
    // The Map dialog: the online tiles' settings, kept in the user's settings.
    void showMapDialog();
    // The folder of the elevation tiles, chosen and kept in the user's settings (empty: none).
    void chooseElevationFolder();
    const QString& elevationFolder() const { return elevationFolder_; }
    // Gives every waypoint without a height the height of the tiles in that folder (one undoable
    // edit), and says how many got one, how many lay outside the tiles and which files were not
    // taken, and why.
    void fillHeightsCommand();
    // Moves the waypoint at `from` before position `to`, as a drag in the list does.
    void moveWaypoint(int32_t from, int32_t to);
    void showAbout();
    void setPictureShown(bool shown);
    bool isPictureShown() const;
    // The selected row, -1 when none.
    int32_t selectedRow() const;

    // The whole file line (the label shows it elided in the middle when it is too long).
    const QString& fileLineText() const { return fileLineText_; }

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class BusyFrame;
    // How a control follows a window larger than its smallest size, and the room that the
    // right column takes beyond its place when the option group beneath it needs it.
    enum class Anchor {
        fixed,
        list,        // takes the extra height, and the extra width while the picture is hidden
        wide,        // takes the extra width and the column's room
        wideAsList,  // takes the extra width as the list does
        down,        // follows the bottom edge
        right,       // follows the right edge, and the column's room pushes it
        column,      // follows the right edge from the column's left
        columnWide,  // the same, and takes the column's room
        columnWideDown,
    };
    struct Placed {
        QWidget* widget;
        Anchor anchor;
        QRect at;  // its place at the smallest size
    };

    // The seams a test left empty, filled with the desktop's own: files, dialogs, questions.
    void fillInDesktopSeams();
    void fillInFileSeams();
    void fillInDialogSeams();
    void fillInQuestionSeams();
    // The controls in their places at the smallest size, then their texts and pictures, the
    // places kept for resizing, the connections and what the settings restore.
    void buildControls();
    void buildWaypointList(const DialogUnits& units);
    void buildActions();
    void dressControls();
    void keepSmallestPlaces();
    void connectControls();
    void restoreSettings();
    void place(QWidget* widget, Anchor anchor);
    // The widths of the list's columns, the comment taking what the others leave of `listExtra`
    // more than the list's least width.
    void sizeColumns(int listExtra);
    void followDocument(RouteDocument::Change what, int32_t select);
    // The one place that derives the lines and the enabled states from the document and the
    // selection.
    void updateControls();
    void push(QUndoCommand* command);
    void showDispatchMessage(TextId messageId, bool isWarning, const std::string& reason);
    void setFileLine(const QString& text);
    void onRouteNameEdited(const QString& edited);
    void layOut();
    void storeWindowSettings();

    DesktopSeams seams_;
    RouteDocument* document_;
    QWidget* content_;
    QPushButton* exitButton_;
    QPushButton* openButton_;
    QPushButton* exportButton_;
    QLabel* fileLine_;
    QTreeView* waypointList_;
    ExportPanel* exportPanel_;
    QPushButton* insertButton_;
    QPushButton* removeButton_;
    QPushButton* upButton_;
    QPushButton* downButton_;
    QLabel* upLabel_;
    QLabel* downLabel_;
    QLabel* insertLabel_;
    QLabel* removeLabel_;
    QLabel* countLine_;
    QPushButton* donateButton_;
    QPushButton* invertButton_;
    QLabel* invertLabel_;
    QLabel* nameLabel_;
    QLineEdit* routeNameEdit_;
    RoutePicture* picture_;
    QAction* pictureAction_;
    QAction* sendAction_;
    QAction* splitAction_;
    QAction* fillHeightsAction_;

    std::vector<Placed> placed_;
    QSize smallest_;
    // What the export panel's option group needs beyond its place (its longest split preset).
    int columnExtra_ = 0;
    int pictureWidth_ = 0;
    // While the picture shows: the width the window grew by for it, and whether the list and
    // the picture share the extra width (the screen had no room for the picture's whole width).
    int grownForPicture_ = 0;
    bool pictureSharesWidth_ = false;
    int commentWidth_ = 0;
    int numberWidth_ = 0;
    int listExtra_ = 0;

    QString openFolder_;
    QString elevationFolder_;
    QString fileLineText_;
    // Shown after the count: the files of a drop that were not loaded. Gone at the next change.
    QString countNote_;
    QString pendingMessage_, pendingDetail_;
    QMessageBox::Icon pendingIcon_ = QMessageBox::NoIcon;
    bool placedOnce_ = false;
    bool closing_ = false;
};

}  // namespace mirovan
