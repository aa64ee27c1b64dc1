#include "dialog_fixture.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSettings>
#include <QUndoStack>
#include <QTreeView>
#include <cstring>
#include <utility>

#include "core/code_page.h"
#include "ui/waypoint_dialog.h"

namespace mirovan::uitest {
namespace {

QString next(std::deque<QString>& answers) {
    if (answers.empty()) return QString();
    QString answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace

DialogFixture::DialogFixture(Language language, std::vector<std::string> deviceRoots, QRect availableArea) {
    setLanguage(language);
    // Each window starts as at the first start: no kept size, place, picture or folder.
    QSettings(QSettings::UserScope, QStringLiteral("mirovan"), QStringLiteral("window")).clear();
    DesktopSeams seams;
    seams.showMessage = [this](QMessageBox::Icon icon, const QString& text, const QString& detail) {
        messages.push_back({icon, text, detail});
    };
    seams.askAboutUnexportedEdits = [this] {
        ++closeQuestions;
        if (closeAnswers.empty()) return QMessageBox::Cancel;
        const QMessageBox::StandardButton answer = closeAnswers.front();
        closeAnswers.pop_front();
        return answer;
    };
    seams.chooseSimplification = [this](const Itinerary&) {
        if (simplifications.empty()) return std::optional<SimplifyOutcome>();
        std::optional<SimplifyOutcome> choice = simplifications.front();
        simplifications.pop_front();
        return choice;
    };
    seams.openUrl = [this](const QUrl& address) { openedAddresses.push_back(address); };
    seams.deviceRoots = std::move(deviceRoots);
    seams.chooseDevice = [this](const DeviceSearch& search) {
        const std::vector<Device> found = search.find();
        std::vector<std::string>& names = devicesOffered.emplace_back();
        for (const Device& device : found) names.push_back(device.name);
        std::optional<Device> choice;
        if (deviceChoices.empty()) return choice;
        for (const Device& device : found)
            if (device.root == deviceChoices.front()) choice = device;
        deviceChoices.pop_front();
        return choice;
    };
    seams.keepFittedRoute = [this](const QString& question) {
        keepQuestions.push_back(question);
        if (keepAnswers.empty()) return false;
        const bool keep = keepAnswers.front();
        keepAnswers.pop_front();
        return keep;
    };
    seams.chooseFileToOpen = [this](const QString& filter, const QString& folder) {
        openFilters.push_back(filter);
        openFolders.push_back(folder);
        return next(openAnswers);
    };
    seams.chooseFolder = [this](const QString& current) {
        foldersOffered.push_back(current);
        return next(folderAnswers);
    };
    seams.chooseFileToSave = [this](const QString& filter, const QString& suffix, const QString& name) {
        saveFilters.push_back(filter);
        saveSuffixes.push_back(suffix);
        saveNames.push_back(name);
        return next(saveAnswers);
    };
    seams.chooseTemplate = [this](const QString&) { return next(templateAnswers); };
    seams.editWaypoint = [this](Waypoint& waypoint, bool isNew) {
        editsWereNew.push_back(isNew);
        enabledDuringEdit.push_back(control<QPushButton>(*window_, "openButton")->isEnabled());
        const QCursor* cursor = QApplication::overrideCursor();
        cursorDuringEdit.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
        if (typeIntoWaypointDialog) {
            WaypointDialog dialog(isNew ? nullptr : &waypoint, window_.get());
            typeIntoWaypointDialog(dialog);
            dialog.accept();  // OK
            if (dialog.result() != QDialog::Accepted) return false;
            if (isNew) waypoint = std::move(dialog.accepted());
            return true;
        }
        if (edits.empty() || !edits.front().ok) {
            if (!edits.empty()) edits.pop_front();
            return false;
        }
        const PlannedEdit edit = edits.front();
        edits.pop_front();
        waypoint.longitude = edit.longitude;
        waypoint.latitude = edit.latitude;
        setWaypointComment(waypoint, edit.comment, std::strlen(edit.comment));
        return true;
    };
    seams.availableArea = [availableArea] { return availableArea; };
    window_ = std::make_unique<MainDialog>(std::move(seams));
}

DialogFixture::~DialogFixture() {
    // Edits made by a test are not asked about when the window goes.
    window_->document().undoStack().setClean();
}

void DialogFixture::setRoute(std::initializer_list<Point> points, int32_t select,
                             const std::function<void(Itinerary&)>& adjust) {
    Itinerary route;
    for (const Point& point : points) {
        const int32_t at = route.append();
        route.setLongitude(at, point.longitude);
        route.setLatitude(at, point.latitude);
        if (point.comment) route.setCommentText(at, point.comment);
    }
    route.normalise(false);
    if (adjust) adjust(route);
    window_->document().replace(std::move(route), select);
}

std::vector<std::string> DialogFixture::comments() const {
    std::vector<std::string> result;
    const Itinerary& route = window_->document().itinerary();
    for (int32_t i = 0; i < route.count(); ++i) {
        const char* comment = route.commentAt(i);
        result.push_back(comment ? comment : "-");
    }
    return result;
}

std::vector<int32_t> DialogFixture::kinds() const {
    std::vector<int32_t> result;
    for (int32_t i = 0; i < window_->document().itinerary().count(); ++i) result.push_back(window_->document().itinerary().kindAt(i));
    return result;
}

QString DialogFixture::cell(int row, int column) const {
    const QAbstractItemModel* model = control<QTreeView>(*window_, "waypointList")->model();
    return model->data(model->index(row, column)).toString();
}

int DialogFixture::listRows() const { return control<QTreeView>(*window_, "waypointList")->model()->rowCount(); }

void DialogFixture::selectRow(int row) {
    QTreeView* list = control<QTreeView>(*window_, "waypointList");
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace mirovan::uitest
