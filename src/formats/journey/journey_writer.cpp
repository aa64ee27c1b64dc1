#include "formats/journey/journey_writer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/code_page.h"
#include "core/file_frame.h"
#include "core/format_registry.h"
#include "core/loss_report.h"
#include "core/byte_cursor.h"
#include "core/output_file.h"
#include "core/texts.h"
#include "formats/journey/compound_file.h"
#include "formats/journey/journey_reader.h"
#include "formats/journey/journey_template.h"

namespace mirovan {
namespace {

// A name length is one byte in each of its places: longer comments are cut to this.
constexpr size_t longestName = 255;
constexpr size_t shortRecordBase = 121;  // record size without the name, short header
constexpr size_t longHeaderExtra = 8;

// The stop's name as the record holds it: Windows-1252, cut to its length byte.
std::string stopName(const Itinerary& itinerary, int32_t i) {
    uint32_t length = 0;
    const char* comment = itinerary.commentAt(i, &length);
    std::string name = comment ? toCp1252Reporting(std::string_view(comment, length)) : std::string();
    if (name.size() > longestName) {
        reportLoss(LossKind::namesCut, 1, longestName, LengthUnit::bytes);
        name.resize(longestName);
    }
    return name;
}

// One stop record of the name into `at`, which is zero-filled and large enough.
void putStop(uint8_t* at, const Itinerary& itinerary, int32_t i, const std::string& name, bool longHeader) {
    const uint32_t longitude = uint32_t(angleUnitsFromDegrees(itinerary.longitudeAt(i)));
    const uint32_t latitude = uint32_t(angleUnitsFromDegrees(itinerary.latitudeAt(i)));
    const uint32_t length = uint32_t(name.size());

    storeU32le(at + 32, longitude);
    storeU32le(at + 36, latitude);
    at[40] = uint8_t(length);
    size_t offset = 41;
    if (longHeader) {
        at[48] = uint8_t(length);  // 41 .. 47 stay zero
        offset = 49;
    }
    std::copy(name.begin(), name.end(), at + offset);
    offset += length;
    at[offset++] = 0xFF;  // a UTF-16 string follows
    at[offset++] = 0xFE;
    at[offset++] = 0xFF;
    at[offset++] = uint8_t(length);
    // Every Windows-1252 byte is one UTF-16 code unit, so both names have `length` characters.
    for (char16_t unit : cp1252ToUtf16(name)) {
        at[offset++] = uint8_t(unit);
        at[offset++] = uint8_t(unit >> 8);
    }
    uint8_t* trailer = at + offset;
    storeU32le(trailer + 4, 1);
    storeU32le(trailer + 8, 4);
    storeU32le(trailer + 16, 1);
    storeU32le(trailer + 32, latitude);
    storeU32le(trailer + 36, longitude);
    storeU32le(trailer + 40, latitude);
    storeU32le(trailer + 44, longitude);
    storeU32le(trailer + 64, 6);
}

// The kept stream is read back the same way by the template when both use the same header.
bool sourceFits(uint32_t sourceVersion, uint32_t templateVersion) {
    return sourceVersion == templateVersion ||
           (sourceVersion < longHeaderVersion && templateVersion < longHeaderVersion);
}

}  // namespace

int32_t angleUnitsFromDegrees(float degrees) {
    const double units = double(degrees) * 4294967296.0 * (1.0 / 360.0);
    if (std::isnan(units)) return 0;
    constexpr double int64Limit = 9223372036854775808.0;  // 2^63
    if (units >= int64Limit) return std::numeric_limits<int32_t>::max();
    if (units <= -int64Limit) return std::numeric_limits<int32_t>::min();
    return int32_t(uint32_t(uint64_t(int64_t(units))));  // a whole turn wraps around
}

std::vector<uint8_t> buildJourneyStream(std::span<const uint8_t> templateStream, const Itinerary& itinerary,
                                        uint32_t version) {
    const bool longHeader = version >= longHeaderVersion;
    const size_t recordBase = shortRecordBase + (longHeader ? longHeaderExtra : 0);
    std::vector<std::string> names;
    names.reserve(size_t(itinerary.count()));
    size_t stopsSize = 0;
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        names.push_back(stopName(itinerary, i));
        stopsSize += recordBase + 3 * names.back().size();
    }

    std::vector<uint8_t> stream(templateStream.size() + stopsSize, 0);
    std::copy(templateStream.begin(), templateStream.begin() + journeyHeaderSize, stream.begin());
    storeU32le(&stream[12], 0);
    storeU32le(&stream[16], uint32_t(itinerary.count()));
    storeU32le(&stream[20], 6);
    size_t at = journeyHeaderSize;
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        putStop(&stream[at], itinerary, i, names[size_t(i)], longHeader);
        at += recordBase + 3 * names[size_t(i)].size();
    }
    // The template's remainder, stops it may hold included, goes behind the new stops.
    std::copy(templateStream.begin() + journeyHeaderSize, templateStream.end(), stream.begin() + at);
    return stream;
}

int32_t writeJourneyFromTemplate(const std::string& path, const Itinerary& itinerary,
                                 const std::optional<std::string>& templatePath) {
    try {
        // The template is read and checked whole before anything is created: a template that
        // is not a journey must not cost the target its old content.
        std::string templateBytes;
        if (templatePath) {
            int error = 0;
            if (!readWholeFile(*templatePath, templateBytes, &error)) {
                if (error != 0) {
                    setFailureReason(std::strerror(error));
                    return writerFailed;
                }
                explainJourneyFailure(compoundNotCompoundFile, {});
                return compoundNotCompoundFile;  // empty, or not a regular file
            }
        } else {
            const std::span<const uint8_t> embedded = embeddedJourneyTemplate();
            templateBytes.assign(reinterpret_cast<const char*>(embedded.data()), embedded.size());
        }
        CompoundFile document;
        int32_t status = document.openBytes(templateBytes);
        std::vector<uint8_t> propertySet, templateStream;
        if (status == 0) {
            status = document.readStream(journeyPropertySetName, propertySet);
            explainJourneyFailure(status, journeyPropertySetName);
        } else {
            explainJourneyFailure(status, {});
        }
        // A missing stream (compoundNoSuchStream, 1) is the writer's plain failure, not EPERM.
        if (status != 0) return status == compoundNoSuchStream ? writerFailed : status;
        // Without a version a journey written here could not be read back: refuse the template.
        if (propertySet.empty()) {
            setFailureReason(text(TextId::emptyTemplatePropertySet));
            return writerFailed;
        }
        const uint32_t templateVersion = journeyDocumentVersion(propertySet);
        status = document.readStream(journeyStreamName, templateStream);
        explainJourneyFailure(status, journeyStreamName);
        if (status != 0) return status == compoundNoSuchStream ? writerFailed : status;
        if (templateStream.size() < journeyHeaderSize) {
            explainJourneyFailure(compoundDamaged, {});
            return writerFailed;
        }

        uint32_t sourceSize = 0;
        int32_t sourceTag = 0;
        const uint8_t* source = itinerary.getSource(&sourceSize, &sourceTag);
        std::vector<uint8_t> built;
        std::span<const uint8_t> stream;
        if (source && sourceSize > 0 && sourceFits(uint32_t(sourceTag), templateVersion)) {
            stream = {source, sourceSize};
        } else {
            built = buildJourneyStream(templateStream, itinerary, templateVersion);
            stream = built;
        }
        std::string journey;
        status = document.withStreamReplaced(journeyStreamName, stream, journey);
        if (status != 0) return status;
        if (const int32_t error = writeWholeFile(path, journey); error != 0) {
            setFailureReason(std::strerror(error));  // the status alone would lose the system's reason
            return compoundWriteFailed;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return compoundOutOfMemory;
    }
}

int32_t writeJourney(const std::string& path, const Itinerary& itinerary, int32_t /*option*/) {
    return writeJourneyFromTemplate(path, itinerary, readTemplateSetting());
}

}  // namespace mirovan
