#include "ui/map/map_background.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace mirovan::map {

const QImage& MapBackground::compose(const MapView& view, double pixelRatio, std::span<MapLayer* const> layers) {
    const Key key{view, pixelRatio, generation_};
    if (valid_ && key == key_) return image_;
    const int pixelWidth = std::max(1, int(std::ceil(view.width * pixelRatio)));
    const int pixelHeight = std::max(1, int(std::ceil(view.height * pixelRatio)));
    if (image_.width() != pixelWidth || image_.height() != pixelHeight)
        image_ = QImage(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(pixelRatio);
    QPainter painter(&image_);
    for (MapLayer* layer : layers) layer->paint(painter, view, pixelRatio);
    painter.end();
    key_ = key;
    valid_ = true;
    ++compositions_;
    return image_;
}

}  // namespace mirovan::map
