// The tile servers offered in the Map dialog: providers whose terms allow a desktop
// application with the user's own account key. Each gives its template with a {key} place,
// the attribution its terms ask for (its own and OpenStreetMap's), its maximum zoom and the
// address of its terms. None is on until the user picks it and gives a key; no key is built
// in. OpenStreetMap's own servers are not offered: their policy forbids an application that
// builds them in (a user may still type any address).
#pragma once

#include <QString>
#include <span>

#include "ui/map/tile_settings.h"

namespace mirovan::map {

struct TileProvider {
    const char* id;    // kept in the settings
    const char* name;  // the provider's and the style's names, as the provider writes them
    const char* urlTemplate;
    const char* attribution;
    int maxZoom;
    int tileSize;
    const char* termsUrl;
};

std::span<const TileProvider> tileProviders();
// The provider of `id`, or null.
const TileProvider* tileProvider(const QString& id);
// `settings` with the provider's template, attribution, maximum zoom and tile size (the key,
// the cache and the map files kept).
TileSettings withProvider(TileSettings settings, const TileProvider& provider);

}  // namespace mirovan::map
