#include "formats/journey/journey_reader.h"

#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "core/file_frame.h"
#include "core/little_endian.h"
#include "core/texts.h"
#include "formats/journey/compound_file.h"

namespace mirovan {
namespace {

constexpr uint32_t versionProperty = 0x60002;
constexpr uint32_t typeInteger32 = 3;
// Header and trailer positions further apart than this: the trailer's is the real one.
constexpr int64_t trailerTolerance = 1000;
constexpr size_t trailerSize = 76;
constexpr size_t flatTrailerSize = 20;

// Little-endian fields of a byte range; every read is checked against its end.
struct Bytes {
    std::span<const uint8_t> data;

    bool has(size_t offset, size_t length) const { return offset <= data.size() && length <= data.size() - offset; }
    uint8_t u8(size_t offset) const { return data[offset]; }
    uint32_t u32(size_t offset) const { return u32le(data.data() + offset); }
    int32_t i32(size_t offset) const { return int32_t(u32(offset)); }
};

struct Stop {
    int32_t longitude;
    int32_t latitude;
    size_t nameOffset;
    size_t nameLength;
    size_t end;  // offset of the next record
};

// The stop record at `at` of a compound journey, or nothing when it runs past the stream.
std::optional<Stop> stopAt(const Bytes& stream, size_t at, bool longHeader) {
    const size_t lengthOffset = at + (longHeader ? 48 : 40);
    if (!stream.has(at, lengthOffset - at + 1)) return std::nullopt;
    const size_t nameLength = stream.u8(lengthOffset);
    const size_t nameOffset = lengthOffset + 1;
    const size_t nameEnd = nameOffset + nameLength;
    if (!stream.has(nameEnd, 4)) return std::nullopt;  // FF FE FF m
    const size_t trailer = nameEnd + 4 + 2 * size_t(stream.u8(nameEnd + 3));
    if (!stream.has(trailer, trailerSize)) return std::nullopt;

    const int32_t headerLongitude = stream.i32(at + 32);
    const int32_t headerLatitude = stream.i32(at + 36);
    const int32_t trailerLongitude = stream.i32(trailer + 36);
    const int32_t trailerLatitude = stream.i32(trailer + 40);
    // Differences wrap as 32-bit values; their magnitude is taken without overflow.
    auto farApart = [](int32_t a, int32_t b) {
        return std::abs(int64_t(int32_t(uint32_t(a) - uint32_t(b)))) > trailerTolerance;
    };
    const bool useTrailer =
        farApart(trailerLatitude, headerLatitude) || farApart(trailerLongitude, headerLongitude);
    return Stop{useTrailer ? trailerLongitude : headerLongitude, useTrailer ? trailerLatitude : headerLatitude,
                nameOffset, nameLength, trailer + trailerSize};
}

std::optional<Stop> flatStopAt(const Bytes& file, size_t at) {
    if (!file.has(at, 41)) return std::nullopt;
    const size_t nameLength = file.u8(at + 40);
    const size_t nameEnd = at + 41 + nameLength;
    if (!file.has(nameEnd, 4)) return std::nullopt;
    const size_t end = nameEnd + 4 + 2 * size_t(file.u8(nameEnd + 3)) + flatTrailerSize;
    if (end > file.data.size()) return std::nullopt;
    return Stop{file.i32(at + 32), file.i32(at + 36), at + 41, nameLength, end};
}

template <typename StopReader>
void appendStops(const Bytes& bytes, uint32_t count, size_t first, Itinerary& itinerary, StopReader stopReader) {
    size_t at = first;
    for (uint32_t i = 0; i < count; ++i) {
        std::optional<Stop> stop = stopReader(bytes, at);
        if (!stop) break;  // the last whole record has been read
        const int32_t index = itinerary.append();
        if (index < 0) throw std::bad_alloc();
        itinerary.setComment(index, reinterpret_cast<const char*>(bytes.data.data() + stop->nameOffset), stop->nameLength);
        itinerary.setLatitude(index, degreesFromAngleUnits(stop->latitude));
        itinerary.setLongitude(index, degreesFromAngleUnits(stop->longitude));
        at = stop->end;
    }
    itinerary.normalise(false);
}

}  // namespace

float degreesFromAngleUnits(int32_t units) { return float(double(units) * 360.0 * 0x1p-32); }

uint32_t journeyDocumentVersion(std::span<const uint8_t> propertySet) {
    const Bytes set{propertySet};
    if (!set.has(44, 4)) return 0;
    const size_t section = set.u32(44);
    if (!set.has(section, 8)) return 0;
    const uint32_t count = set.u32(section + 4);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t pair = section + 8 + size_t(i) * 8;
        if (!set.has(pair, 8)) return 0;
        if (set.u32(pair) != versionProperty) continue;
        const size_t property = section + set.u32(pair + 4);
        if (!set.has(property, 8)) return 0;
        return set.u32(property) == typeInteger32 ? set.u32(property + 4) : 0;
    }
    return 0;
}

void readJourneyStream(std::span<const uint8_t> stream, uint32_t version, Itinerary& itinerary) {
    const Bytes journey{stream};
    if (!journey.has(16, 4)) return;
    const uint32_t count = journey.u32(16);
    if (count == 0) return;
    if (stream.size() <= UINT32_MAX) itinerary.setSource(stream.data(), uint32_t(stream.size()), int32_t(version));
    const bool longHeader = version >= longHeaderVersion;
    appendStops(journey, count, journeyHeaderSize, itinerary,
                [longHeader](const Bytes& bytes, size_t at) { return stopAt(bytes, at, longHeader); });
}

int32_t readFlatJourney(std::span<const uint8_t> file, Itinerary& itinerary) {
    const Bytes flat{file};
    if (!flat.has(4, 4) || std::string_view(reinterpret_cast<const char*>(file.data()) + 4, 4) != "MASM") return 1;
    if (!flat.has(18, 4)) return 0;
    appendStops(flat, flat.u32(18), 34, itinerary, flatStopAt);
    return 0;
}

void explainJourneyFailure(int32_t status, std::string_view stream) {
    if (status == compoundNotCompoundFile) setReadFailureReason(text(TextId::notAJourneyFile));
    if (status == compoundDamaged) setReadFailureReason(text(TextId::damagedCompoundFile));
    if (status == compoundNoSuchStream)
        setReadFailureReason(text(stream == journeyStreamName ? TextId::noJourneyStream : TextId::noJourneyPropertySet));
}

int32_t parseJourney(std::string_view bytes, Itinerary& itinerary) {
    try {
        CompoundFile document;
        int32_t status = document.openBytes(bytes);
        if (status == compoundNotCompoundFile) {
            status = readFlatJourney({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, itinerary);
            if (status != 0) explainJourneyFailure(compoundNotCompoundFile, {});
            return status;
        }
        if (status != 0) {
            explainJourneyFailure(status, {});
            return status;
        }
        std::vector<uint8_t> propertySet, journey;
        status = document.readStream(journeyPropertySetName, propertySet);
        explainJourneyFailure(status, journeyPropertySetName);
        // An empty property set gives a journey without stops, not a refusal.
        if (status != 0 || propertySet.empty()) return status;
        const uint32_t version = journeyDocumentVersion(propertySet);
        propertySet = {};
        status = document.readStream(journeyStreamName, journey);
        explainJourneyFailure(status, journeyStreamName);
        if (status == 0) readJourneyStream(journey, version, itinerary);
        return status;
    } catch (const std::bad_alloc&) {
        itinerary.clear();
        return compoundOutOfMemory;
    }
}

int32_t readJourney(const std::string& path, Itinerary& itinerary) {
    // The stops are normalised as they are read (readJourneyStream, readFlatJourney).
    return readFileWith(path, itinerary, parseJourney, AfterParse::asParsed);
}

}  // namespace mirovan
