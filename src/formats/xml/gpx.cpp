#include "formats/xml/gpx.h"

#include <string_view>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "core/texts.h"
#include "formats/xml/xml_text.h"

namespace mirovan {
namespace {

constexpr std::string_view gpxPointElements[gpxPasses] = {"rtept", "trkpt", "wpt"};

constexpr std::string_view gpxNamespace = "http://www.topografix.com/GPX/1/0";
constexpr std::string_view topografixNamespace = "http://www.topografix.com/GPX/Private/TopoGrafix/0/2";

float coordinateOf(std::string_view value) { return narrowToFloat(readDouble(value)); }

void appendTime(std::string& out, const std::tm& utc) {
    out += "<time>";
    appendZeroPadded(out, utc.tm_year + 1900, 4);
    out.push_back('-');
    appendZeroPadded(out, utc.tm_mon + 1, 2);
    out.push_back('-');
    appendZeroPadded(out, utc.tm_mday, 2);
    out.push_back('T');
    appendZeroPadded(out, utc.tm_hour, 2);
    out.push_back(':');
    appendZeroPadded(out, utc.tm_min, 2);
    out.push_back(':');
    appendZeroPadded(out, utc.tm_sec, 2);
    out += "Z</time>\r\n";
}

void appendBounds(std::string& out, const Itinerary& itinerary) {
    float minLatitude = itinerary.latitudeAt(0), maxLatitude = minLatitude;
    float minLongitude = itinerary.longitudeAt(0), maxLongitude = minLongitude;
    for (int32_t i = 1; i < itinerary.count(); ++i) {
        const float latitude = itinerary.latitudeAt(i), longitude = itinerary.longitudeAt(i);
        if (latitude < minLatitude) minLatitude = latitude;
        if (latitude > maxLatitude) maxLatitude = latitude;
        if (longitude < minLongitude) minLongitude = longitude;
        if (longitude > maxLongitude) maxLongitude = longitude;
    }
    out += "<bounds minlat=\"";
    appendFixed(out, minLatitude);
    out += "\" minlon=\"";
    appendFixed(out, minLongitude);
    out += "\" maxlat=\"";
    appendFixed(out, maxLatitude);
    out += "\" maxlon=\"";
    appendFixed(out, maxLongitude);
    out += "\"/>\r\n";
}

}  // namespace

void GpxContentHandler::beginPass(int32_t pass) {
    pointElement = pass >= 0 && pass < gpxPasses ? pass : 0;
    // A name left open by a pass that failed part-way must not name the route in the next.
    inName = false;
}

void GpxContentHandler::startElement(std::string_view localName, const XmlAttributes& attributes) {
    if (nameIs(localName, gpxPointElements[pointElement])) {
        if (beginWaypoint() < 0) return;
        const int32_t attributeCount = attributes.length();
        for (int32_t i = 0; i < attributeCount; ++i) {
            std::string_view attribute = attributes.qualifiedName(i);
            if (nameIs(attribute, "lat"))
                itinerary.setLatitude(current, coordinateOf(attributes.value(i)));
            else if (nameIs(attribute, "lon"))
                itinerary.setLongitude(current, coordinateOf(attributes.value(i)));
        }
    } else if (nameIs(localName, "name")) {
        inName = true;
    }
}

void GpxContentHandler::endElement(std::string_view localName) {
    if (nameIs(localName, gpxPointElements[pointElement])) {
        current = -1;
        inName = false;
    } else if (nameIs(localName, "name")) {
        inName = false;
    } else if (nameIs(localName, "gpx")) {
        itinerary.normalise(false);
    }
}

void GpxContentHandler::characters(std::string_view text) {
    if (!inName) return;
    if (current != -1)
        itinerary.setComment(current, text.data(), text.size());
    else if (itinerary.nameLength() == 0)
        itinerary.setName(text);
    inName = false;
}

int32_t readGpx(const std::string& path, Itinerary& itinerary) {
    GpxContentHandler handler(itinerary);
    return parseXmlItinerary(path, handler, gpxPasses);
}

namespace {

void putGpx(TextSink& sink, const Itinerary& itinerary, int32_t option, const std::tm& utc) {
    std::string& out = sink.text;
    out += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\r\n";
    out += "<gpx\r\n";
    out += "version=\"1.0\"\r\n";
    out += "creator=\"Mirovan ";
    out += programVersion;
    out += " (";
    out += text(132);  // the home-page address
    out += ")\"\r\n";
    out += "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n";
    out += "xmlns=\"";
    out += gpxNamespace;
    out += "\"\r\n";
    out += "xmlns:topografix=\"";
    out += topografixNamespace;
    out += "\"\r\n";
    out += "xsi:schemaLocation=\"";
    out += gpxNamespace;
    out.push_back(' ');
    out += gpxNamespace;
    out += "/gpx.xsd ";
    out += topografixNamespace;
    out.push_back(' ');
    out += topografixNamespace;
    out += "/topografix.xsd\">\r\n";
    appendTime(out, utc);
    appendBounds(out, itinerary);
    out += "<rte>\r\n";
    out += "  <name>";
    uint32_t nameLength = 0;
    if (const char* name = itinerary.getName(&nameLength))
        appendXmlText(out, std::string_view(name, nameLength), XmlEncoding::latin1);
    out += "</name>\r\n";
    std::string withoutCommas;
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        const WaypointView w = *itinerary.waypointAt(i);
        out += "<rtept lat=\"";
        appendFixed(out, w.latitude);
        out += "\" lon=\"";
        appendFixed(out, w.longitude);
        out += "\"><name>";
        std::string_view comment = w.comment.value_or(std::string_view());
        if (option) {
            withoutCommas.assign(comment);
            std::erase(withoutCommas, ',');
            comment = withoutCommas;
        }
        appendXmlText(out, comment, XmlEncoding::latin1);
        out += "</name></rtept>\r\n";
        if (!sink.flushIfFull()) return;
    }
    out += "</rte>\r\n";
    out += "</gpx>\r\n";
}

}  // namespace

std::string gpxText(const Itinerary& itinerary, int32_t option, const std::tm& utc) {
    return streamedText([&](TextSink& sink) { putGpx(sink, itinerary, option, utc); });
}

int32_t writeGpx(const std::string& path, const Itinerary& itinerary, int32_t option) {
    return writeStreamedFile(path, [&](TextSink& sink) { putGpx(sink, itinerary, option, currentUtcTime()); });
}

}  // namespace mirovan
