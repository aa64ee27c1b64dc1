#include "ui/map/basemap.h"

#include <QResource>
#include <QString>
#include <algorithm>
#include <cmath>
#include <new>

#include "ui/map/web_mercator.h"

// The resource lives in a static library: naming its initialiser pulls it into the program.
static void registerBaseMap() { Q_INIT_RESOURCE(basemap); }

namespace mirovan::map {
namespace {

constexpr size_t headerSize = 12;
constexpr uint8_t layerKindCount = 6;

// Reads the resource's bytes; every read checks what is left, so arbitrary bytes end in a
// status rather than a read past the end.
struct Reader {
    const unsigned char* at;
    const unsigned char* end;
    bool failed = false;

    uint8_t byte() {
        if (at >= end) {
            failed = true;
            return 0;
        }
        return *at++;
    }
    uint32_t little(int bytes) {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= uint32_t(byte()) << (8 * i);
        return value;
    }
    // Unsigned LEB128 of at most 35 bits' worth; larger values fail.
    uint64_t varint() {
        uint64_t value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const uint8_t b = byte();
            value |= uint64_t(b & 0x7f) << shift;
            if ((b & 0x80) == 0) return value;
        }
        failed = true;
        return 0;
    }
    int64_t svarint() {
        const uint64_t v = varint();
        return (v & 1) ? -int64_t(v >> 1) - 1 : int64_t(v >> 1);
    }
    size_t left() const { return size_t(end - at); }
};

constexpr int64_t world = int64_t(1) << 24;

bool insideWorld(int64_t value) { return value >= 0 && value <= world; }

DecodeStatus decodePieces(Reader& reader, Layer& layer) {
    const uint64_t pieceCount = reader.varint();
    // Every piece takes at least five bytes: a count past that is a lie, not a reservation.
    if (reader.failed || pieceCount > reader.left() / 5) return DecodeStatus::truncated;
    layer.pieces.reserve(size_t(pieceCount));
    layer.ringStarts.push_back(0);
    const size_t limit = layer.isFill() ? fillPieceLimit : lineRunLimit;
    for (uint64_t p = 0; p < pieceCount; ++p) {
        const int64_t minX = int64_t(reader.varint()), minY = int64_t(reader.varint());
        const int64_t maxX = minX + int64_t(reader.varint()), maxY = minY + int64_t(reader.varint());
        const uint64_t rings = reader.varint();
        if (reader.failed) return DecodeStatus::truncated;
        if (!insideWorld(maxX) || !insideWorld(maxY) || rings == 0 || rings > limit) return DecodeStatus::badValue;
        if (!layer.isFill() && rings != 1) return DecodeStatus::badValue;
        Piece piece{{int32_t(minX), int32_t(minY), int32_t(maxX), int32_t(maxY)}, uint32_t(layer.ringStarts.size() - 1),
                    uint32_t(rings)};
        int64_t x = minX, y = minY;
        size_t vertices = 0;
        for (uint64_t r = 0; r < rings; ++r) {
            const uint64_t count = reader.varint();
            vertices += size_t(count);
            if (reader.failed) return DecodeStatus::truncated;
            if (count < (layer.isFill() ? 3u : 2u) || vertices > limit || count > reader.left() / 2)
                return DecodeStatus::badValue;
            for (uint64_t v = 0; v < count; ++v) {
                x += reader.svarint();
                y += reader.svarint();
                if (reader.failed) return DecodeStatus::truncated;
                if (x < minX || x > maxX || y < minY || y > maxY) return DecodeStatus::badValue;
                layer.vertices.push_back({int32_t(x), int32_t(y)});
            }
            layer.ringStarts.push_back(uint32_t(layer.vertices.size()));
        }
        layer.pieces.push_back(piece);
    }
    return DecodeStatus::ok;
}

DecodeStatus decodePlaces(Reader& reader, Layer& layer) {
    const uint64_t count = reader.varint();
    if (reader.failed || count > reader.left() / 4) return DecodeStatus::truncated;
    layer.places.reserve(size_t(count));
    int64_t x = 0, y = 0;
    for (uint64_t i = 0; i < count; ++i) {
        x += reader.svarint();
        y += reader.svarint();
        const uint8_t tenths = reader.byte();
        const uint64_t length = reader.varint();
        if (reader.failed || length > reader.left()) return DecodeStatus::truncated;
        if (!insideWorld(x) || !insideWorld(y)) return DecodeStatus::badValue;
        Place place{{int32_t(x), int32_t(y)}, float(tenths) / 10.0f, std::string(reinterpret_cast<const char*>(reader.at), size_t(length))};
        reader.at += length;
        layer.places.push_back(std::move(place));
    }
    return DecodeStatus::ok;
}

DecodeStatus decodeLevels(Reader& reader, uint16_t levelCount, BaseMap& map) {
    for (uint16_t l = 0; l < levelCount; ++l) {
        Level level;
        level.firstZoom = reader.byte();
        const uint8_t layerCount = reader.byte();
        if (reader.failed) return DecodeStatus::truncated;
        if (!map.levels.empty() && level.firstZoom <= map.levels.back().firstZoom) return DecodeStatus::badValue;
        for (uint8_t i = 0; i < layerCount; ++i) {
            Layer layer;
            const uint8_t kind = reader.byte();
            layer.firstZoom = reader.byte();
            const uint32_t bodySize = reader.little(4);
            if (reader.failed || bodySize > reader.left()) return DecodeStatus::truncated;
            if (kind >= layerKindCount) return DecodeStatus::badValue;
            layer.kind = LayerKind(kind);
            Reader body{reader.at, reader.at + bodySize};
            const DecodeStatus status =
                layer.kind == LayerKind::places ? decodePlaces(body, layer) : decodePieces(body, layer);
            if (status != DecodeStatus::ok) return status;
            if (body.at != body.end) return DecodeStatus::badValue;  // the body holds what it says, no more
            reader.at += bodySize;
            level.layers.push_back(std::move(layer));
        }
        map.levels.push_back(std::move(level));
    }
    return reader.at == reader.end ? DecodeStatus::ok : DecodeStatus::badValue;
}

}  // namespace

DecodeStatus decodeBaseMap(const unsigned char* bytes, size_t size, BaseMap& map) {
    map.levels.clear();
    if (!bytes || size < headerSize || bytes[0] != 'M' || bytes[1] != 'V' || bytes[2] != 'B' || bytes[3] != 'M')
        return DecodeStatus::badHeader;
    Reader reader{bytes + 4, bytes + size};
    const uint16_t version = uint16_t(reader.little(2));
    const uint16_t levelCount = uint16_t(reader.little(2));
    const uint32_t totalSize = reader.little(4);
    if (version != baseMapVersion) return DecodeStatus::badVersion;
    if (totalSize != size) return DecodeStatus::truncated;
    DecodeStatus status;
    try {
        status = decodeLevels(reader, levelCount, map);
    } catch (const std::bad_alloc&) {
        status = DecodeStatus::outOfMemory;
    }
    if (status != DecodeStatus::ok) map.levels.clear();
    return status;
}

const BaseMap& builtInBaseMap() {
    static const BaseMap decoded = [] {
        BaseMap map;
        registerBaseMap();
        // Stored uncompressed (rcc -no-compress): the bytes are read where the program holds them.
        const QResource resource(QStringLiteral(":/mirovan/map/basemap.bin"));
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
            decodeBaseMap(resource.data(), size_t(resource.size()), map);
        return map;
    }();
    return decoded;
}

int levelOfZoom(const BaseMap& map, double zoom) {
    int level = map.levels.empty() ? -1 : 0;
    for (size_t i = 1; i < map.levels.size(); ++i)
        if (zoom >= double(map.levels[i].firstZoom)) level = int(i);
    return level;
}

size_t visibleVertices(const BaseMap& map, int level, const MapView& view) {
    if (level < 0 || size_t(level) >= map.levels.size()) return 0;
    const double zoom = view.zoom();
    size_t count = 0;
    for (const Layer& layer : map.levels[size_t(level)].layers) {
        if (layer.kind == LayerKind::places || !layerShown(layer, zoom)) continue;
        forEachVisiblePiece(layer, view, [&](const Piece& piece, long long) {
            count += layer.ringStarts[piece.firstRing + piece.ringCount] - layer.ringStarts[piece.firstRing];
        });
    }
    return count;
}

int levelForView(const BaseMap& map, const MapView& view) {
    int level = levelOfZoom(map, view.zoom());
    while (level > 0 && visibleVertices(map, level, view) > visibleVertexCap) --level;
    return level;
}

}  // namespace mirovan::map
