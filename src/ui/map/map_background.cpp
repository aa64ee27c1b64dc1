#include "ui/map/map_background.h"

#include <cmath>

#include "ui/map/tile_layer.h"

namespace mirovan::map {

MapBackground::MapBackground() : painter_(builtInBaseMap()) {}

const QImage& MapBackground::compose(const MapView& view, double devicePixelRatio,
                                     const std::function<void(QPainter&)>& overlay) {
    const Key key{view.centreX, view.centreY, view.scale, view.width, view.height, devicePixelRatio, tileGeneration_};
    if (valid_ && key == key_) return image_;
    const int pixelWidth = std::max(1, int(std::ceil(view.width * devicePixelRatio)));
    const int pixelHeight = std::max(1, int(std::ceil(view.height * devicePixelRatio)));
    if (image_.width() != pixelWidth || image_.height() != pixelHeight)
        image_ = QImage(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image_);
    painted_ = painter_.paint(painter, view);
    if (tiles_) tiles_->paint(painter, view, devicePixelRatio);
    if (overlay) overlay(painter);
    painter.end();
    key_ = key;
    valid_ = true;
    ++compositions_;
    return image_;
}

}  // namespace mirovan::map
