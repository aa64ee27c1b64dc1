#include "ui/route_document.h"

#include <QUndoStack>
#include <string_view>

#include "core/file_names.h"
#include "ui/ui_support.h"
#include "ui/waypoint_list_model.h"

namespace mirovan {

RouteDocument::RouteDocument(QObject* parent)
    : QObject(parent), model_(new WaypointListModel(itinerary_, this)), undoStack_(new QUndoStack(this)),
      editTarget_{*model_, [this](int32_t row) {
                      hasRoute_ = true;
                      announce(Change::edited, row);
                  }} {}

RouteDocument::~RouteDocument() = default;

bool RouteDocument::hasUnexportedEdits() const { return !undoStack_->isClean(); }

void RouteDocument::announce(Change what, int32_t select) { emit changed(what, select); }

void RouteDocument::empty() {
    undoStack_->clear();
    itinerary_.clear();
    currentPath_.clear();
    routeName_.clear();
    hasRoute_ = false;
    model_->reload();
}

DispatchResult RouteDocument::load(const std::string& path) {
    // The list lets go of the former rows before the reader fills the itinerary again.
    empty();
    const DispatchResult loaded = mirovan::loadFile(path, itinerary_);
    if (loaded.result == 0) {
        currentPath_ = path;
        hasRoute_ = true;
        uint32_t nameLength = 0;
        const char* name = itinerary_.getName(&nameLength);
        if (name) routeName_ = fromProgramText(std::string_view(name, nameLength));
    } else {
        itinerary_.clear();
    }
    model_->reload();
    undoStack_->setClean();
    announce(Change::replaced, -1);
    return loaded;
}

DispatchResult RouteDocument::exportTo(const std::string& path, size_t row, int32_t option) {
    const DispatchResult exported = mirovan::exportFile(path, itinerary_, row, option);
    if (exported.result == 0) undoStack_->setClean();
    return exported;
}

std::string RouteDocument::nameRouteForExport() {
    std::string name = toProgramText(routeName_);
    if (name.empty()) name = routeNameFromPath(currentPath_);
    itinerary_.setName(name);
    return name;
}

void RouteDocument::clear() {
    empty();
    announce(Change::replaced, -1);
}

void RouteDocument::push(QUndoCommand* command) { undoStack_->push(command); }

void RouteDocument::showName(const QString& name) {
    routeName_ = name;
    announce(Change::renamed, -1);
}

void RouteDocument::rename(const QString& name) {
    if (name == routeName_) return;
    const QString before = routeName_;
    routeName_ = name;
    // The command's first run finds the name already taken.
    undoStack_->push(makeRouteNameCommand([this](const QString& shown) { showName(shown); }, before, name));
    announce(Change::renamed, -1);
}

void RouteDocument::replace(Itinerary&& route, int32_t select) {
    itinerary_ = std::move(route);
    model_->reload();
    hasRoute_ = true;
    announce(Change::replaced, select);
}

}  // namespace mirovan
