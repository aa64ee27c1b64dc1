#include "ui/map/scale_layers.h"

#include <QColor>
#include <QString>
#include <algorithm>
#include <cmath>

#include "core/sphere.h"
#include "ui/ui_support.h"

namespace mirovan::map {
namespace {

// Faint over the map: a hint of the degrees, not a grid to read.
const QColor graticuleColour(0x80, 0x80, 0x80, 0x30);
const QColor textColour(0x20, 0x20, 0x20);

}  // namespace

double niceStepBelow(double value) {
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double factor : {5.0, 2.0, 1.0})
        if (factor * power <= value) return factor * power;
    return power;
}

void GraticuleLayer::paint(QPainter& painter, const MapView& view, double) {
    const QPointF topLeft = view.toWorld({0, 0});
    const QPointF bottomRight = view.toWorld({view.width, view.height});
    // Lines about a hundred pixels apart, never wider than 30 degrees.
    const double step = std::min(30.0, niceStepBelow(100.0 * 360.0 / view.scale));
    painter.save();
    painter.setPen(QPen(graticuleColour, 0));
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Counted by an integer: far out, where doubles no longer step by one, k + 1 == k.
    auto eachLine = [&](double first, double last, auto draw) {
        constexpr double lineLimit = 400;
        if (!(last - first < lineLimit) || std::abs(first) > 1e15) return;
        for (int i = 0; i <= int(last - first); ++i) draw((first + i) * step);
    };
    eachLine(std::ceil(longitudeOfWebMercatorX(topLeft.x()) / step), std::floor(longitudeOfWebMercatorX(bottomRight.x()) / step),
             [&](double longitude) {
                 const double x = view.toPixel({webMercatorX(longitude), 0}).x();
                 painter.drawLine(QPointF(x, 0), QPointF(x, view.height));
             });
    eachLine(std::ceil(latitudeOfWebMercatorY(bottomRight.y()) / step), std::floor(latitudeOfWebMercatorY(topLeft.y()) / step),
             [&](double latitude) {
                 const double y = view.toPixel({0, webMercatorY(latitude)}).y();
                 painter.drawLine(QPointF(0, y), QPointF(view.width, y));
             });
    painter.restore();
}

void ScaleBarLayer::paint(QPainter& painter, const MapView& view, double) {
    const double metresPerPixel = webMercatorGroundMetres(latitudeOfWebMercatorY(view.centreY)) / view.scale;
    if (!(metresPerPixel > 0)) return;
    const double metres = niceStepBelow(120.0 * metresPerPixel);
    const double length = metres / metresPerPixel;
    const QString label = metres >= 1000 ? localNumber(metres / 1000, 0) + QStringLiteral(" km")
                                         : localNumber(metres, 0) + QStringLiteral(" m");
    const QPointF start(10, view.height - 10);
    const QPointF end = start + QPointF(length, 0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(textColour, 2));
    painter.drawLine(start, end);
    painter.drawLine(start, start - QPointF(0, 5));
    painter.drawLine(end, end - QPointF(0, 5));
    painter.setPen(textColour);
    painter.drawText(start + QPointF(2, -7), label);
    painter.restore();
}

}  // namespace mirovan::map
