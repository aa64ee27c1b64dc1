#include "formats/xml/gpx11.h"

#include <string_view>

#include "core/clock.h"
#include "core/loss_report.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "formats/xml/xml_text.h"

namespace mirovan {
namespace {

constexpr std::string_view gpx11Namespace = "http://www.topografix.com/GPX/1/1";

// A point, named by its comment when it has one.
void appendPoint(std::string& out, std::string_view indent, std::string_view element, const WaypointView& w) {
    out += indent;
    out.push_back('<');
    out += element;
    out += " lat=\"";
    appendFixed(out, schemaLatitude(w.latitude));
    out += "\" lon=\"";
    appendFixed(out, schemaLongitude(w.longitude));
    const std::string_view comment = w.comment.value_or(std::string_view());
    if (comment.empty()) {
        out += "\"/>\n";
        return;
    }
    out += "\"><name>";
    appendXmlTextUtf8(out, comment);
    out += "</name></";
    out += element;
    out += ">\n";
}

void putGpx11(TextSink& sink, const Itinerary& itinerary, int32_t option, const std::tm& utc) {
    std::string& out = sink.text;
    const bool asRoute = option != 0;
    if (asRoute && itinerary.count() > gpxRoutePointLimit)
        reportLoss(LossKind::waypointsBeyondLimit, uint64_t(itinerary.count() - gpxRoutePointLimit), gpxRoutePointLimit,
                   LengthUnit::none, TextId::gpxRouteLimitReason);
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
    if (!name.empty()) {
        out += "    <name>";
        appendXmlTextUtf8(out, name);
        out += "</name>\n";
    }
    out += "    <time>";
    appendIsoUtcTime(out, utc);
    out += "</time>\n";
    out += "  </metadata>\n";

    // As Ride with GPS writes a course: the named stops as waypoints too, which Connect and the
    // planners show along the track.
    if (!asRoute) {
        for (int32_t i = 0; i < itinerary.count(); ++i) {
            const WaypointView w = *itinerary.waypointAt(i);
            if (w.comment.value_or(std::string_view()).empty()) continue;
            appendPoint(out, "  ", "wpt", w);
            if (!sink.flushIfFull()) return;
        }
    }

    out += asRoute ? "  <rte>\n" : "  <trk>\n";
    if (!name.empty()) {
        out += "    <name>";
        appendXmlTextUtf8(out, name);
        out += "</name>\n";
    }
    if (!asRoute) out += "    <trkseg>\n";
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        appendPoint(out, asRoute ? "    " : "      ", asRoute ? "rtept" : "trkpt", *itinerary.waypointAt(i));
        if (!sink.flushIfFull()) return;
    }
    if (!asRoute) out += "    </trkseg>\n";
    out += asRoute ? "  </rte>\n" : "  </trk>\n";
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
