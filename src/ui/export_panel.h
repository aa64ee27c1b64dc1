// The export side of the main window: the output-format list and its label, the option
// group that shows what the chosen writer's option means (a check box, or the TomTom split
// presets and count), as the format table's option column says, and the journey template
// choice (its button, its label and the stored setting).
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "core/texts.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mirovan {

class DialogUnits;

// The split presets of the TomTom export: a name and a number of waypoints per file (0: no
// split, -1: typed by hand).
struct SplitPreset {
    TextId name;
    int32_t value;
};
inline constexpr SplitPreset splitPresets[] = {{TextId::noSplit, 0},
                                               {TextId::tomtom3, 16},
                                               {TextId::tomtom5, 48},
                                               {TextId::tomtom2014, 255},
                                               {TextId::manualSplit, -1}};

class ExportPanel : public QWidget {
    Q_OBJECT
public:
    // Lays its controls out in the main window's dialog units, from the window's point
    // (7, 190): the format row at the bottom left, the option group at the right.
    // `chooseTemplate` asks for a template file (null: cancelled, empty: the embedded one).
    ExportPanel(const DialogUnits& units, std::function<QString(const QString& filter)> chooseTemplate, QWidget* parent);

    // The format-table row of the chosen output format, -1 when none.
    int32_t selectedFormatRow() const;
    // The option the writer of `row` receives: the split count, or the check box (0 or 1).
    int32_t writerOption(size_t row);
    // Refills the list with the writable rows; the row that fills a template is named after
    // the stored template. Keeps the position; at first, TomTom.
    void fillFormatList();
    // Asks for a template, stores the choice and names it (the journey entry and the kind).
    void changeTemplate();
    // The template the journey writer uses: the stored setting, empty for the embedded one.
    const std::string& templatePath() const { return templatePath_; }
    // How much wider than its place in the window's units the option group is, so that the
    // longest split preset of either language shows whole; the window makes room for it.
    int columnExtra() const { return columnExtra_; }
    // The window grew by `extraWidth` pixels: the option group keeps to the right edge and
    // the format list takes the width.
    void setExtraWidth(int extraWidth);

    QPushButton* changeTemplateButton() const { return changeTemplateButton_; }
private:
    QString templateKind() const;
    void widenForSplitPresets();
    void showOptionFor(int32_t row);
    void onSplitPresetChanged();
    void setOptionText(const QString& text);

    QCheckBox* optionCheck_;
    QGroupBox* optionPanel_;
    QComboBox* formatList_;
    QLabel* formatLabel_;
    QComboBox* splitPresetList_;
    QLineEdit* splitCountEdit_;
    QPushButton* changeTemplateButton_;
    QLabel* templateKindLabel_;
    std::function<QString(const QString& filter)> chooseTemplate_;
    std::string templatePath_;
    QString splitCountText_;
    int columnExtra_ = 0;
    int checkWidth_ = 0;
    int checkHeight_ = 0;
    int formatListWidth_ = 0;
    int groupLeft_ = 0;
    struct Placed {
        QWidget* widget;
        QRect at;
    };
    std::vector<Placed> groupControls_;
};

}  // namespace mirovan
