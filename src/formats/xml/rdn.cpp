#include "formats/xml/rdn.h"

#include <string_view>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "formats/xml/xml_text.h"

namespace mirovan {
namespace {

void appendDateLines(std::string& out, const std::tm& localTime) {
    out += "\t\t<DATE>";
    appendZeroPadded(out, localTime.tm_mday, 2);
    out.push_back('/');
    appendZeroPadded(out, localTime.tm_mon + 1, 2);
    out.push_back('/');
    appendZeroPadded(out, localTime.tm_year + 1900, 4);
    out += "</DATE>\r\n";
    out += "\t\t<HEURE>";
    appendZeroPadded(out, localTime.tm_hour, 2);
    out.push_back(':');
    appendZeroPadded(out, localTime.tm_min, 2);
    out.push_back(':');
    appendZeroPadded(out, localTime.tm_sec, 2);
    out += "</HEURE>\r\n";
}

}  // namespace

void RdnContentHandler::startElement(std::string_view localName, const XmlAttributes&) {
    if (nameIs(localName, "ETAPE")) {
        beginWaypoint();
    } else if (current != -1) {
        if (nameIs(localName, "POSITION"))
            inPosition = true;
        else if (nameIs(localName, "DESCRIPTION_ETAPE"))
            inDescription = true;
    }
}

void RdnContentHandler::endElement(std::string_view localName) {
    if (nameIs(localName, "ETAPE")) {
        current = -1;
        inPosition = inDescription = false;
    } else if (nameIs(localName, "POSITION")) {
        inPosition = false;
    } else if (nameIs(localName, "DESCRIPTION_ETAPE")) {
        inDescription = false;
    } else if (nameIs(localName, "RANDONNEE")) {
        itinerary.normalise(false);
    }
}

void RdnContentHandler::characters(std::string_view text) {
    if (current == -1) return;
    if (inPosition) {
        // Latitude first: the reverse of KML's order.
        float latitude = 0.0f, longitude = 0.0f;
        int read = scanNumberPair(text, latitude, longitude);
        if (read >= 1) itinerary.setLatitude(current, latitude);
        if (read == 2) itinerary.setLongitude(current, longitude);
        inPosition = false;
    } else if (inDescription) {
        itinerary.setComment(current, text.data(), text.size());
        inDescription = false;
    }
}

int32_t readRdn(const std::string& path, Itinerary& itinerary) {
    RdnContentHandler handler(itinerary);
    return parseXmlItinerary(path, handler, 1);
}

namespace {

void putRdn(TextSink& sink, const Itinerary& itinerary, const std::tm& localTime) {
    std::string& out = sink.text;
    out += "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n";
    out += "<RANDONNEE>\r\n";
    out += "\t<ENTETE>\r\n";
    out += "\t\t<VERSION_XML>1.1</VERSION_XML>\r\n";
    out += "\t\t<VERSION_BASE>IHA03AA</VERSION_BASE>\r\n";
    appendDateLines(out, localTime);
    out += "\t</ENTETE>\r\n";
    out += "\t<INFORMATIONS>\r\n";
    out += "\t\t<NB_ETAPES>";
    appendInt(out, itinerary.count());
    out += "</NB_ETAPES>\r\n";
    out += "\t\t<DESCRIPTION>";
    uint32_t nameLength = 0;
    if (const char* name = itinerary.getName(&nameLength))
        appendXmlText(out, std::string_view(name, nameLength), XmlEncoding::windows1252);
    out += "</DESCRIPTION>\r\n";
    out += "\t</INFORMATIONS>\r\n";
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        const WaypointView w = *itinerary.waypointAt(i);
        out += "\t<ETAPE>\r\n";
        out += "\t\t<POSITION>";
        appendFixed(out, w.latitude);
        out.push_back(',');
        appendFixed(out, w.longitude);
        out += "</POSITION>\r\n";
        out += "\t\t<ALTITUDE>0.000000</ALTITUDE>\r\n";
        if (w.comment && !w.comment->empty()) {
            out += "\t\t<DESCRIPTION_ETAPE>";
            appendXmlText(out, *w.comment, XmlEncoding::windows1252);
            out += "</DESCRIPTION_ETAPE>\r\n";
        }
        out += "\t</ETAPE>\r\n";
        if (!sink.flushIfFull()) return;
    }
    out += "</RANDONNEE>\r\n";
}

}  // namespace

std::string rdnText(const Itinerary& itinerary, const std::tm& localTime) {
    return streamedText([&](TextSink& sink) { putRdn(sink, itinerary, localTime); });
}

int32_t writeRdn(const std::string& path, const Itinerary& itinerary, int32_t) {
    return writeStreamedFile(path, [&](TextSink& sink) { putRdn(sink, itinerary, currentLocalTime()); });
}

}  // namespace mirovan
