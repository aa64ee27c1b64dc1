#include "formats/journey/journey_reader.h"

#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "core/code_page.h"
#include "core/file_frame.h"
#include "core/texts.h"
#include "core/file_names.h"
#include "core/byte_cursor.h"
#include "formats/journey/compound_file.h"

namespace mirovan {
namespace {

constexpr uint32_t versionProperty = 0x60002;
constexpr uint32_t typeInteger32 = 3;
// Header and trailer positions further apart than this: the trailer's is the real one.
constexpr int64_t trailerTolerance = 1000;
constexpr size_t trailerSize = 76;
constexpr size_t flatTrailerSize = 20;

struct Stop {
    int32_t longitude;
    int32_t latitude;
    size_t nameOffset;
    size_t nameLength;
    size_t end;  // offset of the next record
};

// The stop record at `at` of a compound journey, or nothing when it runs past the stream.
std::optional<Stop> stopAt(const ByteCursor& stream, size_t at, bool longHeader) {
    ByteCursor record = stream.from(at);
    int32_t headerLongitude = 0, headerLatitude = 0, trailerLongitude = 0, trailerLatitude = 0;
    uint8_t nameLength = 0, markLength = 0;
    record.skip(32);
    record.i32le(headerLongitude);
    record.i32le(headerLatitude);
    record.skip(longHeader ? 8 : 0);
    record.u8(nameLength);
    const size_t nameOffset = record.position();
    record.skip(nameLength);
    record.skip(3);  // FF FE FF
    record.u8(markLength);
    record.skip(2 * size_t(markLength));
    record.skip(36);  // the trailer
    record.i32le(trailerLongitude);
    record.i32le(trailerLatitude);
    record.skip(trailerSize - 44);
    if (!record.ok()) return std::nullopt;

    // Differences wrap as 32-bit values; their magnitude is taken without overflow.
    auto farApart = [](int32_t a, int32_t b) {
        return std::abs(int64_t(int32_t(uint32_t(a) - uint32_t(b)))) > trailerTolerance;
    };
    const bool useTrailer =
        farApart(trailerLatitude, headerLatitude) || farApart(trailerLongitude, headerLongitude);
    return Stop{useTrailer ? trailerLongitude : headerLongitude, useTrailer ? trailerLatitude : headerLatitude,
                nameOffset, nameLength, record.position()};
}

std::optional<Stop> flatStopAt(const ByteCursor& file, size_t at) {
    ByteCursor record = file.from(at);
    int32_t longitude = 0, latitude = 0;
    uint8_t nameLength = 0, markLength = 0;
    record.skip(32);
    record.i32le(longitude);
    record.i32le(latitude);
    record.u8(nameLength);
    const size_t nameOffset = record.position();
    record.skip(nameLength);
    record.skip(3);  // FF FE FF
    record.u8(markLength);
    record.skip(2 * size_t(markLength) + flatTrailerSize);
    if (!record.ok()) return std::nullopt;
    return Stop{longitude, latitude, nameOffset, nameLength, record.position()};
}

template <typename StopReader>
void appendStops(const ByteCursor& bytes, uint32_t count, size_t first, Itinerary& itinerary, StopReader stopReader) {
    size_t at = first;
    for (uint32_t i = 0; i < count; ++i) {
        std::optional<Stop> stop = stopReader(bytes, at);
        if (!stop) break;  // the last whole record has been read
        const int32_t index = itinerary.append();
        if (index < 0) throw std::bad_alloc();
        const std::string name =
            cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data() + stop->nameOffset), stop->nameLength));
        itinerary.setComment(index, name.data(), name.size());
        itinerary.setLatitude(index, degreesFromAngleUnits(stop->latitude));
        itinerary.setLongitude(index, degreesFromAngleUnits(stop->longitude));
        at = stop->end;
    }
    itinerary.normalise(false);
}

}  // namespace

float degreesFromAngleUnits(int32_t units) { return float(double(units) * 360.0 * 0x1p-32); }

uint32_t journeyDocumentVersion(std::span<const uint8_t> propertySet) {
    const ByteCursor set(propertySet.data(), propertySet.size());
    uint32_t section = 0, count = 0;
    if (!set.from(44).u32le(section)) return 0;
    ByteCursor pairs = set.from(section);
    pairs.skip(4);
    if (!pairs.u32le(count)) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t property = 0, offset = 0, type = 0, value = 0;
        pairs.u32le(property);
        if (!pairs.u32le(offset)) return 0;
        if (property != versionProperty) continue;
        ByteCursor field = set.from(size_t(section) + offset);
        field.u32le(type);
        if (!field.u32le(value)) return 0;
        return type == typeInteger32 ? value : 0;
    }
    return 0;
}

void readJourneyStream(std::span<const uint8_t> stream, uint32_t version, Itinerary& itinerary) {
    const ByteCursor journey(stream.data(), stream.size());
    uint32_t count = 0;
    if (!journey.from(16).u32le(count) || count == 0) return;
    if (stream.size() <= UINT32_MAX) itinerary.setSource(stream.data(), uint32_t(stream.size()), int32_t(version));
    const bool longHeader = version >= longHeaderVersion;
    appendStops(journey, count, journeyHeaderSize, itinerary,
                [longHeader](const ByteCursor& bytes, size_t at) { return stopAt(bytes, at, longHeader); });
}

int32_t readFlatJourney(std::span<const uint8_t> file, Itinerary& itinerary) {
    const ByteCursor flat(file.data(), file.size());
    if (!flat.has(4, 4) || std::string_view(reinterpret_cast<const char*>(file.data()) + 4, 4) != "MASM") return 1;
    uint32_t count = 0;
    if (!flat.from(18).u32le(count)) return 0;
    appendStops(flat, count, 34, itinerary, flatStopAt);
    return 0;
}

void explainJourneyFailure(int32_t status, std::string_view stream) {
    if (status == compoundNotCompoundFile) setFailureReason(text(TextId::notAJourneyFile));
    if (status == compoundDamaged) setFailureReason(text(TextId::damagedCompoundFile));
    if (status == compoundNoSuchStream)
        setFailureReason(text(stream == journeyStreamName ? TextId::noJourneyStream : TextId::noJourneyPropertySet));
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

}  // namespace mirovan
