// The offline base map: the decoded resource that resources/map/make_basemap.py writes (its
// format is described at the top of that generator), the choice of a level for a view, and
// the pieces a view shows. Nothing here paints; basemap_painter.h does.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/map/map_view.h"
#include "ui/map/web_mercator.h"

namespace mirovan::map {

enum class LayerKind : uint8_t { land = 0, lakes = 1, countryBorders = 2, stateBorders = 3, coastline = 4, places = 5 };
inline constexpr uint16_t baseMapVersion = 1;
// Limits the generator keeps; a decoded piece beyond them is refused.
inline constexpr size_t fillPieceLimit = 512;
inline constexpr size_t lineRunLimit = 128;
// More vertices than this in view: the next coarser level is drawn.
inline constexpr size_t visibleVertexCap = 30000;

struct Vertex {
    int32_t x;
    int32_t y;
};

// Inclusive, in base map units (2^24 a world width).
struct Box {
    int32_t minX;
    int32_t minY;
    int32_t maxX;
    int32_t maxY;
};

// A fill piece (even-odd rings) or a line run (one ring, open), over Layer's arrays.
struct Piece {
    Box box;
    uint32_t firstRing;
    uint32_t ringCount;
};

struct Place {
    Vertex at;
    float minZoom;
    std::string name;  // UTF-8
};

struct Layer {
    LayerKind kind = LayerKind::land;
    uint8_t firstZoom = 0;  // drawn from this zoom
    std::vector<Piece> pieces;
    std::vector<uint32_t> ringStarts;  // ring i holds vertices[ringStarts[i] .. ringStarts[i + 1])
    std::vector<Vertex> vertices;
    std::vector<Place> places;  // the places layer only, in the order they are labelled
    bool isFill() const { return kind == LayerKind::land || kind == LayerKind::lakes; }
};

struct Level {
    uint8_t firstZoom = 0;  // serves from this zoom up to the next level's
    std::vector<Layer> layers;
};

struct BaseMap {
    std::vector<Level> levels;  // coarse to fine
};

enum class DecodeStatus { ok, badHeader, badVersion, truncated, badValue, outOfMemory };

// Decodes a whole resource; on any fault `map` is left empty and the status says why.
DecodeStatus decodeBaseMap(const unsigned char* bytes, size_t size, BaseMap& map);

// The map compiled into the window program (the Qt resource :/mirovan/map/basemap.bin),
// decoded on first use; empty when it could not be decoded.
const BaseMap& builtInBaseMap();

// Calls visit(piece, copy) for every piece of `layer` whose box meets the view, once per
// copy of the world it shows in (copy: the world offset, ... -1, 0, 1 ...).
template <typename Visit>
void forEachVisiblePiece(const Layer& layer, const MapView& view, Visit&& visit);

// The level of `zoom` alone.
int levelOfZoom(const BaseMap& map, double zoom);
// The vertices of the fills and lines of `level` that the view shows at its zoom.
size_t visibleVertices(const BaseMap& map, int level, const MapView& view);
// The level drawn: the level of the view's zoom, then coarser while the view would hold
// more than visibleVertexCap vertices. -1 when the map is empty.
int levelForView(const BaseMap& map, const MapView& view);
// Whether a layer is drawn at `zoom`; one from zoom 0 shows at every zoom, the world smaller
// than a tile included.
inline bool layerShown(const Layer& layer, double zoom) { return layer.firstZoom == 0 || zoom >= double(layer.firstZoom); }

template <typename Visit>
void forEachVisiblePiece(const Layer& layer, const MapView& view, Visit&& visit) {
    constexpr double world = double(worldUnits);
    const double left = view.leftUnits(), right = view.rightUnits();
    const double top = view.topUnits(), bottom = view.bottomUnits();
    if (!viewIsDrawable(view)) return;
    const long long firstCopy = static_cast<long long>(std::floor(left / world));
    const long long lastCopy = static_cast<long long>(std::floor(right / world));
    for (const Piece& piece : layer.pieces) {
        if (piece.box.maxY < top || piece.box.minY > bottom) continue;
        for (long long copy = firstCopy - 1; copy <= lastCopy; ++copy) {
            const double offset = double(copy) * world;
            if (piece.box.minX + offset <= right && piece.box.maxX + offset >= left) visit(piece, copy);
        }
    }
}

}  // namespace mirovan::map
