// The main window: the waypoint list of the one itinerary, the file and count lines, the
// route name, the commands that open, export and edit (each edit undoable), the export panel
// and the route picture beside the list.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/itinerary.h"
#include "core/simplify.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class QUndoCommand;
class QUndoStack;

namespace mirovan {

class ExportPanel;
class RoutePicture;
class WaypointListModel;

class MainDialog : public QDialog {
    Q_OBJECT
public:
    explicit MainDialog(QWidget* parent = nullptr);
    ~MainDialog() override;

    // The itinerary was changed from outside (a test, a tool): the list, the count line, the
    // enabled states and the picture follow it, and `select` is selected (-1: no row, and Up,
    // Down and Remove disabled).
    void refreshList(int32_t select);
    // Refills the output-format list (the template row named after the template).
    void fillFormatList();
    void clearDocument();
    // Loads and exports through the format table, disabled and busy meanwhile, showing the
    // dispatch's message. The results of the core. A load clears the undo history.
    int32_t loadFile(const std::string& path);
    int32_t exportFile(const std::string& path, size_t row);
    // The option the writer of `row` receives: the split count, or the check box.
    int32_t writerOption(size_t row);
    // The format-table row of the selected output format, -1 when none.
    int32_t selectedFormatRow() const;

    void openCommand();
    // True when a file was written.
    bool exportCommand();
    void moveUp();
    void moveDown();
    void insertWaypoint();
    void removeWaypoint();
    void invertRoute();
    void modifyWaypoint(int32_t row);
    void simplifyRoute();
    // Moves the waypoint at `from` before position `to`, as a drag in the list does.
    void moveWaypoint(int32_t from, int32_t to);
    void showAbout();
    void changeTemplate();
    void setPictureShown(bool shown);
    bool isPictureShown() const;
    // The selected row, -1 when none.
    int32_t selectedRow() const;

    Itinerary& itinerary() { return itinerary_; }
    const std::string& currentPath() const { return currentPath_; }
    const std::string& templatePath() const { return templatePath_; }
    QUndoStack& undoStack() { return *undoStack_; }
    // The whole file line (the label shows it elided in the middle when it is too long).
    const QString& fileLineText() const { return fileLineText_; }

    // Seams to the desktop, replaced by tests: file dialogs (an empty answer is a cancel; the
    // open one is given the folder to start in), the waypoint dialog, the Simplify dialog,
    // message boxes, the question before closing with edits not exported, web addresses.
    std::function<QString(const QString& filter, const QString& folder)> chooseFileToOpen;
    std::function<QString(const QString& filter, const QString& defaultSuffix, const QString& name)> chooseFileToSave;
    std::function<QString(const QString& filter)> chooseTemplate;
    std::function<bool(Waypoint& waypoint, bool isNew)> editWaypoint;
    std::function<std::optional<SimplifyOutcome>(const Itinerary& itinerary)> chooseSimplification;
    std::function<void(QMessageBox::Icon icon, const QString& text, const QString& detail)> showMessage;
    // Export, Discard or Cancel.
    std::function<QMessageBox::StandardButton()> askAboutUnexportedEdits;
    std::function<void(const QUrl& address)> openUrl;

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class BusyFrame;
    void buildControls();
    void buildActions();
    void afterEdit(int32_t select);
    void trackSelection();
    void push(QUndoCommand* command);
    void showDispatchMessage(uint32_t messageId, bool isWarning, const std::string& reason);
    void setFileLine(const QString& text);
    void showRouteName(const QString& name);
    void onRouteNameEdited(const QString& edited);
    void layOut();
    void storeWindowSettings();
    QString templateKind() const;

    Itinerary itinerary_;
    WaypointListModel* model_;
    QUndoStack* undoStack_;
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

    // Where each control sits at the smallest size, and how it follows a larger window.
    enum class Anchor { fixed, right, down, rightDown, wide, list };
    struct Placed {
        QWidget* widget;
        QRect at;
        Anchor anchor;
    };
    std::vector<Placed> placed_;
    QSize smallest_;
    int pictureWidth_ = 0;
    int commentWidth_ = 0;

    std::string currentPath_;
    std::string templatePath_;
    QString openFolder_;
    QString fileLineText_;
    QString routeNameBefore_;
    QString pendingMessage_, pendingDetail_;
    QMessageBox::Icon pendingIcon_ = QMessageBox::NoIcon;
    bool placedOnce_ = false;
    bool closing_ = false;
};

}  // namespace mirovan
