#include "formats/xml/gpx11.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/clock.h"
#include "core/loss_report.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "formats/xml/gpx.h"
#include "formats/xml/xml_text.h"

namespace mirovan {
namespace {

constexpr std::string_view gpx11Namespace = "http://www.topografix.com/GPX/1/1";

// A point: its height and time, then its name (its comment, when it has one) and its type, in
// the schema's order.
void appendPoint(std::string& out, std::string_view indent, std::string_view element, const WaypointView& w) {
    out += indent;
    out.push_back('<');
    out += element;
    out += " lat=\"";
    appendFixed(out, schemaLatitude(w.latitude));
    out += "\" lon=\"";
    appendFixed(out, schemaLongitude(w.longitude));
    const std::string_view comment = w.comment.value_or(std::string_view());
    const std::string_view type = gpxTypeName(w.pointType);
    if (comment.empty() && type.empty() && !w.height && !w.time) {
        out += "\"/>\n";
        return;
    }
    out += "\">";
    appendGpxHeightAndTime(out, w);
    if (!comment.empty()) {
        out += "<name>";
        appendXmlTextUtf8(out, comment);
        out += "</name>";
    }
    if (!type.empty()) {
        out += "<type>";
        appendXmlTextUtf8(out, type);
        out += "</type>";
    }
    out += "</";
    out += element;
    out += ">\n";
}

void appendName(std::string& out, std::string_view indent, std::string_view name) {
    if (name.empty()) return;
    out += indent;
    out += "<name>";
    appendXmlTextUtf8(out, name);
    out += "</name>\n";
}

// The parts of a track: one trk for each run of parts of the same name (a track's segments),
// one trkseg a part.
bool putTrack(TextSink& sink, const Itinerary& itinerary) {
    std::string& out = sink.text;
    for (int32_t p = 0; p < std::max(itinerary.partCount(), 1); ++p) {
        const std::optional<std::string_view> name = gpxPartName(itinerary, p);
        if (p == 0 || name != gpxPartName(itinerary, p - 1)) {
            if (p > 0) out += "  </trk>\n";
            out += "  <trk>\n";
            appendName(out, "    ", name.value_or(std::string_view()));
        }
        out += "    <trkseg>\n";
        for (int32_t i = itinerary.partStart(p); i >= 0 && i < itinerary.partEnd(p); ++i) {
            appendPoint(out, "      ", "trkpt", *itinerary.waypointAt(i));
            if (!sink.flushIfFull()) return false;
        }
        out += "    </trkseg>\n";
    }
    out += "  </trk>\n";
    return true;
}

// One rte a part.
bool putRoutes(TextSink& sink, const Itinerary& itinerary) {
    std::string& out = sink.text;
    for (int32_t p = 0; p < std::max(itinerary.partCount(), 1); ++p) {
        out += "  <rte>\n";
        appendName(out, "    ", gpxPartName(itinerary, p).value_or(std::string_view()));
        for (int32_t i = itinerary.partStart(p); i >= 0 && i < itinerary.partEnd(p); ++i) {
            appendPoint(out, "    ", "rtept", *itinerary.waypointAt(i));
            if (!sink.flushIfFull()) return false;
        }
        out += "  </rte>\n";
    }
    return true;
}

void putGpx11(TextSink& sink, const Itinerary& itinerary, int32_t option, const std::tm& utc) {
    std::string& out = sink.text;
    const bool asRoute = option != 0;
    if (asRoute) {
        uint64_t beyond = 0;
        for (int32_t p = 0; p < itinerary.partCount(); ++p)
            beyond += uint64_t(std::max(itinerary.partEnd(p) - itinerary.partStart(p) - gpxRoutePointLimit, 0));
        if (beyond > 0)
            reportLoss(LossKind::waypointsBeyondLimit, beyond, gpxRoutePointLimit, LengthUnit::none,
                       TextId::gpxRouteLimitReason);
    }
    uint32_t nameLength = 0;
    const char* nameBytes = itinerary.getName(&nameLength);
    const std::string_view name = nameBytes ? std::string_view(nameBytes, nameLength) : std::string_view();

    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<gpx version=\"1.1\" creator=\"Mirovan ";
    out += programVersion;
    out += "\" xmlns=\"";
    out += gpx11Namespace;
    out += "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"";
    out += gpx11Namespace;
    out.push_back(' ');
    out += gpx11Namespace;
    out += "/gpx.xsd\">\n";
    out += "  <metadata>\n";
    appendName(out, "    ", name);
    out += "    <time>";
    appendIsoUtcTime(out, utc);
    out += "</time>\n";
    out += "  </metadata>\n";

    // As Ride with GPS writes a course: the named stops as waypoints too, which Connect and the
    // planners show along the track; then the waypoints beside the route, before any rte or
    // trk as the schema orders them.
    if (!asRoute) {
        for (int32_t i = 0; i < itinerary.count(); ++i) {
            const WaypointView w = *itinerary.waypointAt(i);
            if (w.comment.value_or(std::string_view()).empty()) continue;
            appendPoint(out, "  ", "wpt", w);
            if (!sink.flushIfFull()) return;
        }
    }
    for (const Waypoint& w : itinerary.sideWaypoints()) appendPoint(out, "  ", "wpt", viewOfWaypoint(w));

    if (!(asRoute ? putRoutes(sink, itinerary) : putTrack(sink, itinerary))) return;
    out += "</gpx>\n";
}

}  // namespace

std::string gpx11Text(const Itinerary& itinerary, int32_t option, const std::tm& utc) {
    return streamedText([&](TextSink& sink) { putGpx11(sink, itinerary, option, utc); });
}

int32_t writeGpx11(const std::string& path, const Itinerary& itinerary, int32_t option) {
    return writeStreamedFile(path, [&](TextSink& sink) { putGpx11(sink, itinerary, option, currentUtcTime()); });
}

}  // namespace mirovan
