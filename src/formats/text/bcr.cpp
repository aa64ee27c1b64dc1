#include "formats/text/bcr.h"

#include <cerrno>
#include <cmath>
#include <new>
#include <optional>
#include <string_view>

#include "core/code_page.h"
#include "core/file_frame.h"
#include "core/loss_report.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "core/profile.h"

namespace mirovan {
namespace {

// The constants of the route planners, kept as they are so that positions match theirs.
constexpr double earthRadius = 6371000.0;
constexpr double inverseRadius = 1.5696123057604772e-7;
constexpr double radiansPerDegree = 0.017453292519943393;
constexpr double quarterPi = 0.7853981625;
constexpr double degreesPerMetre = 8.993216059187255e-6;
constexpr double degreesPerHalfRadian = 114.591559026164;  // 360 / pi

constexpr std::string_view clientSection = "CLIENT";
constexpr std::string_view coordinatesSection = "COORDINATES";
constexpr std::string_view descriptionSection = "DESCRIPTION";
constexpr std::string_view missingValue = "R_ERROR";

std::string stationKey(int32_t number) {
    std::string key = "STATION";
    appendInt(key, number);
    return key;
}

// "x,y"; anything else reads as 0,0.
MercatorMetres parseStation(std::string_view text) {
    MercatorMetres metres{0, 0};
    int32_t x = 0, y = 0;
    if (!scanInt(text, x) || text.empty() || text.front() != ',') return metres;
    text.remove_prefix(1);
    if (!scanInt(text, y)) return metres;
    return {x, y};
}

// A station is read while its value is there and not empty.
std::optional<std::string> stationValue(const ProfileDocument& document, std::string_view section, int32_t number) {
    std::string value = document.readString(section, stationKey(number), missingValue);
    if (value.empty() || value == missingValue) return std::nullopt;
    return value;
}

}  // namespace

MercatorMetres degreesToMercator(float longitude, float latitude) {
    const double x = std::floor(double(longitude) * radiansPerDegree * earthRadius + 0.5);
    const double y = std::floor(std::log(std::tan(double(latitude) * radiansPerDegree * 0.5 + quarterPi)) * earthRadius + 0.5);
    return {floorToInt32(x), floorToInt32(y)};
}

void mercatorToDegrees(int32_t x, int32_t y, float& longitude, float& latitude) {
    longitude = float(double(x) * degreesPerMetre);
    latitude = float((std::atan(std::exp(double(y) * inverseRadius)) - quarterPi) * degreesPerHalfRadian);
}

int32_t parseBcr(std::string_view bytes, Itinerary& itinerary) {
    try {
        ProfileDocument document;
        document.parse(bytes);
        const std::string request = document.readString(clientSection, "REQUEST", missingValue);
        if (request == missingValue) return ENOENT;
        if (request.empty()) return EINVAL;

        const std::string name = document.readString(clientSection, "ROUTENAME", missingValue);
        // Without a name of its own the route is named after the file, by the read frame.
        if (!name.empty() && name != missingValue) itinerary.setName(cp1252ToUtf8(name));

        for (int32_t number = 1;; ++number) {
            std::optional<std::string> value = stationValue(document, coordinatesSection, number);
            if (!value) break;
            const int32_t index = itinerary.append();
            if (index < 0) return ENOMEM;
            const MercatorMetres metres = parseStation(*value);
            float longitude = 0.0f, latitude = 0.0f;
            mercatorToDegrees(metres.x, metres.y, longitude, latitude);
            itinerary.setLatitude(index, latitude);
            itinerary.setLongitude(index, longitude);
        }
        // A description without its station would change nothing: stop at the last waypoint.
        for (int32_t number = 1; number <= itinerary.count(); ++number) {
            std::optional<std::string> value = stationValue(document, descriptionSection, number);
            if (!value) break;
            const std::string comment = cp1252ToUtf8(*value);
            itinerary.setComment(number - 1, comment.data(), comment.size());
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

std::string bcrText(const Itinerary& itinerary) {
    ProfileDocument document;
    const std::string request = "TRUE";
    document.setValue(clientSection, "REQUEST", &request);
    // An absent name writes no key, as a null value does.
    std::optional<std::string> name;
    if (const char* text = itinerary.getName()) name.emplace(toCp1252Reporting(text));
    document.setValue(clientSection, "ROUTENAME", name ? &*name : nullptr);

    const std::string placeholder = "Standort,999999999";
    for (int32_t i = 0; i < itinerary.count(); ++i) document.setValue(clientSection, stationKey(i + 1), &placeholder);
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        const MercatorMetres metres = degreesToMercator(itinerary.longitudeAt(i), itinerary.latitudeAt(i));
        std::string value;
        appendInt(value, metres.x);
        value.push_back(',');
        appendInt(value, metres.y);
        document.setValue(coordinatesSection, stationKey(i + 1), &value);
    }
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        // An absent comment gets no key, an empty one an empty value; like any text handed
        // to the profile functions, it ends at its first zero byte.
        const char* comment = itinerary.commentAt(i);
        if (!comment) continue;
        const std::string value = toCp1252Reporting(comment);
        document.setValue(descriptionSection, stationKey(i + 1), &value);
    }
    return document.text();
}

int32_t writeBcr(const std::string& path, const Itinerary& itinerary, int32_t) {
    // The file is built whole and replaces the old one: no station of it survives.
    return writeBuiltFile(path, [&] { return bcrText(itinerary); });
}

}  // namespace mirovan
