#include "app/route_info.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

#include "app/batch.h"
#include "app/elevation_fill.h"
#include "core/file_names.h"
#include "core/format_registry.h"
#include "core/itinerary.h"
#include "core/route_totals.h"
#include "core/texts.h"

namespace mirovan {
namespace {

// A number with `decimals` digits after the point, in the C notation, or with the interface
// language's decimal comma for the French blocks.
std::string fixed(double value, int decimals, bool local) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string out(buffer, result.ptr);
    if (local && currentLanguage() == Language::French) std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

std::string isoTime(int64_t utcMilliseconds) {
    const int64_t seconds = utcMilliseconds >= 0 ? utcMilliseconds / 1000 : -((-utcMilliseconds + 999) / 1000);
    const int64_t milliseconds = utcMilliseconds - seconds * 1000;
    const std::time_t asTime = std::time_t(seconds);
    std::tm utc{};
    if (!gmtime_r(&asTime, &utc)) return "?";
    char buffer[64];
    const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
    std::string out(buffer, n);
    if (milliseconds) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03d", int(milliseconds));
        out += fraction;
    }
    return out + 'Z';
}

std::string duration(int64_t milliseconds) {
    const int64_t total = milliseconds / 1000;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s%lld:%02d:%02d", total < 0 ? "-" : "", (long long)(std::llabs(total) / 3600),
                  int(std::llabs(total) / 60 % 60), int(std::llabs(total) % 60));
    return buffer;
}

std::string replaced(std::string text, std::string_view placeholder, std::string_view value) {
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendJsonNumber(std::string& out, std::optional<double> value, int decimals) {
    if (!value || !std::isfinite(*value)) out += "null";
    else out += fixed(*value, decimals, false);
}

struct Times {
    std::optional<int64_t> first, last;
};

Times timesOf(const Itinerary& itinerary) {
    Times times;
    for (int32_t i = 0; i < itinerary.count(); ++i)
        if (const std::optional<int64_t> time = itinerary.timeAt(i)) {
            if (!times.first) times.first = time;
            times.last = time;
        }
    return times;
}

struct Bounds {
    double south = 90, west = 180, north = -90, east = -180;
    bool any = false;
    void add(double longitude, double latitude) {
        if (!std::isfinite(longitude) || !std::isfinite(latitude)) return;
        any = true;
        south = std::min(south, latitude);
        north = std::max(north, latitude);
        west = std::min(west, longitude);
        east = std::max(east, longitude);
    }
};

Bounds boundsOf(const Itinerary& itinerary) {
    Bounds bounds;
    for (int32_t i = 0; i < itinerary.count(); ++i) bounds.add(itinerary.longitudeAt(i), itinerary.latitudeAt(i));
    for (const Waypoint& w : itinerary.sideWaypoints()) bounds.add(w.longitude, w.latitude);
    return bounds;
}

std::optional<std::string> routeName(const Itinerary& itinerary) {
    uint32_t length = 0;
    const char* name = itinerary.getName(&length);
    if (!name) return std::nullopt;
    return std::string(name, length);
}

// The row of the reader that takes the file, as loadFile tries them; -1 when none does, with
// `failed` the first reader's answer.
int32_t readWithRow(const std::string& path, Itinerary& itinerary, DispatchResult& failed) {
    const std::string extension = extensionOf(path);
    const std::span<const FormatEntry> table = formatTable();
    for (size_t row = 0; row < table.size(); ++row) {
        if (!table[row].parse || !equalsIgnoringCase(table[row].extension, extension)) continue;
        if (loadFileAs(path, itinerary, row).result == 0) return int32_t(row);
    }
    failed = loadFile(path, itinerary);
    return -1;
}

}  // namespace

std::string describeRoute(const std::string& path, const Itinerary& itinerary, size_t formatRow, bool json) {
    const FormatEntry& format = formatTable()[formatRow];
    const RouteTotals totals = routeTotals(itinerary);
    const Times times = timesOf(itinerary);
    const Bounds bounds = boundsOf(itinerary);
    const std::optional<std::string> name = routeName(itinerary);
    const bool heights = totals.heightCount > 0;
    std::string out;
    if (json) {
        out += "{\"file\":";
        appendJsonString(out, path);
        out += ",\"format\":";
        appendJsonString(out, format.key);
        out += ",\"formatName\":";
        appendJsonString(out, formatDescription(formatRow));
        out += ",\"name\":";
        if (name) appendJsonString(out, *name);
        else out += "null";
        out += ",\"points\":" + std::to_string(itinerary.count()) + ",\"parts\":[";
        for (int32_t p = 0; p < itinerary.partCount(); ++p) {
            out += p ? ",{\"name\":" : "{\"name\":";
            const std::optional<std::string_view> partName = itinerary.partName(p);
            if (partName) appendJsonString(out, *partName);
            else out += "null";
            out += ",\"points\":" + std::to_string(itinerary.partEnd(p) - itinerary.partStart(p)) + '}';
        }
        out += "],\"sideWaypoints\":" + std::to_string(itinerary.sideWaypointCount());
        out += ",\"lengthMetres\":";
        appendJsonNumber(out, totals.lengthMetres, 1);
        out += ",\"pointsWithHeight\":" + std::to_string(totals.heightCount);
        out += ",\"ascentMetres\":";
        appendJsonNumber(out, heights ? std::optional<double>(totals.ascentMetres) : std::nullopt, 1);
        out += ",\"descentMetres\":";
        appendJsonNumber(out, heights ? std::optional<double>(totals.descentMetres) : std::nullopt, 1);
        out += ",\"highestMetres\":";
        appendJsonNumber(out, totals.highestMetres, 1);
        out += ",\"lowestMetres\":";
        appendJsonNumber(out, totals.lowestMetres, 1);
        out += ",\"firstTime\":";
        if (times.first) appendJsonString(out, isoTime(*times.first));
        else out += "null";
        out += ",\"lastTime\":";
        if (times.last) appendJsonString(out, isoTime(*times.last));
        else out += "null";
        out += ",\"durationSeconds\":";
        appendJsonNumber(out, times.first ? std::optional<double>(double(*times.last - *times.first) / 1000) : std::nullopt, 3);
        out += ",\"bounds\":";
        if (bounds.any) {
            out += "{\"south\":" + fixed(bounds.south, 6, false) + ",\"west\":" + fixed(bounds.west, 6, false) +
                   ",\"north\":" + fixed(bounds.north, 6, false) + ",\"east\":" + fixed(bounds.east, 6, false) + '}';
        } else {
            out += "null";
        }
        return out + "}\n";
    }
    auto line = [&out](const std::string& text) { out += "  " + text + '\n'; };
    out += path + '\n';
    line(textWith(TextId::infoFormat, formatDescription(formatRow) + " (" + format.key + ')'));
    if (name) line(textWith(TextId::infoRouteName, *name));
    line(textWith(TextId::infoPoints, std::to_string(itinerary.count())));
    line(textWith(TextId::infoParts, std::to_string(itinerary.partCount())));
    for (int32_t p = 0; p < itinerary.partCount(); ++p) {
        const std::optional<std::string_view> partName = itinerary.partName(p);
        std::string text = replaced(mirovan::text(TextId::infoPartLine), "%1",
                                    std::to_string(p + 1));
        text = replaced(text, "%3", std::to_string(itinerary.partEnd(p) - itinerary.partStart(p)));
        text = replaced(text, "%2", partName ? std::string(*partName) : std::string(mirovan::text(TextId::infoUnnamed)));
        line("  " + text);
    }
    if (itinerary.sideWaypointCount() > 0)
        line(textWith(TextId::infoSideWaypoints, std::to_string(itinerary.sideWaypointCount())));
    line(textWith(TextId::infoLength, fixed(totals.lengthMetres / 1000, 2, true)));
    if (heights) {
        line(textWith(TextId::infoAscent, fixed(totals.ascentMetres, 0, true)));
        line(textWith(TextId::infoDescent, fixed(totals.descentMetres, 0, true)));
        line(textWith(TextId::infoHighest, fixed(*totals.highestMetres, 0, true)));
        line(textWith(TextId::infoLowest, fixed(*totals.lowestMetres, 0, true)));
    }
    if (times.first) {
        line(textWith(TextId::infoFirstTime, isoTime(*times.first)));
        line(textWith(TextId::infoLastTime, isoTime(*times.last)));
        line(textWith(TextId::infoDuration, duration(*times.last - *times.first)));
    }
    if (bounds.any) {
        line(replaced(replaced(text(TextId::infoLatitudes), "%1", fixed(bounds.south, 5, true)), "%2", fixed(bounds.north, 5, true)));
        line(replaced(replaced(text(TextId::infoLongitudes), "%1", fixed(bounds.west, 5, true)), "%2", fixed(bounds.east, 5, true)));
    }
    return out;
}

int runInfo(const InfoRequest& request, std::ostream& out, std::ostream& errors) {
    std::error_code listingError;
    const std::vector<std::string> paths = matchingPaths(request.pattern, &listingError);
    if (listingError) errors << "mirovan: " << request.pattern << ": " << textWith(TextId::folderNotListed, listingError.message()) << '\n';
    if (paths.empty()) {
        if (!listingError) errors << "mirovan: " << request.pattern << ": " << text(TextId::noFileMatches) << '\n';
        return batchNothingDone;
    }
    ElevationTiles tiles;
    if (!request.elevationFolder.empty() && !openElevationTiles(request.elevationFolder, tiles, errors)) return batchNothingDone;
    int status = listingError ? batchSomeFailed : batchConverted;
    Itinerary itinerary;
    for (const std::string& path : paths) {
        DispatchResult failed;
        const int32_t row = readWithRow(path, itinerary, failed);
        if (row < 0) {
            errors << "mirovan: " << path << ": " << text(failed.messageId);
            if (!failed.reason.empty()) errors << " (" << failed.reason << ')';
            errors << '\n';
            if (request.json) {
                std::string object = "{\"file\":";
                appendJsonString(object, path);
                object += ",\"error\":";
                appendJsonString(object, text(failed.messageId));
                out << object << "}\n";
            }
            status = batchSomeFailed;
            continue;
        }
        if (!request.elevationFolder.empty())
            fillHeightsFromTiles(itinerary, tiles, request.elevationReplace, false, path, errors);
        out << describeRoute(path, itinerary, size_t(row), request.json);
    }
    return status;
}

}  // namespace mirovan
