#include "ui/map/tile_providers.h"

#include <iterator>

namespace mirovan::map {
namespace {

// Checked against each provider's documentation: the address, the name of the key's query
// parameter, the retina suffix ({r}) and the zooms served.
constexpr TileProvider providers[] = {
    {"thunderforest-outdoors", "Thunderforest Outdoors", "https://tile.thunderforest.com/outdoors/{z}/{x}/{y}{r}.png?apikey={key}",
     "Maps © Thunderforest, Data © OpenStreetMap contributors", 22, 256, "https://www.thunderforest.com/terms/"},
    {"thunderforest-cycle", "Thunderforest OpenCycleMap", "https://tile.thunderforest.com/cycle/{z}/{x}/{y}{r}.png?apikey={key}",
     "Maps © Thunderforest, Data © OpenStreetMap contributors", 22, 256, "https://www.thunderforest.com/terms/"},
    {"maptiler-outdoor", "MapTiler Outdoor", "https://api.maptiler.com/maps/outdoor-v2/256/{z}/{x}/{y}{r}.png?key={key}",
     "© MapTiler © OpenStreetMap contributors", 20, 256, "https://www.maptiler.com/terms/"},
    {"stadia-outdoors", "Stadia Maps Outdoors", "https://tiles.stadiamaps.com/tiles/outdoors/{z}/{x}/{y}{r}.png?api_key={key}",
     "© Stadia Maps © OpenMapTiles © OpenStreetMap contributors", 20, 256, "https://stadiamaps.com/terms-of-service/"},
};

}  // namespace

std::span<const TileProvider> tileProviders() { return providers; }

const TileProvider* tileProvider(const QString& id) {
    for (const TileProvider& provider : providers)
        if (id == QLatin1String(provider.id)) return &provider;
    return nullptr;
}

TileSettings withProvider(TileSettings settings, const TileProvider& provider) {
    settings.provider = QString::fromLatin1(provider.id);
    settings.urlTemplate = QString::fromUtf8(provider.urlTemplate);
    settings.attribution = QString::fromUtf8(provider.attribution);
    settings.maxZoom = provider.maxZoom;
    settings.tileSize = provider.tileSize;
    return settings;
}

}  // namespace mirovan::map
