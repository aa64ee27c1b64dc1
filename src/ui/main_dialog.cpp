#include "ui/main_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>
#include <limits>
#include <utility>
#include <string_view>

#include "core/file_names.h"
#include "core/format_registry.h"
#include "formats/journey/journey_template.h"
#include "ui/about_dialog.h"
#include "ui/edit_commands.h"
#include "ui/export_panel.h"
#include "ui/route_picture.h"
#include "ui/simplify_dialog.h"
#include "ui/ui_support.h"
#include "ui/waypoint_dialog.h"
#include "ui/waypoint_list_model.h"

namespace mirovan {
namespace {

constexpr int pictureButtonSide = 31;  // pixels, as the pictures are 26 x 26
// The route picture's least width beside the list, in dialog units.
constexpr int pictureUnits = 160;

// The window's own settings: the user's, never the system's settings.ini of the template.
QSettings windowSettings() { return QSettings(QSettings::UserScope, QStringLiteral("mirovan"), QStringLiteral("window")); }

// A label whose text is wider than its place in the layout (a wide font) takes the room up to
// its field, and the field gives up the rest on its left.
void fitLabelBeforeField(QLabel* label, QWidget* field) {
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2;
    if (needed <= label->width()) return;
    label->resize(needed, label->height());
    const int left = std::max(field->x(), label->geometry().right() + 4);
    field->setGeometry(left, field->y(), field->geometry().right() + 1 - left, field->height());
}

QString chooseExistingFile(QWidget* parent, const QString& caption, const QString& filter, const QString& folder) {
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.selectedFiles().value(0);
}

// A path some reader of the format table may take, by its extension.
bool hasReadableExtension(const QString& path) {
    const std::string extension = extensionOf(toPath(path));
    for (const FormatEntry& entry : formatTable()) {
        if (!entry.reader) continue;
        const std::string_view own(entry.extension);
        if (own.size() == extension.size() &&
            std::equal(own.begin(), own.end(), extension.begin(), [](char a, char b) { return a == asciiLower(b); }))
            return true;
    }
    return false;
}

// The local files of a drop, in the order given.
QStringList droppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& address : data->urls())
        if (address.isLocalFile()) files << address.toLocalFile();
    return files;
}

}  // namespace

// Disables the window and shows the busy cursor for one command; the keyboard focus comes
// back to where it was, so that keys on the list keep working from one command to the next.
// The window's own focus widget is kept, so that this holds before the window is shown too.
class MainDialog::BusyFrame {
public:
    explicit BusyFrame(MainDialog& dialog) : dialog_(dialog), focus_(dialog.focusWidget()) {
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

MainDialog::MainDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("mainDialog"));
    chooseFileToOpen = [this](const QString& filter, const QString& folder) {
        return chooseExistingFile(this, uiText(TextId::openButton), filter, folder);
    };
    chooseFileToSave = [this](const QString& filter, const QString& suffix, const QString& name) {
        const QString folder = currentPath_.empty() ? QString() : QFileInfo(fromPath(currentPath_)).absolutePath();
        QFileDialog dialog(this, uiText(TextId::exportButton), folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(suffix);
        dialog.selectFile(name);
        if (dialog.exec() != QDialog::Accepted) return QString();
        return dialog.selectedFiles().value(0);
    };
    chooseTemplate = [this](const QString& filter) {
        return chooseExistingFile(this, uiText(TextId::change), filter, QString());
    };
    editWaypoint = [this](Waypoint& waypoint, bool isNew) { return editWaypointInDialog(this, waypoint, isNew); };
    chooseSimplification = [this](const Itinerary& route) { return SimplifyDialog::ask(route, this); };
    showMessage = [this](QMessageBox::Icon icon, const QString& message, const QString& detail) {
        // Before the window is shown (a file given on the command line) the box waits for
        // it, so that it opens over the window rather than in a corner of the screen.
        if (!isVisible()) {
            pendingIcon_ = icon;
            pendingMessage_ = message;
            pendingDetail_ = detail;
            return;
        }
        QMessageBox box(icon, windowTitle(), message, QMessageBox::Ok, this);
        if (!detail.isEmpty()) box.setDetailedText(detail);
        box.exec();
    };
    askAboutUnexportedEdits = [this] {
        QMessageBox box(QMessageBox::Question, windowTitle(), uiText(TextId::unexportedQuestion), QMessageBox::NoButton,
                        this);
        QPushButton* exportChoice = box.addButton(uiText(TextId::exportKey), QMessageBox::AcceptRole);
        QPushButton* discardChoice = box.addButton(uiText(TextId::discard), QMessageBox::DestructiveRole);
        QPushButton* cancelChoice = box.addButton(uiText(TextId::cancel), QMessageBox::RejectRole);
        box.setDefaultButton(exportChoice);
        box.setEscapeButton(cancelChoice);
        box.exec();
        if (box.clickedButton() == exportChoice) return QMessageBox::Save;
        if (box.clickedButton() == discardChoice) return QMessageBox::Discard;
        return QMessageBox::Cancel;
    };
    openUrl = openWebAddress;

    undoStack_ = new QUndoStack(this);
    buildControls();
    buildActions();
    setWindowIcon(programIcon());
    templatePath_ = readTemplateSetting().value_or(std::string());
    setWindowTitle(QString::fromStdString(textWith(TextId::windowTitle, programVersion)));

    const struct {
        QPushButton* button;
        const char* name;
    } pictures[] = {{upButton_, "up"}, {downButton_, "down"}, {insertButton_, "insert"}, {removeButton_, "remove"},
                    {invertButton_, "invert"}};
    for (const auto& [button, name] : pictures) {
        button->setIcon(QIcon(picture(name, 26, 26)));
        button->setIconSize(QSize(26, 26));
        button->resize(pictureButtonSide, pictureButtonSide);
    }
    exportButton_->setEnabled(false);
    donateButton_->setIcon(QIcon(donationPicture(currentLanguage())));
    donateButton_->setIconSize(QSize(67, 31));

    exportButton_->setText(uiText(TextId::exportKey));
    openButton_->setText(uiText(TextId::openKey));
    exitButton_->setText(uiText(TextId::exitKey));
    nameLabel_->setText(uiText(TextId::nameKey));
    nameLabel_->setBuddy(routeNameEdit_);
    upLabel_->setText(uiText(TextId::up));
    downLabel_->setText(uiText(TextId::down));
    insertLabel_->setText(uiText(TextId::insert));
    removeLabel_->setText(uiText(TextId::remove));
    invertLabel_->setText(uiText(TextId::invert));
    fitLabelBeforeField(nameLabel_, routeNameEdit_);
    // The labels name the picture buttons for the keyboard and screen readers too.
    for (auto [button, label] : {std::pair{upButton_, upLabel_}, {downButton_, downLabel_}, {insertButton_, insertLabel_},
                                 {removeButton_, removeLabel_}, {invertButton_, invertLabel_}}) {
        button->setToolTip(label->text());
        button->setAccessibleName(label->text());
    }
    donateButton_->setToolTip(uiText(TextId::donationAddress));
    exportPanel_->setTemplateKind(templateKind());

    fileLine_->clear();
    countLine_->clear();
    routeNameEdit_->clear();

    // Where each control sits now is its place at the smallest size.
    for (QObject* child : content_->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget == picture_) continue;
        const QRect at = widget->geometry();
        Anchor anchor = Anchor::fixed;
        if (widget == waypointList_) anchor = Anchor::list;
        else if (widget == fileLine_ || widget == countLine_ || widget == routeNameEdit_) anchor = Anchor::wide;
        else if (widget == exportPanel_) anchor = Anchor::down;
        else if (widget == exportButton_) anchor = Anchor::rightDown;
        else if (at.x() >= waypointList_->geometry().right()) anchor = Anchor::right;
        placed_.push_back({widget, at, anchor});
    }
    fillFormatList();

    connect(exitButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(openButton_, &QPushButton::clicked, this, &MainDialog::openCommand);
    connect(exportButton_, &QPushButton::clicked, this, &MainDialog::exportCommand);
    connect(upButton_, &QPushButton::clicked, this, &MainDialog::moveUp);
    connect(downButton_, &QPushButton::clicked, this, &MainDialog::moveDown);
    connect(insertButton_, &QPushButton::clicked, this, &MainDialog::insertWaypoint);
    connect(removeButton_, &QPushButton::clicked, this, &MainDialog::removeWaypoint);
    connect(invertButton_, &QPushButton::clicked, this, &MainDialog::invertRoute);
    connect(donateButton_, &QPushButton::clicked, this, [this] { openUrl(donationPageAddress()); });
    connect(exportPanel_, &ExportPanel::changeTemplateRequested, this, &MainDialog::changeTemplate);
    connect(waypointList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MainDialog::trackSelection);
    connect(waypointList_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { modifyWaypoint(index.row()); });
    connect(model_, &WaypointListModel::moveRequested, this, &MainDialog::moveWaypoint);
    connect(routeNameEdit_, &QLineEdit::textEdited, this, &MainDialog::onRouteNameEdited);
    connect(picture_, &RoutePicture::rowClicked, this, [this](int row) {
        if (row < 0 || row >= model_->rowCount()) return;
        waypointList_->selectionModel()->select(model_->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        waypointList_->scrollTo(model_->index(row, 0));
    });
    waypointList_->installEventFilter(this);
    // The list takes drops for its own rows only; files dropped on it go to the window.
    waypointList_->viewport()->installEventFilter(this);
    setAcceptDrops(true);

    QSettings settings = windowSettings();
    openFolder_ = settings.value(QStringLiteral("openFolder")).toString();
    setPictureShown(settings.value(QStringLiteral("picture"), false).toBool());
    placedOnce_ = restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    exitButton_->setFocus();
}

MainDialog::~MainDialog() = default;

void MainDialog::buildControls() {
    const DialogUnits units(font());
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("content"));
    smallest_ = QSize(units.x(312), units.y(261));
    pictureWidth_ = units.x(pictureUnits);
    content_->setGeometry(QRect(QPoint(0, 0), smallest_));

    auto makeButton = [&](const char* name, QRect at) {
        // Buttons of a dialog take Enter while they have the focus (auto-default), as push
        // buttons of dialog boxes do; elsewhere Enter presses Open, the default button.
        auto* button = new QPushButton(content_);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(at);
        return button;
    };
    auto makeLine = [&](const char* name, QRect at) {
        auto* label = new QLabel(content_);
        label->setObjectName(QLatin1String(name));
        label->setGeometry(at);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        return label;
    };
    auto makeButtonLabel = [&](const char* name, int top) {
        auto* label = makeLine(name, units.rect(268, top, 38, 17));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    };
    // Picture buttons take 25 x 17 units, then 31 x 31 pixels from the same corner.
    auto makePictureButton = [&](const char* name, int top) { return makeButton(name, units.rect(245, top, 25, 17)); };

    // Creation order is the tab order; the focus starts on Exit.
    exitButton_ = makeButton("exitButton", units.rect(245, 65, 60, 14));
    openButton_ = makeButton("openButton", units.rect(245, 44, 60, 14));
    openButton_->setDefault(true);
    exportButton_ = makeButton("exportButton", units.rect(245, 240, 60, 14));
    fileLine_ = makeLine("fileLine", units.rect(7, 7, 245, 9));

    waypointList_ = new QTreeView(content_);
    waypointList_->setObjectName(QStringLiteral("waypointList"));
    waypointList_->setGeometry(units.rect(7, 44, 230, 190));
    model_ = new WaypointListModel(itinerary_, this);
    waypointList_->setModel(model_);
    waypointList_->setRootIsDecorated(false);
    waypointList_->setItemsExpandable(false);
    waypointList_->setUniformRowHeights(true);  // what lets a million rows lay out at once
    waypointList_->setAllColumnsShowFocus(true);
    waypointList_->setSelectionMode(QAbstractItemView::SingleSelection);
    waypointList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    waypointList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    waypointList_->setSortingEnabled(false);
    // Rows are dragged within the list to reorder them; a file dropped on it goes to the window.
    waypointList_->setDragDropMode(QAbstractItemView::InternalMove);
    waypointList_->setDefaultDropAction(Qt::MoveAction);
    waypointList_->setDropIndicatorShown(true);
    waypointList_->header()->setStretchLastSection(false);
    waypointList_->header()->setSectionsMovable(false);
    // The number columns keep room for "-180.000000" (63 pixels at an 8-point font, the least
    // they get) and the comment takes the rest of the list's width.
    const int numberWidth = std::max(63, waypointList_->fontMetrics().horizontalAdvance(QStringLiteral("-180.000000")) + 12);
    const int listInside = waypointList_->width() - 2 * waypointList_->frameWidth() -
                           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, waypointList_);
    waypointList_->setColumnWidth(0, std::max(100, listInside - 2 * numberWidth));
    waypointList_->setColumnWidth(1, numberWidth);
    waypointList_->setColumnWidth(2, numberWidth);
    commentWidth_ = waypointList_->columnWidth(0);

    exportPanel_ = new ExportPanel(units, content_);
    insertButton_ = makePictureButton("insertButton", 127);
    removeButton_ = makePictureButton("removeButton", 147);
    upButton_ = makePictureButton("upButton", 86);
    downButton_ = makePictureButton("downButton", 106);
    upLabel_ = makeButtonLabel("upLabel", 86);
    downLabel_ = makeButtonLabel("downLabel", 106);
    insertLabel_ = makeButtonLabel("insertLabel", 127);
    removeLabel_ = makeButtonLabel("removeLabel", 147);
    countLine_ = makeLine("countLine", units.rect(7, 18, 245, 9));
    donateButton_ = makeButton("donateButton", units.rect(255, 7, 50, 23));
    invertButton_ = makePictureButton("invertButton", 167);
    invertLabel_ = makeButtonLabel("invertLabel", 167);
    nameLabel_ = makeLine("nameLabel", units.rect(7, 30, 23, 9));
    routeNameEdit_ = new QLineEdit(content_);
    routeNameEdit_->setObjectName(QStringLiteral("routeNameEdit"));
    routeNameEdit_->setGeometry(units.rect(34, 28, 203, 12));
    // A name read from a file is shown whole, however long; typing is held to 100 characters
    // by limitRouteName.
    routeNameEdit_->setMaxLength(std::numeric_limits<int>::max());
    picture_ = new RoutePicture(content_);
    picture_->setObjectName(QStringLiteral("routePicture"));
    picture_->setItinerary(&itinerary_);
    picture_->setFocusPolicy(Qt::NoFocus);

    // The change-template button keeps its place in the tab order, after Invert.
    QWidget::setTabOrder(invertButton_, exportPanel_->changeTemplateButton());
    QWidget::setTabOrder(exportPanel_->changeTemplateButton(), routeNameEdit_);
    // The panel sits beneath the list where their rectangles meet, so the list keeps its clicks.
    exportPanel_->lower();

    removeButton_->setEnabled(false);
    upButton_->setEnabled(false);
    downButton_->setEnabled(false);
    invertButton_->setEnabled(false);

    setMinimumSize(smallest_);
    resize(smallest_);
}

void MainDialog::buildActions() {
    auto addCommand = [this](QAction* action, std::initializer_list<QKeySequence> keys) {
        action->setShortcuts(QList<QKeySequence>(keys));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };
    auto command = [&](TextId name, std::initializer_list<QKeySequence> keys, auto slot) {
        auto* action = new QAction(uiText(name), this);
        connect(action, &QAction::triggered, this, slot);
        return addCommand(action, keys);
    };
    // The context menu: About (where the desktop offers no window menu), undo and redo, the
    // picture and Simplify. The keys of the buttons are actions too, so they work anywhere in
    // the window.
    if (*text(TextId::aboutMenu))
        command(TextId::aboutMenu, {QKeySequence(Qt::Key_F1)}, &MainDialog::showAbout)->setObjectName("aboutAction");
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    QAction* undo = undoStack_->createUndoAction(this, uiText(TextId::undoPrefix));
    undo->setObjectName(QStringLiteral("undoAction"));
    addCommand(undo, {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    QAction* redo = undoStack_->createRedoAction(this, uiText(TextId::redoPrefix));
    redo->setObjectName(QStringLiteral("redoAction"));
    addCommand(redo, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    auto* second = new QAction(this);
    second->setSeparator(true);
    addAction(second);
    pictureAction_ = new QAction(uiText(TextId::routePicture), this);
    pictureAction_->setObjectName(QStringLiteral("pictureAction"));
    pictureAction_->setCheckable(true);
    connect(pictureAction_, &QAction::toggled, this, &MainDialog::setPictureShown);
    addCommand(pictureAction_, {QKeySequence(Qt::Key_F3)});
    command(TextId::simplifyMenu, {QKeySequence(Qt::CTRL | Qt::Key_M)}, &MainDialog::simplifyRoute)
        ->setObjectName("simplifyAction");
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // Keys without a menu entry: their actions belong to the content, out of the menu.
    auto key = [&](std::initializer_list<QKeySequence> sequences, auto slot) {
        auto* action = new QAction(content_);
        action->setShortcuts(QList<QKeySequence>(sequences));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        content_->addAction(action);
    };
    key({QKeySequence(Qt::CTRL | Qt::Key_O)}, &MainDialog::openCommand);
    key({QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_E)}, [this] {
        if (exportButton_->isEnabled()) exportCommand();
    });
    key({QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_W)}, [this] { accept(); });
}

int32_t MainDialog::selectedRow() const {
    const QModelIndexList rows = waypointList_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int32_t MainDialog::selectedFormatRow() const { return exportPanel_->selectedFormatRow(); }

int32_t MainDialog::writerOption(size_t row) { return exportPanel_->writerOption(row); }

void MainDialog::refreshList(int32_t select) {
    const QRect shown = waypointList_->viewport()->rect();
    const QModelIndex first = waypointList_->indexAt(shown.topLeft());
    const QModelIndex last = waypointList_->indexAt(shown.bottomLeft());
    model_->matchItinerary(first.isValid() ? first.row() : 0, last.isValid() ? last.row() : model_->rowCount() - 1);
    picture_->fitToRoute();
    afterEdit(select);
}

void MainDialog::afterEdit(int32_t select) {
    const int32_t n = itinerary_.count();
    QItemSelectionModel* selection = waypointList_->selectionModel();
    selection->clearSelection();
    if (select >= 0 && select < model_->rowCount()) {
        const QModelIndex row = model_->index(select, 0);
        selection->setCurrentIndex(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        waypointList_->scrollTo(row);
    }
    trackSelection();
    invertButton_->setEnabled(n > 1);
    countLine_->setText(QString::fromStdString(textWith(TextId::waypointCount, n)));
    exportButton_->setEnabled(n > 0);
    picture_->routeChanged();
}

void MainDialog::trackSelection() {
    const int32_t row = selectedRow();
    upButton_->setEnabled(row > 0);
    downButton_->setEnabled(row >= 0 && row < itinerary_.lastIndex());
    removeButton_->setEnabled(row >= 0);
    picture_->setSelectedRow(row);
}

void MainDialog::fillFormatList() {
    TextId templateText = TextId::none;
    if (!templatePath_.empty())
        if (const TemplateEntry* entry = findTemplateEntry(extensionOf(templatePath_), false))
            templateText = TextId(entry->formatTextId);
    exportPanel_->fillFormatList(templateText);
}

void MainDialog::clearDocument() {
    itinerary_.clear();
    currentPath_.clear();
}

void MainDialog::push(QUndoCommand* command) {
    BusyFrame busy(*this);
    undoStack_->push(command);
}

void MainDialog::showDispatchMessage(uint32_t messageId, bool isWarning, const std::string& reason) {
    // The box is answered with the normal cursor, even in the middle of a command.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    showMessage(isWarning ? QMessageBox::Warning : QMessageBox::Critical, uiText(messageId),
                QString::fromStdString(reason));
    QApplication::restoreOverrideCursor();
}

void MainDialog::setFileLine(const QString& text) {
    fileLineText_ = text;
    fileLine_->setToolTip(text);
    // Elided in the middle, the file name stays in sight.
    fileLine_->setText(fileLine_->fontMetrics().elidedText(text, Qt::ElideMiddle, fileLine_->width()));
}

int32_t MainDialog::loadFile(const std::string& path) {
    BusyFrame busy(*this);
    undoStack_->clear();
    clearDocument();
    model_->reload();
    // Emptying the list drops its selection without a selection signal.
    trackSelection();
    const DispatchResult loaded = mirovan::loadFile(path, itinerary_);
    if (loaded.messageId != 0) showDispatchMessage(loaded.messageId, loaded.isWarning, loaded.reason);
    if (loaded.result == 0) {
        currentPath_ = path;
        openFolder_ = QFileInfo(fromPath(path)).absolutePath();
        setFileLine(QString::fromStdString(textWith(TextId::fileLine, path)));
        uint32_t nameLength = 0;
        const char* name = itinerary_.getName(&nameLength);
        routeNameEdit_->setText(name ? fromCp1252(std::string_view(name, nameLength)) : QString());
        routeNameBefore_ = routeNameEdit_->text();
        refreshList(-1);
    } else {
        model_->reload();
        picture_->fitToRoute();
    }
    undoStack_->setClean();
    return loaded.result;
}

int32_t MainDialog::exportFile(const std::string& path, size_t row) {
    BusyFrame busy(*this);
    const DispatchResult exported = mirovan::exportFile(path, itinerary_, row, writerOption(row));
    if (exported.messageId != 0) showDispatchMessage(exported.messageId, exported.isWarning, exported.reason);
    if (exported.result == 0) undoStack_->setClean();
    return exported.result;
}

void MainDialog::openCommand() {
    const QString chosen = chooseFileToOpen(qtFilter(openFilter()), openFolder_);
    if (chosen.isEmpty()) return;
    fileLineText_.clear();
    for (QLabel* line : {fileLine_, countLine_}) {
        line->hide();
        line->clear();
        line->setToolTip(QString());
        line->show();
    }
    routeNameEdit_->clear();
    routeNameBefore_.clear();
    exportButton_->setEnabled(false);
    loadFile(toPath(chosen));
}

bool MainDialog::exportCommand() {
    const int32_t row = selectedFormatRow();
    if (row < 0) return false;
    std::string name = toCp1252(routeNameEdit_->text());
    if (name.empty()) name = fileTitleCopy(currentPath_);
    // The name stays with the route even when the dialog is cancelled.
    itinerary_.setName(name);
    const QString chosen = chooseFileToSave(qtFilter(exportFilter(size_t(row))),
                                            QString::fromLatin1(formatTable()[size_t(row)].extension), fromCp1252(name));
    return !chosen.isEmpty() && exportFile(toPath(chosen), size_t(row)) == 0;
}

void MainDialog::moveUp() {
    const int32_t row = selectedRow();
    if (row <= 0) return;
    push(makeMoveCommand({*model_, [this](int32_t at) { afterEdit(at); }}, row, row - 1, uiText(TextId::up)));
}

void MainDialog::moveDown() {
    const int32_t row = selectedRow();
    if (row < 0 || row >= itinerary_.lastIndex()) return;
    push(makeMoveCommand({*model_, [this](int32_t at) { afterEdit(at); }}, row, row + 2, uiText(TextId::down)));
}

void MainDialog::moveWaypoint(int32_t from, int32_t to) {
    if (from < 0 || from >= itinerary_.count() || to < 0 || to > itinerary_.count() || to == from || to == from + 1)
        return;
    push(makeMoveCommand({*model_, [this](int32_t at) { afterEdit(at); }}, from, to, uiText(TextId::move)));
}

void MainDialog::insertWaypoint() {
    Waypoint waypoint;
    {
        BusyFrame busy(*this);
        if (!editWaypoint(waypoint, true)) return;
    }
    const int32_t row = selectedRow();
    push(makeInsertCommand({*model_, [this](int32_t at) { afterEdit(at); }}, row >= 0 ? row : itinerary_.count(),
                           std::move(waypoint)));
}

void MainDialog::removeWaypoint() {
    const int32_t row = selectedRow();
    if (row < 0) return;
    push(makeRemoveCommand({*model_, [this](int32_t at) { afterEdit(at); }}, row));
}

void MainDialog::invertRoute() {
    if (itinerary_.count() < 2) return;
    push(makeInvertCommand({*model_, [this](int32_t at) { afterEdit(at); }}));
}

void MainDialog::modifyWaypoint(int32_t row) {
    if (selectedRow() < 0) return;
    if (!itinerary_.waypointAt(row)) return;
    const Waypoint before = itinerary_.waypointCopyAt(row);
    Waypoint edited = before;
    {
        BusyFrame busy(*this);
        if (!editWaypoint(edited, false)) return;
    }
    // No tidy: a waypoint moved to (0, 0) stays until the next command that tidies.
    push(makeModifyCommand({*model_, [this](int32_t at) { afterEdit(at); }}, row, before, std::move(edited)));
}

void MainDialog::simplifyRoute() {
    if (itinerary_.count() < 3) return;
    std::optional<SimplifyOutcome> outcome = chooseSimplification(itinerary_);
    if (!outcome || outcome->kept.size() >= size_t(itinerary_.count())) return;
    push(makeSimplifyCommand({*model_, [this](int32_t at) { afterEdit(at); }}, std::move(*outcome)));
}

void MainDialog::showRouteName(const QString& name) {
    routeNameEdit_->setText(name);
    routeNameBefore_ = name;
}

void MainDialog::onRouteNameEdited(const QString& edited) {
    const QString before = routeNameBefore_;
    const LimitedName limited = limitRouteName(before, edited, routeNameEdit_->cursorPosition());
    if (limited.text != edited) {
        routeNameEdit_->setText(limited.text);
        routeNameEdit_->setCursorPosition(int(limited.cursor));
    }
    routeNameBefore_ = limited.text;
    if (limited.text != before)
        undoStack_->push(makeRouteNameCommand([this](const QString& name) { showRouteName(name); }, before, limited.text));
}

void MainDialog::showAbout() {
    AboutDialog about(this, openUrl);
    about.exec();
}

void MainDialog::setPictureShown(bool shown) {
    if (pictureAction_->isChecked() != shown) {
        pictureAction_->setChecked(shown);  // comes back here through toggled
        return;
    }
    picture_->setVisible(shown);
    const QSize least = smallest_ + QSize(shown ? pictureWidth_ : 0, 0);
    setMinimumSize(least);
    // Showing the picture widens the window by the picture's room; hiding it gives it back.
    if (isVisible() && !isMaximized() && !isFullScreen())
        resize(std::max(least.width(), width() + (shown ? pictureWidth_ : -pictureWidth_)), height());
    else if (!isVisible())
        resize(least.width(), std::max(least.height(), height()));
    layOut();
    if (shown) picture_->fitToRoute();
}

bool MainDialog::isPictureShown() const { return pictureAction_->isChecked(); }

void MainDialog::layOut() {
    const bool pictureShown = pictureAction_->isChecked();
    const int extraWidth = std::max(0, width() - smallest_.width());
    const int extraHeight = std::max(0, height() - smallest_.height());
    const int listExtra = pictureShown ? 0 : extraWidth;
    content_->setGeometry(0, 0, smallest_.width() + extraWidth, smallest_.height() + extraHeight);
    for (const Placed& item : placed_) {
        QRect at = item.at;
        switch (item.anchor) {
        case Anchor::fixed: break;
        case Anchor::right: at.translate(extraWidth, 0); break;
        case Anchor::down: at.translate(0, extraHeight); break;
        case Anchor::rightDown: at.translate(extraWidth, extraHeight); break;
        case Anchor::wide: at.setWidth(at.width() + (item.widget == routeNameEdit_ ? listExtra : extraWidth)); break;
        case Anchor::list: at.setSize(at.size() + QSize(listExtra, extraHeight)); break;
        }
        item.widget->setGeometry(at);
    }
    exportPanel_->setExtraWidth(extraWidth);
    waypointList_->setColumnWidth(0, commentWidth_ + listExtra);
    const QRect list = waypointList_->geometry();
    const int gap = list.x();
    picture_->setGeometry(list.right() + 1 + gap / 2, list.y(), std::max(0, extraWidth - gap), list.height());
    if (!fileLineText_.isEmpty()) setFileLine(fileLineText_);
}

void MainDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layOut();
}

void MainDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on its screen the first time, at its kept place afterwards.
    if (!placedOnce_) {
        placedOnce_ = true;
        if (const QScreen* where = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(where->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    if (!pendingMessage_.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            const QString message = std::exchange(pendingMessage_, QString());
            const QString detail = std::exchange(pendingDetail_, QString());
            if (!message.isEmpty()) showMessage(pendingIcon_, message, detail);
        });
    }
}

void MainDialog::dragEnterEvent(QDragEnterEvent* event) {
    const QStringList files = droppedFiles(event->mimeData());
    if (!files.isEmpty() && hasReadableExtension(files.first()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainDialog::dropEvent(QDropEvent* event) {
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty() || !hasReadableExtension(files.first())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    fileLineText_.clear();
    fileLine_->clear();
    fileLine_->setToolTip(QString());
    routeNameEdit_->clear();
    routeNameBefore_.clear();
    loadFile(toPath(files.first()));
    if (files.size() > 1) {
        const QString ignored = QString::fromStdString(textWith(TextId::othersIgnored, files.size() - 1));
        countLine_->setText(countLine_->text().isEmpty() ? ignored : countLine_->text() + QStringLiteral("    ") + ignored);
    }
}

QString MainDialog::templateKind() const {
    if (templatePath_.empty()) return uiText(TextId::internalTemplate);
    const TemplateEntry* entry = findTemplateEntry(extensionOf(templatePath_), true);
    if (!entry || !*entry->label) return uiText(TextId::unknownTemplate);
    return QString::fromUtf8(entry->label).replace(QLatin1String("&&"), QLatin1String("&"));
}

void MainDialog::changeTemplate() {
    const QString filter =
        qtFilter(std::string(text(TextId::autorouteTemplateFilter)) + text(TextId::mappointTemplateFilter) +
                 text(TextId::streetsTripsTemplateFilter) + text(TextId::allFilesFilter));
    const QString chosen = chooseTemplate(filter);
    if (chosen.isNull()) return;
    const std::string path = toPath(chosen);
    if (path.empty())
        clearTemplateSetting();
    else
        storeTemplateSetting(path);
    // The journey writer reads the stored setting: when it could not take the choice, the
    // window goes on naming the template that the writer will use.
    templatePath_ = readTemplateSetting().value_or(std::string());
    exportPanel_->setTemplateKind(templateKind());
    fillFormatList();
}

void MainDialog::storeWindowSettings() {
    QSettings settings = windowSettings();
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("picture"), isPictureShown());
    if (!openFolder_.isEmpty()) settings.setValue(QStringLiteral("openFolder"), openFolder_);
}

void MainDialog::done(int result) {
    if (closing_) return;
    // Edits not exported since the load are not lost without a question.
    if (!undoStack_->isClean()) {
        const QMessageBox::StandardButton answer = askAboutUnexportedEdits();
        if (answer == QMessageBox::Cancel) return;
        if (answer == QMessageBox::Save && !exportCommand()) return;
    }
    closing_ = true;
    if (isVisible()) storeWindowSettings();
    // The list lets go of its rows at once: a view that outlives its rows one by one is what
    // makes a large route slow to close.
    undoStack_->clear();
    clearDocument();
    model_->reload();
    QDialog::done(result);
    closing_ = false;
}

bool MainDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == waypointList_->viewport()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData() && drag->mimeData()->hasUrls()) {
                if (type == QEvent::Drop)
                    dropEvent(drag);
                else if (hasReadableExtension(droppedFiles(drag->mimeData()).value(0)))
                    drag->acceptProposedAction();
                else
                    drag->ignore();
                return true;
            }
        }
    }
    if (watched == waypointList_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool keypad = key->modifiers() & Qt::KeypadModifier;
        switch (key->key()) {
        case Qt::Key_Insert: insertWaypoint(); return true;
        case Qt::Key_Delete: removeWaypoint(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (selectedRow() < 0) break;
            modifyWaypoint(selectedRow());
            return true;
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
