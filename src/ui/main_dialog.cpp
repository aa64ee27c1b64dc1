#include "ui/main_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTreeView>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/file_names.h"
#include "core/format_registry.h"
#include "ui/about_dialog.h"
#include "ui/ui_support.h"
#include "ui/waypoint_dialog.h"
#include "ui/waypoint_list_model.h"

namespace mirovan {
namespace {

constexpr int pictureButtonSide = 31;  // pixels, as the pictures are 26 x 26
constexpr int routeNameLimit = 100;
constexpr uint32_t splitCaption = 121, optionsCaption = 128;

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

// A label whose text is wider than its place in the layout (fonts here are wider than the
// original's) takes the room up to its field, and the field gives up the rest on its left.
void fitLabelBeforeField(QLabel* label, QWidget* field) {
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2;
    if (needed <= label->width()) return;
    label->resize(needed, label->height());
    const int left = std::max(field->x(), label->geometry().right() + 4);
    field->setGeometry(left, field->y(), field->geometry().right() + 1 - left, field->height());
}

QString chooseExistingFile(QWidget* parent, const QString& caption, const QString& filter) {
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.selectedFiles().value(0);
}

}  // namespace

// Disables the window and shows the busy cursor for one command; the keyboard focus comes
// back to where it was, so that keys on the list keep working from one command to the next.
class MainDialog::BusyFrame {
public:
    explicit BusyFrame(MainDialog& dialog) : dialog_(dialog), focus_(QApplication::focusWidget()) {
        dialog_.content_->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyFrame() {
        QApplication::restoreOverrideCursor();
        dialog_.content_->setEnabled(true);
        if (focus_ && focus_->isEnabled()) focus_->setFocus();
    }
    BusyFrame(const BusyFrame&) = delete;
    BusyFrame& operator=(const BusyFrame&) = delete;

private:
    MainDialog& dialog_;
    QPointer<QWidget> focus_;
};

MainDialog::MainDialog(JourneyTemplateHooks templateHooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      templateHooks_(std::move(templateHooks)) {
    chooseFileToOpen = [this](const QString& filter) { return chooseExistingFile(this, uiText(113), filter); };
    chooseFileToSave = [this](const QString& filter, const QString& suffix, const QString& name) {
        const QString folder = currentPath_.empty() ? QString() : QFileInfo(fromPath(currentPath_)).absolutePath();
        QFileDialog dialog(this, uiText(112), folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(suffix);
        dialog.selectFile(name);
        if (dialog.exec() != QDialog::Accepted) return QString();
        return dialog.selectedFiles().value(0);
    };
    chooseTemplate = [this](const QString& filter) { return chooseExistingFile(this, uiText(158), filter); };
    editWaypoint = [this](Waypoint& waypoint, bool isNew) { return editWaypointInDialog(this, waypoint, isNew); };
    showMessage = [this](QMessageBox::Icon icon, const QString& message) {
        QMessageBox box(icon, windowTitle(), message, QMessageBox::Ok, this);
        box.exec();
    };
    openUrl = openWebAddress;

    buildControls();

    // Where the desktop offers no window menu, the About entry sits in the window's context
    // menu, and F1 opens it too.
    if (*text(101)) {
        auto* about = new QAction(uiText(101), this);
        about->setShortcut(QKeySequence::HelpContents);
        about->setShortcutContext(Qt::WindowShortcut);
        connect(about, &QAction::triggered, this, &MainDialog::showAbout);
        addAction(about);
        setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    setWindowIcon(programIcon());
    templatePath_ = templateHooks_.read();
    setWindowTitle(QString::fromStdString(textWith(118, programVersion)));

    const struct {
        QPushButton* button;
        const char* name;
    } pictures[] = {{upButton, "up"}, {downButton, "down"}, {insertButton, "insert"}, {removeButton, "remove"},
                    {invertButton, "invert"}};
    for (const auto& [button, name] : pictures) {
        button->setIcon(QIcon(picture(name, 26, 26)));
        button->setIconSize(QSize(26, 26));
        button->resize(pictureButtonSide, pictureButtonSide);
    }
    exportButton->setEnabled(false);
    donateButton->setIcon(QIcon(donationPicture(currentLanguage())));
    donateButton->setIconSize(QSize(67, 31));

    exportButton->setText(uiText(112));
    openButton->setText(uiText(113));
    exitButton->setText(uiText(114));
    formatLabel->setText(uiText(119));
    nameLabel->setText(uiText(160));
    upLabel->setText(uiText(141));
    downLabel->setText(uiText(142));
    insertLabel->setText(uiText(143));
    removeLabel->setText(uiText(144));
    invertLabel->setText(uiText(151));
    changeTemplateButton->setText(uiText(158));
    fitLabelBeforeField(nameLabel, routeNameEdit);
    fitLabelBeforeField(formatLabel, formatList);
    // The labels name the picture buttons for the keyboard and screen readers too.
    for (auto [button, label] : {std::pair{upButton, upLabel}, {downButton, downLabel}, {insertButton, insertLabel},
                                 {removeButton, removeLabel}, {invertButton, invertLabel}}) {
        button->setToolTip(label->text());
        button->setAccessibleName(label->text());
    }
    donateButton->setToolTip(uiText(133));
    templateKindLabel->setText(templateKind());

    fileLine->clear();
    countLine->clear();
    routeNameEdit->clear();

    for (const SplitPreset& preset : splitPresets) splitPresetList->addItem(uiText(preset.textId), preset.value);
    splitPresetList->setCurrentIndex(0);
    fillFormatList();

    connect(exitButton, &QPushButton::clicked, this, [this] {
        clearDocument();
        accept();
    });
    connect(openButton, &QPushButton::clicked, this, &MainDialog::openCommand);
    connect(exportButton, &QPushButton::clicked, this, &MainDialog::exportCommand);
    connect(upButton, &QPushButton::clicked, this, &MainDialog::moveUp);
    connect(downButton, &QPushButton::clicked, this, &MainDialog::moveDown);
    connect(insertButton, &QPushButton::clicked, this, &MainDialog::insertWaypoint);
    connect(removeButton, &QPushButton::clicked, this, &MainDialog::removeWaypoint);
    connect(invertButton, &QPushButton::clicked, this, &MainDialog::invertRoute);
    connect(donateButton, &QPushButton::clicked, this, [this] { openUrl(donationPageAddress()); });
    connect(changeTemplateButton, &QPushButton::clicked, this, &MainDialog::changeTemplate);
    connect(formatList, &QComboBox::currentIndexChanged, this, &MainDialog::onFormatChanged);
    connect(splitPresetList, &QComboBox::currentIndexChanged, this, &MainDialog::onSplitPresetChanged);
    connect(waypointList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainDialog::trackSelection);
    connect(waypointList, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { modifyWaypoint(index.row()); });
    connect(routeNameEdit, &QLineEdit::textEdited, this, &MainDialog::limitRouteName);
    waypointList->installEventFilter(this);

    exitButton->setFocus();
}

MainDialog::~MainDialog() = default;

void MainDialog::buildControls() {
    const DialogUnits units(font());
    content_ = new QWidget(this);
    content_->setGeometry(0, 0, units.x(312), units.y(261));

    auto makeButton = [&](QRect at) {
        // Buttons of a dialog take Enter while they have the focus (auto-default), as push
        // buttons of dialog boxes do; elsewhere Enter presses Open, the default button.
        auto* button = new QPushButton(content_);
        button->setGeometry(at);
        return button;
    };
    auto makeLine = [&](QRect at) {
        auto* label = new QLabel(content_);
        label->setGeometry(at);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        return label;
    };
    auto makeButtonLabel = [&](int top) {
        auto* label = new QLabel(content_);
        label->setGeometry(units.rect(268, top, 38, 17));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    };
    // Picture buttons take 25 x 17 units, then 31 x 31 pixels from the same corner.
    auto makePictureButton = [&](int top) { return makeButton(units.rect(245, top, 25, 17)); };
    auto makeDropDown = [&](int left, int top, int width, int openHeight) {
        auto* list = new QComboBox(content_);
        list->setEditable(false);
        list->setGeometry(units.x(left), units.y(top), units.x(width), list->sizeHint().height());
        const int itemHeight = std::max(1, list->fontMetrics().height() + 2);
        list->setMaxVisibleItems(std::max(1, (units.y(openHeight) - list->height()) / itemHeight));
        return list;
    };

    // Creation order is the tab order; the focus starts on Exit.
    exitButton = makeButton(units.rect(245, 65, 60, 14));
    openButton = makeButton(units.rect(245, 44, 60, 14));
    openButton->setDefault(true);
    exportButton = makeButton(units.rect(245, 240, 60, 14));
    fileLine = makeLine(units.rect(7, 7, 245, 9));

    waypointList = new QTreeView(content_);
    waypointList->setGeometry(units.rect(7, 44, 230, 190));
    model_ = new WaypointListModel(itinerary_, this);
    waypointList->setModel(model_);
    waypointList->setRootIsDecorated(false);
    waypointList->setItemsExpandable(false);
    waypointList->setUniformRowHeights(true);  // what lets a million rows lay out at once
    waypointList->setAllColumnsShowFocus(true);
    waypointList->setSelectionMode(QAbstractItemView::SingleSelection);
    waypointList->setSelectionBehavior(QAbstractItemView::SelectRows);
    waypointList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    waypointList->setSortingEnabled(false);
    waypointList->header()->setStretchLastSection(false);
    waypointList->header()->setSectionsMovable(false);
    // The columns are 199, 63 and 63 pixels wide for the original 8-point font; with a wider
    // font the numbers keep room for "-180.000000" and the comment takes the rest.
    const int numberWidth = std::max(63, waypointList->fontMetrics().horizontalAdvance(QStringLiteral("-180.000000")) + 12);
    const int listInside = waypointList->width() - 2 * waypointList->frameWidth() -
                           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, waypointList);
    waypointList->setColumnWidth(0, std::max(100, listInside - 2 * numberWidth));
    waypointList->setColumnWidth(1, numberWidth);
    waypointList->setColumnWidth(2, numberWidth);

    optionCheck = new QCheckBox(content_);
    optionCheck->setGeometry(units.rect(250, 200, 50, 27));
    // What the box takes beside its text (indicator, spacing, margins) is left for the text.
    optionCheck->setText(QStringLiteral("x"));
    checkWidth_ = optionCheck->width() -
                  (optionCheck->sizeHint().width() - optionCheck->fontMetrics().horizontalAdvance(QStringLiteral("x")));
    optionCheck->setText(QString());
    optionPanel = new QGroupBox(content_);
    optionPanel->setGeometry(units.rect(245, 190, 60, 45));
    formatList = makeDropDown(84, 242, 153, 67);
    formatLabel = makeLine(units.rect(9, 243, 71, 11));
    splitPresetList = makeDropDown(250, 200, 49, 48);
    splitCountEdit = new QLineEdit(content_);
    splitCountEdit->setGeometry(units.rect(275, 215, 24, 12));
    splitCountEdit->setAlignment(Qt::AlignRight);
    splitCountEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), splitCountEdit));
    splitCountEdit->setText(splitCountText_);
    splitCountEdit->setMaxLength(4);
    insertButton = makePictureButton(127);
    removeButton = makePictureButton(147);
    upButton = makePictureButton(86);
    downButton = makePictureButton(106);
    upLabel = makeButtonLabel(86);
    downLabel = makeButtonLabel(106);
    insertLabel = makeButtonLabel(127);
    removeLabel = makeButtonLabel(147);
    countLine = makeLine(units.rect(7, 18, 245, 9));
    donateButton = makeButton(units.rect(255, 7, 50, 23));
    invertButton = makePictureButton(167);
    invertLabel = makeButtonLabel(167);
    changeTemplateButton = makeButton(units.rect(251, 218, 48, 12));
    changeTemplateButton->hide();
    nameLabel = makeLine(units.rect(7, 30, 23, 9));
    routeNameEdit = new QLineEdit(content_);
    routeNameEdit->setGeometry(units.rect(34, 28, 203, 12));
    // A name read from a file is shown whole, however long; typing is held to 100 characters
    // by limitRouteName.
    routeNameEdit->setMaxLength(std::numeric_limits<int>::max());
    templateKindLabel = makeLine(units.rect(250, 200, 50, 13));
    templateKindLabel->setAlignment(Qt::AlignCenter);
    templateKindLabel->hide();

    // The group box frames the controls that share its place; it is drawn beneath them.
    optionPanel->lower();
    removeButton->setEnabled(false);
    upButton->setEnabled(false);
    downButton->setEnabled(false);
    invertButton->setEnabled(false);
    splitCountEdit->setEnabled(false);

    setFixedSize(units.x(312), units.y(261));
}

int32_t MainDialog::selectedRow() const {
    const QModelIndexList rows = waypointList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int32_t MainDialog::selectedFormatRow() const {
    const QVariant row = formatList->currentData();
    return row.isValid() ? row.toInt() : -1;
}

void MainDialog::refreshList(int32_t select) {
    const int32_t n = itinerary_.count();
    const QRect shown = waypointList->viewport()->rect();
    const QModelIndex first = waypointList->indexAt(shown.topLeft());
    const QModelIndex last = waypointList->indexAt(shown.bottomLeft());
    model_->matchItinerary(first.isValid() ? first.row() : 0, last.isValid() ? last.row() : model_->rowCount() - 1);
    QItemSelectionModel* selection = waypointList->selectionModel();
    selection->clearSelection();
    if (select >= 0 && select < model_->rowCount())
        selection->select(model_->index(select, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    trackSelection();
    if (select == -1) {
        upButton->setEnabled(false);
        downButton->setEnabled(false);
        removeButton->setEnabled(false);
    }
    invertButton->setEnabled(n > 1);
    countLine->setText(QString::fromStdString(textWith(148, n)));
    exportButton->setEnabled(n > 0);
}

void MainDialog::trackSelection() {
    const int32_t row = selectedRow();
    upButton->setEnabled(row > 0);
    downButton->setEnabled(row >= 0 && row < itinerary_.lastIndex());
    removeButton->setEnabled(row >= 0);
}

void MainDialog::fillFormatList() {
    std::span<const FormatEntry> table = formatTable();
    const bool firstFill = formatList->currentIndex() < 0;
    int position = formatList->currentIndex();

    uint32_t firstRowText = 0;
    if (!templatePath_.empty()) firstRowText = templateHooks_.formatTextFor(extensionOf(templatePath_));

    {
        const QSignalBlocker quiet(formatList);
        formatList->clear();
        for (size_t row = 0; row < table.size(); ++row) {
            if (!table[row].writer) continue;
            QString name = QString::fromStdString(formatDescription(row));
            if (row == 0 && firstRowText != 0) name = uiText(firstRowText).section(QLatin1Char('|'), 0, 0);
            formatList->addItem(name, int(row));
        }
        // At first the TomTom itinerary is chosen, wherever its entry is.
        if (firstFill) position = std::max(0, formatList->findData(writerRowFor("itn")));
        formatList->setCurrentIndex(position < formatList->count() ? position : -1);
    }
    onFormatChanged();
}

void MainDialog::setOptionText(const QString& text) {
    optionCheck->setText(wrapToWidth(text, optionCheck->fontMetrics(), checkWidth_));
    // Held to its text's height, the box keeps its text at the top of its place.
    const DialogUnits units(font());
    optionCheck->resize(optionCheck->width(), std::min(units.y(27), optionCheck->sizeHint().height()));
}

void MainDialog::onFormatChanged() {
    const int32_t row = selectedFormatRow();
    const std::string_view extension = row >= 0 ? formatTable()[size_t(row)].extension : "";
    QString caption, checkText;
    splitPresetList->hide();
    splitCountEdit->hide();
    templateKindLabel->hide();
    changeTemplateButton->hide();
    if (extension == "gpx") {
        caption = uiText(optionsCaption);
        checkText = uiText(120);
    } else if (extension == "itn") {
        splitPresetList->show();
        splitCountEdit->show();
        caption = uiText(splitCaption);
        onSplitPresetChanged();
    } else if (extension == "kml") {
        caption = uiText(optionsCaption);
        checkText = uiText(123);
    } else if (extension == "mag") {
        caption = uiText(optionsCaption);
        checkText = uiText(153);
    }
    setOptionText(checkText);
    optionCheck->setVisible(!checkText.isEmpty());
    optionPanel->setTitle(caption);
    optionPanel->setVisible(!caption.isEmpty());
}

void MainDialog::onSplitPresetChanged() {
    const int position = splitPresetList->currentIndex();
    if (position >= 3) {
        splitCountEdit->setEnabled(true);
        return;
    }
    const int value = position >= 0 ? splitPresetList->itemData(position).toInt() : 0;
    splitCountText_ = QString::fromStdString(std::to_string(value));
    splitCountEdit->setEnabled(false);
    splitCountEdit->setText(splitCountText_);
}

int32_t MainDialog::writerOption(size_t row) {
    if (row < formatTable().size() && std::string_view(formatTable()[row].extension) == "itn") {
        splitCountText_ = splitCountEdit->text();
        return splitCountFromText(splitCountText_.toStdString());
    }
    return optionCheck->isChecked() ? 1 : 0;
}

void MainDialog::clearDocument() {
    itinerary_.clear();
    currentPath_.clear();
}

void MainDialog::showDispatchMessage(uint32_t messageId, bool isWarning) {
    // The box is answered with the normal cursor, even in the middle of a command.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    showMessage(isWarning ? QMessageBox::Warning : QMessageBox::Critical, uiText(messageId));
    QApplication::restoreOverrideCursor();
}

int32_t MainDialog::loadFile(const std::string& path) {
    BusyFrame busy(*this);
    clearDocument();
    model_->removeAllRows();
    // Emptying the list drops its selection without a selection signal.
    trackSelection();
    const DispatchResult loaded = mirovan::loadFile(path, itinerary_);
    if (loaded.messageId != 0) showDispatchMessage(loaded.messageId, loaded.isWarning);
    if (loaded.result == 0) {
        currentPath_ = path;
        fileLine->setText(QString::fromStdString(textWith(161, path)));
        uint32_t nameLength = 0;
        const char* name = itinerary_.getName(&nameLength);
        routeNameEdit->setText(name ? fromCp1252(std::string_view(name, nameLength)) : QString());
        routeNameBefore_ = routeNameEdit->text();
        refreshList(-1);
    }
    return loaded.result;
}

int32_t MainDialog::exportFile(const std::string& path, size_t row) {
    BusyFrame busy(*this);
    const DispatchResult exported = mirovan::exportFile(path, itinerary_, row, writerOption(row));
    if (exported.messageId != 0) showDispatchMessage(exported.messageId, exported.isWarning);
    return exported.result;
}

void MainDialog::openCommand() {
    const QString chosen = chooseFileToOpen(qtFilter(openFilter()));
    if (chosen.isEmpty()) return;
    for (QLabel* line : {fileLine, countLine}) {
        line->hide();
        line->clear();
        line->show();
    }
    routeNameEdit->clear();
    routeNameBefore_.clear();
    exportButton->setEnabled(false);
    loadFile(toPath(chosen));
}

void MainDialog::exportCommand() {
    const int32_t row = selectedFormatRow();
    if (row < 0) return;
    std::string name = toCp1252(routeNameEdit->text());
    if (name.empty()) name = fileTitleCopy(currentPath_);
    // The name stays with the route even when the dialog is cancelled.
    itinerary_.setName(name);
    const QString chosen = chooseFileToSave(qtFilter(exportFilter(size_t(row))),
                                            QString::fromLatin1(formatTable()[size_t(row)].extension), fromCp1252(name));
    if (!chosen.isEmpty()) exportFile(toPath(chosen), size_t(row));
}

void MainDialog::tidy(int32_t select) {
    itinerary_.normalise(true);
    refreshList(select);
    // An edited route is never written back from the kept journey bytes.
    itinerary_.clearSource();
}

void MainDialog::moveUp() {
    BusyFrame busy(*this);
    const int32_t row = selectedRow();
    if (row <= 0) return;
    itinerary_.move(row, row - 1);
    tidy(row - 1);
}

void MainDialog::moveDown() {
    BusyFrame busy(*this);
    const int32_t row = selectedRow();
    if (row < 0 || row >= itinerary_.lastIndex()) return;
    itinerary_.move(row, row + 2);
    tidy(row + 1);
}

void MainDialog::insertWaypoint() {
    BusyFrame busy(*this);
    Waypoint waypoint;
    if (!editWaypoint(waypoint, true)) return;
    const int32_t row = selectedRow();
    int32_t at = -1;
    if (row >= 0)
        at = itinerary_.insertAt(row, std::move(waypoint)) ? row : -1;
    else
        at = itinerary_.append(std::move(waypoint));
    tidy(at);
}

void MainDialog::removeWaypoint() {
    BusyFrame busy(*this);
    const int32_t row = selectedRow();
    if (row < 0) return;
    itinerary_.removeAt(row);
    tidy(-1);
}

void MainDialog::invertRoute() {
    BusyFrame busy(*this);
    itinerary_.invert();
    tidy(-1);
}

void MainDialog::modifyWaypoint(int32_t row) {
    if (selectedRow() < 0) return;
    if (!itinerary_.waypointAt(row)) return;
    Waypoint waypoint = itinerary_.waypointCopyAt(row);
    BusyFrame busy(*this);
    if (!editWaypoint(waypoint, false)) return;
    itinerary_.assignAt(row, &waypoint);
    // No tidy: a waypoint moved to (0, 0) stays until the next command that tidies.
    refreshList(row);
    itinerary_.clearSource();
}

void MainDialog::showAbout() {
    AboutDialog about(this, openUrl);
    about.exec();
}

QString MainDialog::templateKind() const {
    if (templatePath_.empty()) return uiText(162);
    const std::string label = templateHooks_.kindLabelFor(extensionOf(templatePath_));
    if (label.empty()) return uiText(163);
    return QString::fromStdString(label).replace(QLatin1String("&&"), QLatin1String("&"));
}

void MainDialog::changeTemplate() {
    const QString filter = qtFilter(std::string(text(155)) + text(156) + text(157) + text(140));
    const QString chosen = chooseTemplate(filter);
    if (chosen.isNull()) return;
    const std::string path = toPath(chosen);
    if (path.empty())
        templateHooks_.clear();
    else
        templateHooks_.store(path);
    // The journey writer reads the stored setting: when it could not take the choice, the
    // window goes on naming the template that the writer will use.
    templatePath_ = templateHooks_.read();
    templateKindLabel->setText(templateKind());
    fillFormatList();
}

void MainDialog::limitRouteName(const QString& edited) {
    // A longer name read from a file is shown whole; typing may not make a name grow past 100.
    // What was typed or pasted ends at the cursor and may have replaced a stretch of the text
    // before: it is cut to the room that is left, as a limited edit cuts an insertion.
    const QString& before = routeNameBefore_;
    if (edited.size() > routeNameLimit && edited.size() > before.size()) {
        const qsizetype insertEnd = routeNameEdit->cursorPosition();
        const qsizetype after = edited.size() - insertEnd;
        const qsizetype replacedEnd = std::max<qsizetype>(0, before.size() - after);
        qsizetype insertStart = 0;
        while (insertStart < std::min(insertEnd, replacedEnd) && edited[insertStart] == before[insertStart]) ++insertStart;
        const qsizetype kept = insertStart + (before.size() - replacedEnd);
        const qsizetype room = std::clamp<qsizetype>(routeNameLimit - kept, 0, insertEnd - insertStart);
        const QString limited = edited.left(insertStart + room) + edited.right(after);
        routeNameEdit->setText(limited);
        routeNameEdit->setCursorPosition(int(insertStart + room));
        routeNameBefore_ = limited;
        return;
    }
    routeNameBefore_ = edited;
}

void MainDialog::closeEvent(QCloseEvent* event) {
    clearDocument();
    QDialog::closeEvent(event);
}

bool MainDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == waypointList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool keypad = key->modifiers() & Qt::KeypadModifier;
        switch (key->key()) {
        case Qt::Key_Insert: insertWaypoint(); return true;
        case Qt::Key_Delete: removeWaypoint(); return true;
        case Qt::Key_Plus:
            if (!keypad) break;
            moveDown();
            return true;
        case Qt::Key_Minus:
            if (!keypad) break;
            moveUp();
            return true;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace mirovan
