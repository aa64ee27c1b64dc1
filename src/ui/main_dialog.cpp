#include "ui/main_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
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
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>
#include <limits>
#include <new>
#include <utility>

#include "app/elevation_fill.h"
#include "core/file_names.h"
#include "core/format_registry.h"
#include "core/output_file.h"
#include "devices/device_sending.h"
#include "elevation/elevation_tiles.h"
#include "ui/about_dialog.h"
#include "ui/edit_commands.h"
#include "ui/export_panel.h"
#include "ui/map_dialog.h"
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
bool hasReadableExtension(const QString& path) { return hasReaderFor(extensionOf(toPath(path))); }

// The local files of a drop, in the order given.
QStringList droppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& address : data->urls())
        if (address.isLocalFile()) files << address.toLocalFile();
    return files;
}

// Whether "Split here" can make `row` the first waypoint of a new part: it lies within a part,
// after its first waypoint.
bool splitsAPart(const Itinerary& route, int32_t row) { return row > 0 && route.partStart(route.partOf(row)) != row; }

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

MainDialog::MainDialog(DesktopSeams seams, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      seams_(std::move(seams)), document_(new RouteDocument(this)) {
    setObjectName(QStringLiteral("mainDialog"));
    fillInDesktopSeams();
    buildControls();
    buildActions();
    setWindowIcon(programIcon());
    setWindowTitle(QString::fromStdString(textWith(TextId::windowTitle, programVersion)));
    dressControls();
    keepSmallestPlaces();
    updateControls();
    connectControls();
    restoreSettings();
    exitButton_->setFocus();
}

MainDialog::~MainDialog() = default;

void MainDialog::dressControls() {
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
}

void MainDialog::keepSmallestPlaces() {
    // Where each control sits now is its place at the smallest size. The right column makes
    // room for the export panel's option group, which may be wider than its place.
    for (Placed& item : placed_) {
        item.at = item.widget->geometry();
        if (item.anchor == Anchor::right) item.at.translate(columnExtra_, 0);
        if (item.anchor == Anchor::wide || item.anchor == Anchor::columnWide || item.anchor == Anchor::columnWideDown)
            item.at.setWidth(item.at.width() + columnExtra_);
    }
}

void MainDialog::connectControls() {
    connect(exitButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(openButton_, &QPushButton::clicked, this, &MainDialog::openCommand);
    connect(exportButton_, &QPushButton::clicked, this, &MainDialog::exportCommand);
    connect(upButton_, &QPushButton::clicked, this, &MainDialog::moveUp);
    connect(downButton_, &QPushButton::clicked, this, &MainDialog::moveDown);
    connect(insertButton_, &QPushButton::clicked, this, &MainDialog::insertWaypoint);
    connect(removeButton_, &QPushButton::clicked, this, &MainDialog::removeWaypoint);
    connect(invertButton_, &QPushButton::clicked, this, &MainDialog::invertRoute);
    connect(donateButton_, &QPushButton::clicked, this, [this] { seams_.openUrl(donationPageAddress()); });
    connect(waypointList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MainDialog::updateControls);
    connect(waypointList_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { modifyWaypoint(index.row()); });
    connect(&document_->model(), &WaypointListModel::moveRequested, this, &MainDialog::moveWaypoint);
    connect(document_, &RouteDocument::changed, this, &MainDialog::followDocument);
    connect(routeNameEdit_, &QLineEdit::textEdited, this, &MainDialog::onRouteNameEdited);
    // A name set without typing (a tool, a test) is the document's name too. Typing comes
    // first as textEdited, so here the edit already shows the document's name.
    connect(routeNameEdit_, &QLineEdit::textChanged, this, [this] {
        if (routeNameEdit_->text() != document_->routeName()) document_->rename(routeNameEdit_->text());
    });
    connect(picture_, &RoutePicture::rowClicked, this, [this](int row) {
        const WaypointListModel& model = document_->model();
        if (row < 0 || row >= model.rowCount()) return;
        waypointList_->selectionModel()->select(model.index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        waypointList_->scrollTo(model.index(row, 0));
    });
    connect(picture_, &RoutePicture::moveRequested, this, &MainDialog::moveWaypointOnMap);
    connect(picture_, &RoutePicture::insertRequested, this, &MainDialog::insertWaypointOnMap);
    connect(picture_, &RoutePicture::removeRequested, this, [this](int row) {
        if (row < 0 || row >= document_->itinerary().count()) return;
        push(makeRemoveCommand(document_->editTarget(), row, uiText(TextId::removeWaypointOnMap)));
    });
    waypointList_->installEventFilter(this);
    // The list takes drops for its own rows only; files dropped on it go to the window.
    waypointList_->viewport()->installEventFilter(this);
    setAcceptDrops(true);
}

void MainDialog::restoreSettings() {
    QSettings settings = windowSettings();
    openFolder_ = settings.value(QStringLiteral("openFolder")).toString();
    elevationFolder_ = settings.value(QStringLiteral("elevationFolder")).toString();
    // At the first start the picture shows when the screen has room for the window with it.
    const QRect room = seams_.availableArea();
    const bool roomForPicture = !room.isEmpty() && room.width() >= smallest_.width() + pictureWidth_;
    setPictureShown(settings.value(QStringLiteral("picture"), roomForPicture).toBool());
    picture_->setMapSettings(map::loadTileSettings(settings));
    placedOnce_ = restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
}

void MainDialog::fillInDesktopSeams() {
    fillInFileSeams();
    fillInDialogSeams();
    fillInQuestionSeams();
    if (!seams_.openUrl) seams_.openUrl = openWebAddress;
    if (!seams_.availableArea) seams_.availableArea = [this] { return screen() ? screen()->availableGeometry() : QRect(); };
    if (seams_.mountTable.empty()) seams_.mountTable = defaultMountTable();
}

void MainDialog::fillInFileSeams() {
    if (!seams_.chooseFileToOpen) seams_.chooseFileToOpen = [this](const QString& filter, const QString& folder) {
        return chooseExistingFile(this, uiText(TextId::openButton), filter, folder);
    };
    if (!seams_.chooseFileToSave) seams_.chooseFileToSave = [this](const QString& filter, const QString& suffix, const QString& name) {
        const std::string& current = document_->currentPath();
        const QString folder = current.empty() ? QString() : QFileInfo(fromPath(current)).absolutePath();
        QFileDialog dialog(this, uiText(TextId::exportButton), folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(suffix);
        dialog.selectFile(name);
        if (dialog.exec() != QDialog::Accepted) return QString();
        return dialog.selectedFiles().value(0);
    };
    if (!seams_.chooseFolder) seams_.chooseFolder = [this](const QString& current) {
        return QFileDialog::getExistingDirectory(this, uiText(TextId::elevationFolderTitle), current);
    };
    if (!seams_.chooseTemplate) seams_.chooseTemplate = [this](const QString& filter) {
        return chooseExistingFile(this, uiText(TextId::change), filter, QString());
    };
}

void MainDialog::fillInDialogSeams() {
    if (!seams_.editWaypoint) seams_.editWaypoint = [this](Waypoint& waypoint, bool isNew) { return editWaypointInDialog(this, waypoint, isNew); };
    if (!seams_.chooseTileSettings)
        seams_.chooseTileSettings = [this](const map::TileSettings& current, const std::function<void()>& clearCache)
            -> std::optional<map::TileSettings> {
            MapDialog dialog(current, clearCache, this);
            if (dialog.exec() != QDialog::Accepted) return std::nullopt;
            return dialog.settings();
        };
    if (!seams_.chooseSimplification) seams_.chooseSimplification = [this](const Itinerary& route) { return SimplifyDialog::ask(route, this); };
    if (!seams_.chooseDevice) seams_.chooseDevice = [this](const DeviceSearch& search) { return DeviceDialog::ask(search, this); };
}

void MainDialog::fillInQuestionSeams() {
    if (!seams_.showMessage) seams_.showMessage = [this](QMessageBox::Icon icon, const QString& message, const QString& detail) {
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
    if (!seams_.askAboutUnexportedEdits) seams_.askAboutUnexportedEdits = [this] {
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
    if (!seams_.keepFittedRoute) seams_.keepFittedRoute = [this](const QString& question) {
        QMessageBox box(QMessageBox::Question, windowTitle(), question, QMessageBox::NoButton, this);
        QPushButton* keep = box.addButton(uiText(TextId::keepKey), QMessageBox::AcceptRole);
        QPushButton* leave = box.addButton(uiText(TextId::leaveListKey), QMessageBox::RejectRole);
        box.setDefaultButton(leave);
        box.setEscapeButton(leave);
        box.exec();
        return box.clickedButton() == keep;
    };
}

void MainDialog::buildControls() {
    const DialogUnits units(font());
    smallest_ = QSize(units.x(312), units.y(261));
    pictureWidth_ = units.x(pictureUnits);
    content_ = namedControl<QWidget>(this, "content", QRect(QPoint(0, 0), smallest_));

    auto makeButton = [&](const char* name, QRect at, Anchor anchor) {
        // Buttons of a dialog take Enter while they have the focus (auto-default), as push
        // buttons of dialog boxes do; elsewhere Enter presses Open, the default button.
        auto* button = namedControl<QPushButton>(content_, name, at);
        place(button, anchor);
        return button;
    };
    auto makeLine = [&](const char* name, QRect at, Anchor anchor) {
        auto* label = namedControl<QLabel>(content_, name, at);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        place(label, anchor);
        return label;
    };
    auto makeButtonLabel = [&](const char* name, int top) {
        auto* label = makeLine(name, units.rect(268, top, 38, 17), Anchor::column);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    };
    // Picture buttons take 25 x 17 units, then 31 x 31 pixels from the same corner.
    auto makePictureButton = [&](const char* name, int top) {
        return makeButton(name, units.rect(245, top, 25, 17), Anchor::column);
    };

    // Creation order is the tab order; the focus starts on Exit.
    exitButton_ = makeButton("exitButton", units.rect(245, 65, 60, 14), Anchor::columnWide);
    openButton_ = makeButton("openButton", units.rect(245, 44, 60, 14), Anchor::columnWide);
    openButton_->setDefault(true);
    exportButton_ = makeButton("exportButton", units.rect(245, 240, 60, 14), Anchor::columnWideDown);
    fileLine_ = makeLine("fileLine", units.rect(7, 7, 245, 9), Anchor::wide);

    buildWaypointList(units);

    exportPanel_ = new ExportPanel(units, seams_.chooseTemplate, content_);
    place(exportPanel_, Anchor::down);
    columnExtra_ = exportPanel_->columnExtra();
    smallest_.rwidth() += columnExtra_;
    insertButton_ = makePictureButton("insertButton", 127);
    removeButton_ = makePictureButton("removeButton", 147);
    upButton_ = makePictureButton("upButton", 86);
    downButton_ = makePictureButton("downButton", 106);
    upLabel_ = makeButtonLabel("upLabel", 86);
    downLabel_ = makeButtonLabel("downLabel", 106);
    insertLabel_ = makeButtonLabel("insertLabel", 127);
    removeLabel_ = makeButtonLabel("removeLabel", 147);
    countLine_ = makeLine("countLine", units.rect(7, 18, 245, 9), Anchor::wide);
    donateButton_ = makeButton("donateButton", units.rect(255, 7, 50, 23), Anchor::right);
    invertButton_ = makePictureButton("invertButton", 167);
    invertLabel_ = makeButtonLabel("invertLabel", 167);
    nameLabel_ = makeLine("nameLabel", units.rect(7, 30, 23, 9), Anchor::fixed);
    routeNameEdit_ = namedControl<QLineEdit>(content_, "routeNameEdit", units.rect(34, 28, 203, 12));
    // The name keeps to the list's width: the picture, when shown, takes the room beside both.
    place(routeNameEdit_, Anchor::wideAsList);
    // A name read from a file is shown whole, however long; typing is held to 100 characters
    // by limitRouteName.
    routeNameEdit_->setMaxLength(std::numeric_limits<int>::max());
    picture_ = new RoutePicture(content_);
    picture_->setObjectName(QStringLiteral("routePicture"));
    picture_->setItinerary(&document_->itinerary());
    // A click gives the picture the keys (Escape during a drag, Delete, Home); Tab passes it by.
    picture_->setFocusPolicy(Qt::ClickFocus);

    // The change-template button keeps its place in the tab order, after Invert.
    QWidget::setTabOrder(invertButton_, exportPanel_->changeTemplateButton());
    QWidget::setTabOrder(exportPanel_->changeTemplateButton(), routeNameEdit_);
    // The panel sits beneath the list where their rectangles meet, so the list keeps its clicks.
    exportPanel_->lower();

    content_->resize(smallest_);
    setMinimumSize(smallest_);
    resize(smallest_);
}

void MainDialog::buildWaypointList(const DialogUnits& units) {
    waypointList_ = namedControl<QTreeView>(content_, "waypointList", units.rect(7, 44, 230, 190));
    place(waypointList_, Anchor::list);
    waypointList_->setModel(&document_->model());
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
    numberWidth_ = std::max(63, waypointList_->fontMetrics().horizontalAdvance(QStringLiteral("-180.000000")) + 12);
    const int listInside = waypointList_->width() - 2 * waypointList_->frameWidth() -
                           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, waypointList_);
    commentWidth_ = std::max(100, listInside - 2 * numberWidth_);
    sizeColumns(0);
    // The height and part columns come and go with the route: each time, the comment makes room.
    const WaypointListModel* model = &document_->model();
    for (auto signal : {&WaypointListModel::columnsInserted, &WaypointListModel::columnsRemoved})
        connect(model, signal, this, [this] { sizeColumns(listExtra_); });
    connect(model, &WaypointListModel::modelReset, this, [this] { sizeColumns(listExtra_); });
}

void MainDialog::sizeColumns(int listExtra) {
    listExtra_ = listExtra;
    const WaypointListModel& model = document_->model();
    const QFontMetrics metrics = waypointList_->fontMetrics();
    auto headerWidth = [&](WaypointListModel::Column column, const QString& widest) {
        const QString header = model.headerData(model.columnOf(column), Qt::Horizontal).toString();
        return std::max(metrics.horizontalAdvance(header), metrics.horizontalAdvance(widest)) + 12;
    };
    int others = 2 * numberWidth_;
    waypointList_->setColumnWidth(model.columnOf(WaypointListModel::Column::longitude), numberWidth_);
    waypointList_->setColumnWidth(model.columnOf(WaypointListModel::Column::latitude), numberWidth_);
    if (const int height = model.columnOf(WaypointListModel::Column::height); height >= 0) {
        const int width = headerWidth(WaypointListModel::Column::height, QStringLiteral("-10000.00"));
        waypointList_->setColumnWidth(height, width);
        others += width;
    }
    if (const int part = model.columnOf(WaypointListModel::Column::part); part >= 0) {
        const int width = headerWidth(WaypointListModel::Column::part, QStringLiteral("000"));
        waypointList_->setColumnWidth(part, width);
        others += width;
    }
    // The comment keeps at least a third of its own width beside the optional columns.
    const int comment = std::max(commentWidth_ / 3, commentWidth_ + 2 * numberWidth_ - others);
    waypointList_->setColumnWidth(model.columnOf(WaypointListModel::Column::comment), comment + listExtra);
}

void MainDialog::place(QWidget* widget, Anchor anchor) {
    placed_.push_back({widget, anchor, QRect()});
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
    command(TextId::aboutMenu, {QKeySequence(Qt::Key_F1)}, &MainDialog::showAbout)->setObjectName("aboutAction");
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    QAction* undo = document_->undoStack().createUndoAction(this, uiText(TextId::undoPrefix));
    undo->setObjectName(QStringLiteral("undoAction"));
    addCommand(undo, {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    QAction* redo = document_->undoStack().createRedoAction(this, uiText(TextId::redoPrefix));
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
    command(TextId::appendFileMenu, {}, &MainDialog::appendFileCommand)->setObjectName("appendFileAction");
    splitAction_ = command(TextId::splitHere, {}, &MainDialog::splitHere);
    splitAction_->setObjectName("splitHereAction");
    command(TextId::elevationFolderMenu, {}, &MainDialog::chooseElevationFolder)->setObjectName("elevationFolderAction");
    fillHeightsAction_ = command(TextId::fillHeights, {}, &MainDialog::fillHeightsCommand);
    fillHeightsAction_->setObjectName("fillHeightsAction");
    sendAction_ = command(TextId::sendToDeviceMenu, {QKeySequence(Qt::CTRL | Qt::Key_D)}, &MainDialog::sendToDevice);
    sendAction_->setObjectName("sendToDeviceAction");
    command(TextId::mapMenu, {}, &MainDialog::showMapDialog)->setObjectName("mapAction");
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

void MainDialog::followDocument(RouteDocument::Change what, int32_t select) {
    countNote_.clear();
    if (what != RouteDocument::Change::renamed) {
        if (what == RouteDocument::Change::replaced) picture_->fitToRoute();
        QItemSelectionModel* selection = waypointList_->selectionModel();
        selection->clearSelection();
        if (select >= 0 && select < document_->model().rowCount()) {
            const QModelIndex row = document_->model().index(select, 0);
            selection->setCurrentIndex(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            waypointList_->scrollTo(row);
        }
        picture_->routeChanged();
    }
    // The edit shows the typing already (its cursor stays); an undo or a load replaces it.
    if (routeNameEdit_->text() != document_->routeName()) routeNameEdit_->setText(document_->routeName());
    updateControls();
}

void MainDialog::updateControls() {
    const Itinerary& route = document_->itinerary();
    const int32_t n = route.count();
    const int32_t row = selectedRow();
    upButton_->setEnabled(row > 0);
    downButton_->setEnabled(row >= 0 && row < route.lastIndex());
    removeButton_->setEnabled(row >= 0);
    invertButton_->setEnabled(n > 1);
    exportButton_->setEnabled(document_->hasRoute() && n > 0);
    sendAction_->setEnabled(document_->hasRoute() && n > 0);
    splitAction_->setEnabled(splitsAPart(route, row));
    fillHeightsAction_->setEnabled(!elevationFolder_.isEmpty() && n > 0);
    QString count = document_->hasRoute() ? QString::fromStdString(textWith(TextId::waypointCount, n)) : QString();
    if (!countNote_.isEmpty()) count = count.isEmpty() ? countNote_ : count + QStringLiteral("    ") + countNote_;
    countLine_->setText(count);
    const std::string& path = document_->currentPath();
    const QString fileLine = path.empty() ? QString() : QString::fromStdString(textWith(TextId::fileLine, path));
    if (fileLine != fileLineText_) setFileLine(fileLine);
    picture_->setSelectedRow(row);
}

void MainDialog::push(QUndoCommand* command) {
    BusyFrame busy(*this);
    document_->push(command);
}

void MainDialog::showDispatchMessage(TextId messageId, bool isWarning, const std::string& reason) {
    // The box is answered with the normal cursor, even in the middle of a command.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    seams_.showMessage(isWarning ? QMessageBox::Warning : QMessageBox::Critical, uiText(messageId),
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
    const DispatchResult loaded = document_->load(path);
    if (loaded.messageId != TextId::none) showDispatchMessage(loaded.messageId, loaded.isWarning, loaded.reason);
    if (loaded.result == 0) openFolder_ = QFileInfo(fromPath(path)).absolutePath();
    return loaded.result;
}

int32_t MainDialog::exportFile(const std::string& path, size_t row) {
    DispatchResult exported;
    {
        BusyFrame busy(*this);
        exported = document_->exportTo(path, row, exportPanel_->writerOption(row));
    }
    if (exported.messageId != TextId::none) showDispatchMessage(exported.messageId, exported.isWarning, exported.reason);
    // A success that lost nothing says nothing; one that lost something says what, as the
    // command line does.
    const QStringList losses = lossLines(path, exported, row);
    if (exported.result == 0 && !losses.isEmpty()) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        seams_.showMessage(QMessageBox::Warning, losses.join(QLatin1Char('\n')), QString());
        QApplication::restoreOverrideCursor();
    }
    return exported.result;
}

void MainDialog::openCommand() {
    const QString chosen = seams_.chooseFileToOpen(qtFilter(openFilter()), openFolder_);
    if (chosen.isEmpty()) return;
    loadFile(toPath(chosen));
}

bool MainDialog::exportCommand() {
    const int32_t row = exportPanel_->selectedFormatRow();
    if (row < 0) return false;
    const std::string name = document_->nameRouteForExport();
    const QString chosen = seams_.chooseFileToSave(qtFilter(exportFilter(size_t(row))),
                                                   QString::fromLatin1(formatTable()[size_t(row)].extension),
                                                   fromProgramText(name));
    return !chosen.isEmpty() && exportFile(toPath(chosen), size_t(row)) == 0;
}

void MainDialog::moveUp() {
    const int32_t row = selectedRow();
    if (row <= 0) return;
    push(makeMoveCommand(document_->editTarget(), row, row - 1, uiText(TextId::up)));
}

void MainDialog::moveDown() {
    const int32_t row = selectedRow();
    if (row < 0 || row >= document_->itinerary().lastIndex()) return;
    push(makeMoveCommand(document_->editTarget(), row, row + 2, uiText(TextId::down)));
}

void MainDialog::moveWaypoint(int32_t from, int32_t to) {
    const int32_t n = document_->itinerary().count();
    if (from < 0 || from >= n || to < 0 || to > n || to == from || to == from + 1) return;
    push(makeMoveCommand(document_->editTarget(), from, to, uiText(TextId::move)));
}

void MainDialog::insertWaypoint() {
    Waypoint waypoint;
    {
        BusyFrame busy(*this);
        if (!seams_.editWaypoint(waypoint, true)) return;
    }
    const int32_t row = selectedRow();
    push(makeInsertCommand(document_->editTarget(), row >= 0 ? row : document_->itinerary().count(),
                           std::move(waypoint), uiText(TextId::insert)));
}

void MainDialog::insertWaypointOnMap(int32_t row, double longitude, double latitude) {
    if (row < 0 || row > document_->itinerary().count()) return;
    Waypoint waypoint;
    waypoint.longitude = float(longitude);
    waypoint.latitude = float(latitude);
    // As the Insert button's dialog leaves it with nothing typed: an empty comment.
    setWaypointComment(waypoint, "", 0);
    push(makeInsertCommand(document_->editTarget(), row, std::move(waypoint), uiText(TextId::insertWaypointOnMap)));
}

void MainDialog::moveWaypointOnMap(int32_t row, double longitude, double latitude) {
    if (!document_->itinerary().waypointAt(row)) return;
    const Waypoint before = document_->itinerary().waypointCopyAt(row);
    Waypoint moved = before;
    moved.longitude = float(longitude);
    moved.latitude = float(latitude);
    push(makeModifyCommand(document_->editTarget(), row, before, std::move(moved), uiText(TextId::moveWaypointOnMap)));
}

void MainDialog::removeWaypoint() {
    const int32_t row = selectedRow();
    if (row < 0) return;
    push(makeRemoveCommand(document_->editTarget(), row, uiText(TextId::remove)));
}

void MainDialog::invertRoute() {
    if (document_->itinerary().count() < 2) return;
    push(makeInvertCommand(document_->editTarget()));
}

void MainDialog::modifyWaypoint(int32_t row) {
    if (selectedRow() < 0) return;
    if (!document_->itinerary().waypointAt(row)) return;
    const Waypoint before = document_->itinerary().waypointCopyAt(row);
    Waypoint edited = before;
    {
        BusyFrame busy(*this);
        if (!seams_.editWaypoint(edited, false)) return;
    }
    // No tidy: a waypoint moved to (0, 0) stays until the next command that tidies.
    push(makeModifyCommand(document_->editTarget(), row, before, std::move(edited), uiText(TextId::modify)));
}

void MainDialog::simplifyRoute() {
    const Itinerary& route = document_->itinerary();
    if (route.count() < 3) return;
    std::optional<SimplifyOutcome> outcome = seams_.chooseSimplification(route);
    if (!outcome || outcome->kept.size() >= size_t(route.count())) return;
    push(makeSimplifyCommand(document_->editTarget(), std::move(*outcome)));
}

void MainDialog::chooseElevationFolder() {
    const QString chosen = seams_.chooseFolder(elevationFolder_);
    if (chosen.isEmpty()) return;
    elevationFolder_ = chosen;
    QSettings settings = windowSettings();
    settings.setValue(QStringLiteral("elevationFolder"), elevationFolder_);
    updateControls();
}

void MainDialog::fillHeightsCommand() {
    if (elevationFolder_.isEmpty() || document_->itinerary().count() == 0) return;
    ElevationTiles tiles;
    std::vector<TileProblem> problems;
    std::string listingError;
    bool listed = false;
    HeightFill fill;
    std::optional<HeightsRecord> before;
    {
        BusyFrame busy(*this);
        listed = tiles.open(toPath(elevationFolder_), problems, listingError);
        if (listed && tiles.tileCount() > 0) {
            before = document_->model().heights();
            fill = document_->model().fillHeights(tiles);
        }
    }
    // The heights are in the route already: the command keeps both sides for undo and redo.
    if (before && fill.filled > 0) push(makeHeightsCommand(document_->editTarget(), std::move(*before), document_->model().heights()));
    QStringList skipped;
    for (const TileProblem& problem : problems) skipped << fromProgramText(tileProblemLine(problem));
    const QString detail = skipped.join(QLatin1Char('\n'));
    const QString folder = QDir::toNativeSeparators(elevationFolder_);
    if (!listed)
        seams_.showMessage(QMessageBox::Warning,
                           folder + QStringLiteral(": ") + fromProgramText(textWith(TextId::elevationFolderNotListed, listingError)),
                           detail);
    else if (tiles.tileCount() == 0)
        seams_.showMessage(QMessageBox::Warning, folder + QStringLiteral(": ") + uiText(TextId::noElevationTiles), detail);
    else
        seams_.showMessage(QMessageBox::Information,
                           uiTextWith(TextId::heightsFilledCount, localNumber(double(fill.filled), 0)) + QLatin1Char('\n') +
                               uiTextWith(TextId::heightsOutsideCount, localNumber(double(fill.outside), 0)),
                           detail);
}

void MainDialog::appendFileCommand() {
    const QString chosen = seams_.chooseFileToOpen(qtFilter(openFilter()), openFolder_);
    if (chosen.isEmpty()) return;
    appendFile(toPath(chosen));
}

int32_t MainDialog::appendFile(const std::string& path) {
    Itinerary route;
    DispatchResult loaded;
    {
        BusyFrame busy(*this);
        loaded = mirovan::loadFile(path, route);
    }
    if (loaded.messageId != TextId::none) showDispatchMessage(loaded.messageId, loaded.isWarning, loaded.reason);
    if (loaded.result != 0 || route.count() == 0) return loaded.result;
    openFolder_ = QFileInfo(fromPath(path)).absolutePath();
    push(makeAppendCommand(document_->editTarget(), std::move(route)));
    return loaded.result;
}

void MainDialog::splitHere() {
    const int32_t row = selectedRow();
    if (!splitsAPart(document_->itinerary(), row)) return;
    push(makeSplitCommand(document_->editTarget(), row));
}

void MainDialog::sendToDevice() {
    if (!document_->hasRoute() || document_->itinerary().count() == 0) return;
    std::optional<Device> device = seams_.chooseDevice(DeviceSearch{seams_.deviceRoots, seams_.mountTable});
    if (device) sendRouteTo(*device);
}

void MainDialog::sendRouteTo(const Device& device) {
    const std::string name = document_->nameRouteForExport();
    DeviceSending sending;
    {
        BusyFrame busy(*this);
        sendRouteToDevice(device, document_->itinerary(), document_->currentPath(), toPath(fromProgramText(name)), {}, sending);
    }
    if (!sending.problem.empty()) {
        seams_.showMessage(QMessageBox::Warning, QString::fromStdString(device.name + languageColon() + sending.problem), QString());
        return;
    }
    if (sending.fitFailed) {
        seams_.showMessage(QMessageBox::Critical, uiText(TextId::simplifyFailed), QString());
        return;
    }
    if (sending.written.result != 0) {
        showDispatchMessage(sending.written.messageId, sending.written.isWarning, sending.written.reason);
        return;
    }
    QStringList said;
    for (const std::string& sentence : sending.sentences) said << QString::fromStdString(sentence);
    if (!sending.paths.empty()) said << lossLines(sending.paths.front(), sending.written, sending.plan.row);
    if (!sending.fitted) {
        seams_.showMessage(QMessageBox::Information, said.join(QLatin1Char('\n')), QString());
        return;
    }
    // A route longer than the device's budget was written fitted to it; the list stays as it is
    // unless the user keeps the fitted route, as one edit to undo.
    if (sending.fitted->namedWaypointsDropped) said << uiText(TextId::simplifyNamedDropped);
    said << QString() << uiTextWith(TextId::keepFittedRoute, QString::number(sending.plan.waypointBudget));
    if (seams_.keepFittedRoute(said.join(QLatin1Char('\n'))))
        push(makeSimplifyCommand(document_->editTarget(), std::move(*sending.fitted)));
}

void MainDialog::onRouteNameEdited(const QString& edited) {
    const QString before = document_->routeName();
    const LimitedName limited = limitRouteName(before, edited, routeNameEdit_->cursorPosition());
    if (limited.text != edited) {
        routeNameEdit_->setText(limited.text);
        routeNameEdit_->setCursorPosition(int(limited.cursor));
    }
    document_->rename(limited.text);
}

void MainDialog::showAbout() {
    AboutDialog about(this, seams_.openUrl);
    about.exec();
}

void MainDialog::setPictureShown(bool shown) {
    if (pictureAction_->isChecked() != shown) {
        pictureAction_->setChecked(shown);  // comes back here through toggled
        return;
    }
    picture_->setVisible(shown);
    // The window stays within the screen's room: where it cannot grow by the picture's width,
    // the picture takes less, and the list and the picture share what there is.
    const QRect room = seams_.availableArea();
    const int frameExtra = isVisible() ? frameGeometry().width() - width() : 0;
    const int widest = room.isEmpty() ? std::numeric_limits<int>::max() : room.width() - frameExtra;
    const int leastPicture = picture_->minimumWidth() + waypointList_->x();
    const int pictureRoom = shown ? std::max(leastPicture, std::min(pictureWidth_, widest - smallest_.width())) : 0;
    const QSize least = smallest_ + QSize(pictureRoom, 0);
    const int before = width();
    setMinimumSize(least);
    // Showing the picture widens the window by the picture's room; hiding it gives it back.
    if (isVisible() && !isMaximized() && !isFullScreen()) {
        const int wanted = shown ? before + pictureWidth_ : before - grownForPicture_;
        resize(std::clamp(wanted, least.width(), std::max(least.width(), widest)), height());
        grownForPicture_ = shown ? width() - before : 0;
        pictureSharesWidth_ = shown && grownForPicture_ < pictureWidth_;
        if (!room.isEmpty()) {
            QRect frame = frameGeometry();
            if (frame.right() > room.right()) frame.moveRight(room.right());
            if (frame.left() < room.left()) frame.moveLeft(room.left());
            move(frame.topLeft());
        }
    } else if (!isVisible()) {
        resize(least.width(), std::max(least.height(), height()));
        grownForPicture_ = shown ? pictureRoom : 0;
        pictureSharesWidth_ = false;
    }
    layOut();
    if (shown) picture_->fitToRoute();
}

bool MainDialog::isPictureShown() const { return pictureAction_->isChecked(); }

void MainDialog::layOut() {
    const bool pictureShown = pictureAction_->isChecked();
    const int extraWidth = std::max(0, width() - smallest_.width());
    const int extraHeight = std::max(0, height() - smallest_.height());
    // Beside the picture the list keeps its least width, or half of the extra width when they
    // share it (the picture keeps at least its room).
    const int pictureRoom = minimumWidth() - smallest_.width();
    const int listExtra = !pictureShown          ? extraWidth
                          : pictureSharesWidth_ ? std::max(0, extraWidth - std::max(pictureRoom, extraWidth / 2))
                                                : 0;
    content_->setGeometry(0, 0, smallest_.width() + extraWidth, smallest_.height() + extraHeight);
    for (const Placed& item : placed_) {
        QRect at = item.at;
        switch (item.anchor) {
        case Anchor::fixed: break;
        case Anchor::right:
        case Anchor::column:
        case Anchor::columnWide: at.translate(extraWidth, 0); break;
        case Anchor::down: at.translate(0, extraHeight); break;
        case Anchor::columnWideDown: at.translate(extraWidth, extraHeight); break;
        case Anchor::wide: at.setWidth(at.width() + extraWidth); break;
        case Anchor::wideAsList: at.setWidth(at.width() + listExtra); break;
        case Anchor::list: at.setSize(at.size() + QSize(listExtra, extraHeight)); break;
        }
        item.widget->setGeometry(at);
    }
    exportPanel_->setExtraWidth(extraWidth);
    sizeColumns(listExtra);
    const QRect list = waypointList_->geometry();
    const int gap = list.x();
    picture_->setGeometry(list.right() + 1 + gap / 2, list.y(), std::max(0, extraWidth - listExtra - gap), list.height());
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
            if (!message.isEmpty()) seams_.showMessage(pendingIcon_, message, detail);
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
    loadFile(toPath(files.first()));
    if (files.size() > 1) {
        countNote_ = QString::fromStdString(textWith(TextId::othersIgnored, files.size() - 1));
        updateControls();
    }
}

void MainDialog::showMapDialog() {
    map::TileLayer& tiles = picture_->tileLayer();
    const std::optional<map::TileSettings> chosen = seams_.chooseTileSettings(tiles.settings(), [&tiles] { tiles.clearCache(); });
    if (!chosen) return;
    QSettings settings = windowSettings();
    map::storeTileSettings(settings, *chosen);
    picture_->setMapSettings(*chosen);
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
    if (document_->hasUnexportedEdits()) {
        const QMessageBox::StandardButton answer = seams_.askAboutUnexportedEdits();
        if (answer == QMessageBox::Cancel) return;
        if (answer == QMessageBox::Save && !exportCommand()) return;
    }
    closing_ = true;
    if (isVisible()) storeWindowSettings();
    // The list lets go of its rows at once: a view that outlives its rows one by one is what
    // makes a large route slow to close.
    document_->clear();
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
