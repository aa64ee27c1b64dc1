// The main window: the waypoint list of the one itinerary, the file and count lines, the
// route name, the commands that open, export and edit, and the export options panel.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <string>

#include "core/itinerary.h"
#include "ui/journey_template_hooks.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace mirovan {

class WaypointListModel;

// The split presets of the TomTom export: a name and a number of waypoints per file (0: no
// split, -1: typed by hand).
struct SplitPreset {
    uint32_t textId;
    int32_t value;
};
inline constexpr SplitPreset splitPresets[] = {{124, 0}, {125, 16}, {126, 48}, {127, -1}};

class MainDialog : public QDialog {
    Q_OBJECT
public:
    explicit MainDialog(JourneyTemplateHooks templateHooks = {}, QWidget* parent = nullptr);
    ~MainDialog() override;

    // Makes the list, the count line and the enabled states match the itinerary and selects
    // `select` (-1: no row, and Up, Down and Remove disabled).
    void refreshList(int32_t select);
    // Refills the output-format list (entry 0 named after the template) and lays out the panel.
    void fillFormatList();
    void clearDocument();
    // Loads and exports through the format table, disabled and busy meanwhile, showing the
    // dispatch's message. The results of the core.
    int32_t loadFile(const std::string& path);
    int32_t exportFile(const std::string& path, size_t row);
    // The option the writer of `row` receives: the split count for itn, else the check box.
    int32_t writerOption(size_t row);
    // The format-table row of the selected output format, -1 when none.
    int32_t selectedFormatRow() const;

    void openCommand();
    void exportCommand();
    void moveUp();
    void moveDown();
    void insertWaypoint();
    void removeWaypoint();
    void invertRoute();
    void modifyWaypoint(int32_t row);
    void showAbout();
    void changeTemplate();
    void onFormatChanged();
    void onSplitPresetChanged();
    // The selected row, -1 when none.
    int32_t selectedRow() const;

    Itinerary& itinerary() { return itinerary_; }
    const std::string& currentPath() const { return currentPath_; }
    const std::string& templatePath() const { return templatePath_; }

    // Seams to the desktop, replaced by tests: file dialogs (an empty answer is a cancel),
    // the waypoint dialog, message boxes and web addresses.
    std::function<QString(const QString& filter)> chooseFileToOpen;
    std::function<QString(const QString& filter, const QString& defaultSuffix, const QString& name)> chooseFileToSave;
    std::function<QString(const QString& filter)> chooseTemplate;
    std::function<bool(Waypoint& waypoint, bool isNew)> editWaypoint;
    std::function<void(QMessageBox::Icon icon, const QString& text)> showMessage;
    std::function<void(const QUrl& address)> openUrl;

    // The controls, in creation order (the tab order).
    QPushButton* exitButton;
    QPushButton* openButton;
    QPushButton* exportButton;
    QLabel* fileLine;
    QTreeView* waypointList;
    QCheckBox* optionCheck;
    QGroupBox* optionPanel;
    QComboBox* formatList;
    QLabel* formatLabel;
    QComboBox* splitPresetList;
    QLineEdit* splitCountEdit;
    QPushButton* insertButton;
    QPushButton* removeButton;
    QPushButton* upButton;
    QPushButton* downButton;
    QLabel* upLabel;
    QLabel* downLabel;
    QLabel* insertLabel;
    QLabel* removeLabel;
    QLabel* countLine;
    QPushButton* donateButton;
    QPushButton* invertButton;
    QLabel* invertLabel;
    QPushButton* changeTemplateButton;
    QLabel* nameLabel;
    QLineEdit* routeNameEdit;
    QLabel* templateKindLabel;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class BusyFrame;
    void buildControls();
    void trackSelection();
    void tidy(int32_t select);
    void showDispatchMessage(uint32_t messageId, bool isWarning);
    void setOptionText(const QString& text);
    QString templateKind() const;
    void limitRouteName(const QString& edited);

    Itinerary itinerary_;
    WaypointListModel* model_;
    QWidget* content_;
    JourneyTemplateHooks templateHooks_;
    std::string currentPath_;
    std::string templatePath_;
    QString splitCountText_;
    QString routeNameBefore_;
    int checkWidth_ = 0;
};

}  // namespace mirovan
