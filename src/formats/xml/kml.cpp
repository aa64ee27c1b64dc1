#include "formats/xml/kml.h"

#include <optional>
#include <string_view>
#include <utility>

#include "core/character_table.h"
#include "core/file_frame.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "core/texts.h"
#include "formats/xml/sax_frame.h"
#include "formats/xml/xml_text.h"

namespace mirovan {
namespace {

// Google Earth's icons for the three roles of a point, by style-map address.
constexpr std::string_view departureStyle = "<styleUrl>root://styleMaps#default+nicon=0x406+hicon=0x416</styleUrl>\r\n";
constexpr std::string_view intermediateStyle = "<styleUrl>root://styleMaps#default+nicon=0x447+hicon=0x457</styleUrl>\r\n";
constexpr std::string_view destinationStyle = "<styleUrl>root://styleMaps#default+nicon=0x467+hicon=0x477</styleUrl>\r\n";

// "<name><![CDATA[...]]></name>": CDATA is not decoded, so the UTF-8 text goes as it is;
// option 1 takes the accents off (and the markup characters out) by the character table.
void appendNameLine(std::string& out, std::string_view text, int32_t option) {
    out += "<name><![CDATA[";
    appendCdataText(out, option != 0 ? replaceCharactersCopy(text, 1) : std::string(text));
    out += "]]></name>\r\n";
}

// A point out of range (the departure of an empty route) is written at 0,0 with an empty name.
void appendPlacemark(std::string& out, const std::optional<WaypointView>& w, std::string_view style, bool alwaysNamed,
                     int32_t option) {
    out += "<Placemark>\r\n";
    const std::string_view comment = w ? w->comment.value_or(std::string_view()) : std::string_view();
    if (alwaysNamed || !comment.empty()) appendNameLine(out, comment, option);
    out += style;
    out += "<Point><coordinates>";
    appendFixed(out, w ? w->longitude : 0.0f);
    out.push_back(',');
    appendFixed(out, w ? w->latitude : 0.0f);
    out += ",0</coordinates></Point>\r\n";
    out += "</Placemark>\r\n";
}

// A Track (gx:Track of KML 2.2, Track of KML 2.3, also inside a gx:MultiTrack) draws a line
// as LineString does, a coord element per point.
enum KmlElement : XmlElement {
    kmlOther, kmlPlacemark, kmlName, kmlPoint, kmlLineString, kmlCoordinates, kmlTrack, kmlTrackCoord
};

constexpr XmlWord kmlVocabulary[] = {
    {"coordinates", kmlCoordinates}, {"Point", kmlPoint}, {"Placemark", kmlPlacemark},
    {"name", kmlName},               {"LineString", kmlLineString}, {"Track", kmlTrack},
    {"coord", kmlTrackCoord},
};

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Appends the "longitude,latitude[,altitude]" tuples of a LineString, separated by any XML
// white space; a tuple without two numbers is passed over.
void appendLinePoints(Itinerary& line, std::string_view text, int32_t& failure) {
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isXmlSpace(text[at])) ++at;
        size_t end = at;
        while (end < text.size() && !isXmlSpace(text[end])) ++end;
        float longitude = 0.0f, latitude = 0.0f;
        if (end > at && scanNumberPair(text.substr(at, end - at), longitude, latitude) == 2) {
            const int32_t index = appendXmlWaypoint(line, failure);
            if (index < 0) return;
            line.setLongitude(index, longitude);
            line.setLatitude(index, latitude);
        }
        at = end;
    }
}

// Appends the point of a Track's coord, "longitude latitude [altitude]" separated by white
// space; an empty coord (a recorder's gap) or one without two numbers is passed over.
void appendTrackPoint(Itinerary& line, std::string_view text, int32_t& failure) {
    const std::string_view longitudeText = decimalPrefix(text);
    if (longitudeText.empty()) return;
    const std::string_view rest = text.substr(size_t(longitudeText.data() + longitudeText.size() - text.data()));
    const std::string_view latitudeText = decimalPrefix(rest);
    if (latitudeText.empty() || latitudeText.data() == rest.data()) return;  // no white space between them
    const int32_t index = appendXmlWaypoint(line, failure);
    if (index < 0) return;
    line.setLongitude(index, narrowToFloat(readDouble(longitudeText)));
    line.setLatitude(index, narrowToFloat(readDouble(latitudeText)));
}

// A Placemark is a waypoint where its first Point holds a longitude and a latitude, named by
// the Placemark's name; a Placemark without one (only a name, an empty Point, coordinates of
// one number) gives none. A file without such a Point takes its route from the first Placemark
// whose LineStrings or Tracks have points: an empty Track leaves the choice to the next one.
class KmlHandler final : public XmlContentHandler {
public:
    explicit KmlHandler(Itinerary& itinerary) : XmlContentHandler(kmlVocabulary), itinerary_(itinerary) {}

    void startElement(XmlElement element, const XmlAttributes&) override {
        if (element == kmlPlacemark) {
            inPlacemark_ = true;
            placed_ = -1;
            name_.clear();
            lineOfCurrent_ = false;
        } else if (inPlacemark_) {
            if (element == kmlName) {
                inName_ = true;
            } else if (element == kmlPoint) {
                inPoint_ = placed_ < 0;  // a MultiGeometry's later Points are not read
            } else if (element == kmlLineString || element == kmlTrack) {
                inLine_ = line_.isEmpty() || lineOfCurrent_;
            } else if (element == kmlCoordinates) {
                inCoordinates_ = inPoint_;
                inLineCoordinates_ = !inPoint_ && inLine_;
            } else if (element == kmlTrackCoord) {
                inTrackCoord_ = !inPoint_ && inLine_;
            }
        }
    }

    void endElement(XmlElement element) override {
        switch (element) {
        case kmlPlacemark:
            if (lineOfCurrent_ && !lineNamed_) {
                lineNamed_ = true;
                lineName_ = name_;
            }
            inPlacemark_ = false;
            inName_ = inPoint_ = inCoordinates_ = inLine_ = inLineCoordinates_ = inTrackCoord_ = false;
            return;
        case kmlName: inName_ = false; return;
        case kmlPoint: inPoint_ = false; return;
        case kmlLineString:
        case kmlTrack: inLine_ = false; return;
        case kmlCoordinates: inCoordinates_ = inLineCoordinates_ = false; return;
        case kmlTrackCoord: inTrackCoord_ = false; return;
        default: return;
        }
    }

    void characters(std::string_view text) override {
        if (!inPlacemark_) return;
        if (inCoordinates_) {
            inCoordinates_ = false;  // a second coordinates element is not read
            float longitude = 0.0f, latitude = 0.0f;
            if (scanNumberPair(text, longitude, latitude) != 2) return;
            placed_ = appendXmlWaypoint(itinerary_, failure);
            if (placed_ < 0) return;
            inPoint_ = false;
            itinerary_.setLongitude(placed_, longitude);
            itinerary_.setLatitude(placed_, latitude);
            if (!name_.empty()) itinerary_.setComment(placed_, name_.data(), name_.size());
        } else if (inLineCoordinates_) {
            appendLinePoints(line_, text, failure);
            lineOfCurrent_ = !line_.isEmpty();
            inLineCoordinates_ = false;
        } else if (inTrackCoord_) {
            appendTrackPoint(line_, text, failure);
            lineOfCurrent_ = !line_.isEmpty();
            inTrackCoord_ = false;
        } else if (inName_) {
            name_.assign(text);
            if (placed_ >= 0) itinerary_.setComment(placed_, text.data(), text.size());
            inName_ = false;
        }
    }

    bool expectsText() const override {
        return inPlacemark_ && (inName_ || inCoordinates_ || inLineCoordinates_ || inTrackCoord_);
    }

    // The Points' waypoints, their 0,0 dropped, whether or not the file has a kml root; a file
    // without a Point takes the line.
    void finish() {
        if (!itinerary_.isEmpty() || line_.isEmpty()) {
            itinerary_.normalise(true);
            return;
        }
        if (!replaceWaypoints(itinerary_, line_, failure)) return;
        itinerary_.normalise(false);
        if (!lineName_.empty() && itinerary_.nameLength() == 0) itinerary_.setName(lineName_);
    }

private:
    Itinerary& itinerary_;
    Itinerary line_;          // the points of the first LineString Placemark
    std::string lineName_;    // its name
    std::string name_;        // the open Placemark's name
    int32_t placed_ = -1;     // the waypoint the open Placemark's Point gave, -1 before one
    bool inPlacemark_ = false;
    bool inName_ = false;     // the next text is the Placemark's name
    bool inPoint_ = false;    // inside the Point whose coordinates are read
    bool inCoordinates_ = false;      // the next text holds the Point's coordinates
    bool inLine_ = false;             // inside a LineString whose points are taken
    bool inLineCoordinates_ = false;  // the next text holds the LineString's coordinates
    bool inTrackCoord_ = false;       // the next text holds one point of a Track
    bool lineOfCurrent_ = false;      // the open Placemark gave the line its points
    bool lineNamed_ = false;          // the line's Placemark has ended
};

}  // namespace

namespace {

template <typename Parse>
int32_t parseWithKmlHandler(Itinerary& itinerary, Parse parse) {
    KmlHandler handler(itinerary);
    const int32_t status = parse(handler);
    handler.finish();
    return status != 0 ? status : handler.failure;
}

}  // namespace

int32_t parseKmlPieces(const XmlPieceSource& produce, Itinerary& itinerary) {
    return parseWithKmlHandler(itinerary, [&](KmlHandler& handler) { return parseXmlPieces(produce, handler); });
}

int32_t parseKmlInChunks(std::string_view bytes, Itinerary& itinerary, size_t chunkSize) {
    return parseWithKmlHandler(itinerary,
                               [&](KmlHandler& handler) { return parseXmlDocument(bytes, handler, chunkSize); });
}

int32_t parseKml(std::string_view bytes, Itinerary& itinerary) {
    return parseKmlInChunks(bytes, itinerary, xmlChunkSize);
}

namespace {

void putKml(TextSink& sink, const Itinerary& itinerary, int32_t option) {
    const int32_t count = itinerary.count();
    std::string& out = sink.text;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    out += "<kml xmlns=\"http://earth.google.com/kml/2.0\">\r\n";
    out += "<Document>\r\n";
    out += "<Style id=\"roadStyle\"><LineStyle><color>7fcf0064</color><width>6</width></LineStyle></Style>";
    out += "<open>1</open>\r\n";
    out += "<description><![CDATA[Generated by <a href=\"";
    out += text(TextId::homeAddress);
    out += "\">Mirovan ";
    out += programVersion;
    out += "</a>.]]></description>\r\n";
    uint32_t nameLength = 0;
    const char* name = itinerary.getName(&nameLength);
    appendNameLine(out, name ? std::string_view(name, nameLength) : std::string_view(), option);

    out += "<Placemark>\r\n";
    out += "<name>Route (";
    appendInt(out, count);
    out += " waypoints)</name>\r\n";
    out += "<styleUrl>#roadStyle</styleUrl>\r\n";
    out += "<MultiGeometry><LineString><coordinates>";
    for (int32_t i = 0; i < count; ++i) {
        appendFixed(out, itinerary.longitudeAt(i));
        out.push_back(',');
        appendFixed(out, itinerary.latitudeAt(i));
        out += ",0 ";
        if (!sink.flushIfFull()) return;
    }
    out += "</coordinates></LineString></MultiGeometry>\r\n";
    out += "</Placemark>\r\n";

    out += "<Folder>\r\n";
    appendNameLine(out, "Waypoints", option);
    appendPlacemark(out, itinerary.waypointAt(0), departureStyle, true, option);
    if (count >= 2) {
        for (int32_t i = 1; i < count - 1; ++i) {
            appendPlacemark(out, itinerary.waypointAt(i), intermediateStyle, false, option);
            if (!sink.flushIfFull()) return;
        }
        appendPlacemark(out, itinerary.waypointAt(count - 1), destinationStyle, true, option);
    }
    out += "</Folder>\r\n";
    out += "</Document>\r\n";
    out += "</kml>\r\n";
}

}  // namespace

std::string kmlText(const Itinerary& itinerary, int32_t option) {
    return streamedText([&](TextSink& sink) { putKml(sink, itinerary, option); });
}

int32_t writeKml(const std::string& path, const Itinerary& itinerary, int32_t option) {
    return writeStreamedFile(path, [&](TextSink& sink) { putKml(sink, itinerary, option); });
}

}  // namespace mirovan
