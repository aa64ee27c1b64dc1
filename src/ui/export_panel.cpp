#include "ui/export_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <string>

#include "core/file_names.h"
#include "core/format_registry.h"
#include "formats/journey/journey_template.h"
#include "ui/ui_support.h"

namespace mirovan {
namespace {

// The panel's top left corner in the window, in dialog units.
constexpr int panelLeft = 7, panelTop = 190;

// Greedy wrap at blanks so that a check box text fits `width` pixels on at most a few lines.
QString wrapToWidth(const QString& text, const QFontMetrics& metrics, int width) {
    QString wrapped, line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
            wrapped += line + QLatin1Char('\n');
            line = word;
        } else {
            line = candidate;
        }
    }
    return wrapped + line;
}

}  // namespace

ExportPanel::ExportPanel(const DialogUnits& units, std::function<QString(const QString& filter)> chooseTemplate,
                         QWidget* parent)
    : QWidget(parent), chooseTemplate_(std::move(chooseTemplate)) {
    setObjectName(QStringLiteral("exportPanel"));
    const QPoint origin(units.x(panelLeft), units.y(panelTop));
    setGeometry(QRect(origin, QSize(units.x(305 - panelLeft), units.y(256 - panelTop))));
    // Rectangles in the window's units, placed in the panel.
    auto at = [&](int left, int top, int width, int height) {
        return units.rect(left, top, width, height).translated(-origin);
    };
    auto makeDropDown = [&](const char* name, int left, int top, int width, int openHeight) {
        auto* list = new QComboBox(this);
        list->setObjectName(QLatin1String(name));
        list->setEditable(false);
        list->setGeometry(units.x(left) - origin.x(), units.y(top) - origin.y(), units.x(width), list->sizeHint().height());
        const int itemHeight = std::max(1, list->fontMetrics().height() + 2);
        list->setMaxVisibleItems(std::max(1, (units.y(openHeight) - list->height()) / itemHeight));
        return list;
    };

    // Creation order is the tab order.
    optionCheck_ = new QCheckBox(this);
    optionCheck_->setObjectName(QStringLiteral("optionCheck"));
    optionCheck_->setGeometry(at(250, 200, 50, 27));
    // What the box takes beside its text (indicator, spacing, margins) is left for the text.
    optionCheck_->setText(QStringLiteral("x"));
    checkWidth_ = optionCheck_->width() -
                  (optionCheck_->sizeHint().width() - optionCheck_->fontMetrics().horizontalAdvance(QStringLiteral("x")));
    checkHeight_ = units.y(27);
    optionCheck_->setText(QString());
    optionPanel_ = new QGroupBox(this);
    optionPanel_->setObjectName(QStringLiteral("optionPanel"));
    optionPanel_->setGeometry(at(245, 190, 60, 45));
    formatList_ = makeDropDown("formatList", 84, 242, 153, 67);
    formatListWidth_ = formatList_->width();
    formatLabel_ = new QLabel(this);
    formatLabel_->setObjectName(QStringLiteral("formatLabel"));
    formatLabel_->setGeometry(at(9, 243, 71, 11));
    formatLabel_->setText(uiText(TextId::formatKey));
    formatLabel_->setBuddy(formatList_);
    splitPresetList_ = makeDropDown("splitPresetList", 250, 200, 49, 48);
    splitCountEdit_ = new QLineEdit(this);
    splitCountEdit_->setObjectName(QStringLiteral("splitCountEdit"));
    splitCountEdit_->setGeometry(at(275, 215, 24, 12));
    splitCountEdit_->setAlignment(Qt::AlignRight);
    splitCountEdit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), splitCountEdit_));
    splitCountEdit_->setMaxLength(4);
    splitCountEdit_->setEnabled(false);
    changeTemplateButton_ = new QPushButton(this);
    changeTemplateButton_->setObjectName(QStringLiteral("changeTemplateButton"));
    changeTemplateButton_->setGeometry(at(251, 218, 48, 12));
    changeTemplateButton_->setText(uiText(TextId::changeKey));
    changeTemplateButton_->hide();
    templateKindLabel_ = new QLabel(this);
    templateKindLabel_->setObjectName(QStringLiteral("templateKindLabel"));
    templateKindLabel_->setGeometry(at(250, 200, 50, 13));
    templateKindLabel_->setTextFormat(Qt::PlainText);
    templateKindLabel_->setAlignment(Qt::AlignCenter);
    templateKindLabel_->hide();
    // The group box frames the controls that share its place; it is drawn beneath them.
    optionPanel_->lower();

    // A label wider than its place (a wide font) takes the room up to the list, and the list
    // gives up the rest on its left.
    const int needed = formatLabel_->fontMetrics().horizontalAdvance(formatLabel_->text()) + 2;
    if (needed > formatLabel_->width()) {
        formatLabel_->resize(needed, formatLabel_->height());
        const int left = std::max(formatList_->x(), formatLabel_->geometry().right() + 4);
        formatListWidth_ = formatList_->geometry().right() + 1 - left;
        formatList_->setGeometry(left, formatList_->y(), formatListWidth_, formatList_->height());
    }

    for (const SplitPreset& preset : splitPresets) splitPresetList_->addItem(uiText(preset.name), preset.value);
    widenForSplitPresets();
    groupLeft_ = optionPanel_->x();
    for (QWidget* control : std::initializer_list<QWidget*>{optionCheck_, optionPanel_, splitPresetList_, splitCountEdit_,
                                                            changeTemplateButton_, templateKindLabel_})
        groupControls_.push_back({control, control->geometry()});

    splitPresetList_->setCurrentIndex(0);
    onSplitPresetChanged();
    templatePath_ = readTemplateSetting().value_or(std::string());
    templateKindLabel_->setText(templateKind());
    fillFormatList();

    connect(formatList_, &QComboBox::currentIndexChanged, this, [this] { showOptionFor(selectedFormatRow()); });
    connect(splitPresetList_, &QComboBox::currentIndexChanged, this, &ExportPanel::onSplitPresetChanged);
    connect(changeTemplateButton_, &QPushButton::clicked, this, &ExportPanel::changeTemplate);
}

void ExportPanel::widenForSplitPresets() {
    // What the list takes beside its text (frame, arrow, margins), as its style measures it
    // for the entries it holds.
    const QFontMetrics metrics = splitPresetList_->fontMetrics();
    int shownLongest = 0, longest = 0;
    for (const SplitPreset& preset : splitPresets) {
        shownLongest = std::max(shownLongest, metrics.horizontalAdvance(uiText(preset.name)));
        for (const Language language : {Language::English, Language::French})
            longest = std::max(longest, metrics.horizontalAdvance(QString::fromUtf8(text(preset.name, language))));
    }
    splitPresetList_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const int frame = std::max(0, splitPresetList_->sizeHint().width() - shownLongest);
    splitPresetList_->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    columnExtra_ = std::max(0, longest + frame - splitPresetList_->width());
    if (columnExtra_ == 0) return;
    // The group grows to the right: the list takes the width, the count keeps to the right
    // edge, the check box and the template's label take the width, its button stays centred.
    resize(width() + columnExtra_, height());
    optionPanel_->resize(optionPanel_->width() + columnExtra_, optionPanel_->height());
    splitPresetList_->resize(splitPresetList_->width() + columnExtra_, splitPresetList_->height());
    splitCountEdit_->move(splitCountEdit_->pos() + QPoint(columnExtra_, 0));
    changeTemplateButton_->move(changeTemplateButton_->pos() + QPoint(columnExtra_ / 2, 0));
    templateKindLabel_->resize(templateKindLabel_->width() + columnExtra_, templateKindLabel_->height());
    optionCheck_->resize(optionCheck_->width() + columnExtra_, optionCheck_->height());
    checkWidth_ += columnExtra_;
}

QString ExportPanel::templateKind() const {
    if (templatePath_.empty()) return uiText(TextId::internalTemplate);
    const TemplateEntry* entry = findTemplateEntry(extensionOf(templatePath_), true);
    if (!entry || !*entry->label) return uiText(TextId::unknownTemplate);
    return QString::fromUtf8(entry->label).replace(QLatin1String("&&"), QLatin1String("&"));
}

void ExportPanel::changeTemplate() {
    const QString filter =
        qtFilter(std::string(text(TextId::autorouteTemplateFilter)) + text(TextId::mappointTemplateFilter) +
                 text(TextId::streetsTripsTemplateFilter) + text(TextId::allFilesFilter));
    const QString chosen = chooseTemplate_ ? chooseTemplate_(filter) : QString();
    if (chosen.isNull()) return;
    const std::string path = toPath(chosen);
    if (path.empty())
        clearTemplateSetting();
    else
        storeTemplateSetting(path);
    // The journey writer reads the stored setting: when it could not take the choice, the
    // panel goes on naming the template that the writer will use.
    templatePath_ = readTemplateSetting().value_or(std::string());
    templateKindLabel_->setText(templateKind());
    fillFormatList();
}


int32_t ExportPanel::selectedFormatRow() const {
    const QVariant row = formatList_->currentData();
    return row.isValid() ? row.toInt() : -1;
}

void ExportPanel::setExtraWidth(int extraWidth) {
    for (const Placed& placed : groupControls_) placed.widget->move(placed.at.topLeft() + QPoint(extraWidth, 0));
    formatList_->resize(formatListWidth_ + extraWidth, formatList_->height());
    const DialogUnits units(font());
    resize(units.x(305 - panelLeft) + columnExtra_ + extraWidth, height());
}

void ExportPanel::fillFormatList() {
    TextId templateFormatText = TextId::none;
    if (!templatePath_.empty())
        if (const TemplateEntry* entry = findTemplateEntry(extensionOf(templatePath_), false))
            templateFormatText = entry->formatTextId;
    std::span<const FormatEntry> table = formatTable();
    const bool firstFill = formatList_->currentIndex() < 0;
    int position = formatList_->currentIndex();
    {
        const QSignalBlocker quiet(formatList_);
        formatList_->clear();
        for (size_t row = 0; row < table.size(); ++row) {
            if (!table[row].writer) continue;
            QString name = QString::fromStdString(formatDescription(row));
            if (table[row].usesTemplate && templateFormatText != TextId::none)
                name = uiText(templateFormatText).section(QLatin1Char('|'), 0, 0);
            formatList_->addItem(name, int(row));
        }
        // At first the TomTom itinerary is chosen, wherever its entry is.
        if (firstFill) position = std::max(0, formatList_->findData(rowForKey("tomtom")));
        formatList_->setCurrentIndex(position < formatList_->count() ? position : -1);
    }
    showOptionFor(selectedFormatRow());
}

void ExportPanel::setOptionText(const QString& text) {
    optionCheck_->setText(wrapToWidth(text, optionCheck_->fontMetrics(), checkWidth_));
    // Held to its text's height, the box keeps its text at the top of its place.
    optionCheck_->resize(optionCheck_->width(), std::min(checkHeight_, optionCheck_->sizeHint().height()));
}

void ExportPanel::showOptionFor(int32_t row) {
    const WriterOption option = row >= 0 ? formatTable()[size_t(row)].option : WriterOption::none;
    splitPresetList_->setVisible(option == WriterOption::splitCount);
    splitCountEdit_->setVisible(option == WriterOption::splitCount);
    templateKindLabel_->hide();
    changeTemplateButton_->hide();
    QString caption, checkText;
    if (option == WriterOption::checkBox) {
        caption = uiText(TextId::options);
        checkText = uiText(formatTable()[size_t(row)].optionText);
    } else if (option == WriterOption::splitCount) {
        caption = uiText(TextId::split);
        onSplitPresetChanged();
    }
    setOptionText(checkText);
    optionCheck_->setVisible(!checkText.isEmpty());
    optionPanel_->setTitle(caption);
    optionPanel_->setVisible(!caption.isEmpty());
}

void ExportPanel::onSplitPresetChanged() {
    const int position = splitPresetList_->currentIndex();
    const int value = position >= 0 ? splitPresetList_->itemData(position).toInt() : 0;
    if (value < 0) {
        splitCountEdit_->setEnabled(true);
        return;
    }
    splitCountText_ = QString::fromStdString(std::to_string(value));
    splitCountEdit_->setEnabled(false);
    splitCountEdit_->setText(splitCountText_);
}

int32_t ExportPanel::writerOption(size_t row) {
    if (row < formatTable().size() && formatTable()[row].option == WriterOption::splitCount) {
        splitCountText_ = splitCountEdit_->text();
        return leadingWholeNumber(splitCountText_.toStdString());
    }
    return optionCheck_->isChecked() ? 1 : 0;
}

}  // namespace mirovan
