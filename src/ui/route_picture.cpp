// stand-in: replaced by the picture helper's route picture at merge.
#include "ui/route_picture.h"

namespace mirovan {

RoutePicture::RoutePicture(QWidget* parent) : QWidget(parent) {}

void RoutePicture::setItinerary(const Itinerary* itinerary) {
    itinerary_ = itinerary;
    update();
}

void RoutePicture::routeChanged() { update(); }

void RoutePicture::fitToRoute() { update(); }

void RoutePicture::setSelectedRow(int row) { selectedRow_ = row; }

}  // namespace mirovan
