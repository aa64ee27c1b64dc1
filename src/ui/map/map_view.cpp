#include "ui/map/map_view.h"

#include <algorithm>
#include <cmath>

#include "ui/map/web_mercator.h"

namespace mirovan::map {

long long TileRange::tileCount() const {
    if (right < left || bottom < top) return 0;
    return (static_cast<long long>(right) - left + 1) * (static_cast<long long>(bottom) - top + 1);
}

LonLat MapView::positionAt(QPointF pixel) const {
    const QPointF world = toWorld(pixel);
    // An unwrapped point beyond 180 E comes back west.
    const double longitude = std::remainder(longitudeOfWebMercatorX(world.x()), 360.0);
    return {std::clamp(longitude, -180.0, 180.0), latitudeOfWebMercatorY(world.y())};
}

TileRange MapView::tileRange(int zoom) const {
    const double count = std::exp2(double(zoom));
    const QPointF topLeft = toWorld({0, 0});
    const QPointF bottomRight = toWorld({width, height});
    // Held within an int's range however far the view lies; such a view shows too many tiles.
    constexpr double far = 1e9;
    auto cell = [far](double v) { return int(std::clamp(v, -far, far)); };
    return {zoom, cell(std::floor(topLeft.x() * count)), cell(std::ceil(bottomRight.x() * count) - 1),
            std::max(0, cell(std::floor(topLeft.y() * count))), std::min(int(count) - 1, cell(std::ceil(bottomRight.y() * count) - 1))};
}

double MapView::zoom() const { return zoomOfScale(scale); }
double MapView::leftUnits() const { return (centreX - width / 2 / scale) * worldUnits; }
double MapView::rightUnits() const { return (centreX + width / 2 / scale) * worldUnits; }
double MapView::topUnits() const { return (centreY - height / 2 / scale) * worldUnits; }
double MapView::bottomUnits() const { return (centreY + height / 2 / scale) * worldUnits; }

bool viewIsDrawable(const MapView& view) {
    constexpr double farUnits = 1e15;  // about 6e7 worlds, well inside a long long's range
    const double left = view.leftUnits(), right = view.rightUnits();
    const double top = view.topUnits(), bottom = view.bottomUnits();
    return std::abs(left) < farUnits && std::abs(right) < farUnits && std::abs(top) < farUnits &&
           std::abs(bottom) < farUnits && right - left < 1e4 * double(worldUnits) && view.scale > 0 && std::isfinite(view.scale);
}

}  // namespace mirovan::map
