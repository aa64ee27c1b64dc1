// The pan that the picture benchmarks time: the route picture moved by one pixel back and
// forth, once per iteration, and painted into `image`, so that each time the background is
// composed again under the route.
#pragma once

#include <benchmark/benchmark.h>

#include <QImage>

#include "ui/map/map_view.h"
#include "ui/route_picture.h"

namespace mirovan::bench {

inline void panByOnePixel(benchmark::State& state, RoutePicture& picture, QImage& image, const map::MapView& view) {
    int step = 0;
    for (auto _ : state) {
        const double shift = (++step % 2) / view.scale;
        picture.setView({view.centreX + shift, view.centreY}, view.scale);
        picture.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace mirovan::bench
