#include "formats/xml/kml.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "core/character_table.h"
#include "core/course_clock.h"
#include "core/file_frame.h"
#include "core/loss_report.h"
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

// A Track (gx:Track of KML 2.2, Track of KML 2.3, also inside a gx:MultiTrack) draws a line
// as LineString does, a coord element per point, its times in the `when` elements beside them.
enum KmlElement : XmlElement {
    kmlOther, kmlPlacemark, kmlName, kmlPoint, kmlLineString, kmlCoordinates, kmlTrack, kmlTrackCoord, kmlWhen
};

constexpr XmlWord kmlVocabulary[] = {
    {"coordinates", kmlCoordinates}, {"Point", kmlPoint}, {"Placemark", kmlPlacemark},
    {"name", kmlName},               {"LineString", kmlLineString}, {"Track", kmlTrack},
    {"coord", kmlTrackCoord},        {"when", kmlWhen},
};

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// "longitude,latitude[,altitude]": the position, and the height when the third value is there.
bool readTuple(std::string_view tuple, float& longitude, float& latitude, std::optional<double>& height) {
    if (scanNumberPair(tuple, longitude, latitude) != 2) return false;
    height.reset();
    const size_t first = tuple.find(','), second = tuple.find(',', first + 1);
    if (second != std::string_view::npos) {
        const std::string_view altitude = decimalPrefix(tuple.substr(second + 1));
        if (!altitude.empty()) height = readDouble(altitude);
    }
    return true;
}

// Appends a point with its height; its index, or -1.
int32_t appendKmlPoint(Itinerary& line, float longitude, float latitude, std::optional<double> height,
                       int32_t& failure) {
    const int32_t index = appendXmlWaypoint(line, failure);
    if (index < 0) return -1;
    line.setLongitude(index, longitude);
    line.setLatitude(index, latitude);
    if (height && !line.setHeight(index, *height)) failure = 1;
    return index;
}

// Appends the "longitude,latitude[,altitude]" tuples of a LineString, separated by any XML
// white space; a tuple without two numbers is passed over.
void appendLinePoints(Itinerary& line, std::string_view text, int32_t& failure) {
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isXmlSpace(text[at])) ++at;
        size_t end = at;
        while (end < text.size() && !isXmlSpace(text[end])) ++end;
        float longitude = 0.0f, latitude = 0.0f;
        std::optional<double> height;
        if (end > at && readTuple(text.substr(at, end - at), longitude, latitude, height) &&
            appendKmlPoint(line, longitude, latitude, height, failure) < 0)
            return;
        at = end;
    }
}

// Appends the point of a Track's coord, "longitude latitude [altitude]" separated by white
// space; its index, or -1 for an empty coord (a recorder's gap) or one without two numbers.
int32_t appendTrackPoint(Itinerary& line, std::string_view text, int32_t& failure) {
    const std::string_view longitudeText = decimalPrefix(text);
    if (longitudeText.empty()) return -1;
    const std::string_view rest = text.substr(size_t(longitudeText.data() + longitudeText.size() - text.data()));
    const std::string_view latitudeText = decimalPrefix(rest);
    if (latitudeText.empty() || latitudeText.data() == rest.data()) return -1;  // no white space between them
    const std::string_view after = rest.substr(size_t(latitudeText.data() + latitudeText.size() - rest.data()));
    const std::string_view altitudeText = decimalPrefix(after);
    std::optional<double> height;
    if (!altitudeText.empty() && altitudeText.data() != after.data()) height = readDouble(altitudeText);
    return appendKmlPoint(line, narrowToFloat(readDouble(longitudeText)), narrowToFloat(readDouble(latitudeText)),
                          height, failure);
}

// A Placemark's first Point that holds a longitude and a latitude is a point named by the
// Placemark's name (a Placemark with only a name, an empty Point, coordinates of one number
// gives none). Every LineString and Track with points is a part of the route's line, in file
// order; the parts of a Placemark are named by it. A file without a line has its Points as
// the route; with one, a Point at a point of the line names it, and the others are waypoints
// beside the route. Heights all 0 (what most writers put for none) are no heights.
class KmlHandler final : public XmlContentHandler {
public:
    explicit KmlHandler(Itinerary& itinerary) : XmlContentHandler(kmlVocabulary), itinerary_(itinerary) {}

    void startElement(XmlElement element, const XmlAttributes&) override {
        if (element == kmlPlacemark) {
            inPlacemark_ = true;
            placed_ = -1;
            name_.clear();
            lineOfCurrent_ = false;
            firstPartOfCurrent_ = line_.partCount();
            pointTime_.reset();
        } else if (inPlacemark_) {
            if (element == kmlName) {
                inName_ = true;
            } else if (element == kmlPoint) {
                inPoint_ = placed_ < 0;  // a MultiGeometry's later Points are not read
            } else if (element == kmlLineString || element == kmlTrack) {
                inLine_ = true;
                inTrack_ = element == kmlTrack;
                lineStart_ = line_.count();
                line_.beginPart();
                trackIndexes_.clear();
                trackTimes_.clear();
            } else if (element == kmlCoordinates) {
                inCoordinates_ = inPoint_;
                inLineCoordinates_ = !inPoint_ && inLine_;
            } else if (element == kmlTrackCoord) {
                inTrackCoord_ = !inPoint_ && inLine_;
            } else if (element == kmlWhen) {
                inWhen_ = true;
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
            if (!name_.empty())
                for (int32_t p = firstPartOfCurrent_; p < line_.partCount(); ++p) line_.setPartName(p, name_);
            if (placed_ >= 0 && pointTime_ && !itinerary_.setTime(placed_, *pointTime_)) failure = 1;
            inPlacemark_ = false;
            inName_ = inPoint_ = inCoordinates_ = inLine_ = inLineCoordinates_ = inTrackCoord_ = inWhen_ = false;
            return;
        case kmlName: inName_ = false; return;
        case kmlPoint: inPoint_ = false; return;
        case kmlLineString:
        case kmlTrack:
            if (inTrack_) giveTrackTimes();
            inLine_ = inTrack_ = false;
            return;
        case kmlCoordinates: inCoordinates_ = inLineCoordinates_ = false; return;
        case kmlTrackCoord: inTrackCoord_ = false; return;
        case kmlWhen: inWhen_ = false; return;
        default: return;
        }
    }

    void characters(std::string_view text) override {
        if (!inPlacemark_) return;
        if (inCoordinates_) {
            inCoordinates_ = false;  // a second coordinates element is not read
            float longitude = 0.0f, latitude = 0.0f;
            std::optional<double> height;
            if (!readTuple(skipWhiteSpace(text), longitude, latitude, height)) return;
            placed_ = appendKmlPoint(itinerary_, longitude, latitude, height, failure);
            if (placed_ < 0) return;
            inPoint_ = false;
            if (!name_.empty()) itinerary_.setComment(placed_, name_.data(), name_.size());
        } else if (inLineCoordinates_) {
            appendLinePoints(line_, text, failure);
            lineOfCurrent_ = lineOfCurrent_ || line_.count() > lineStart_;
            inLineCoordinates_ = false;
        } else if (inTrackCoord_) {
            trackIndexes_.push_back(appendTrackPoint(line_, text, failure));
            lineOfCurrent_ = lineOfCurrent_ || line_.count() > lineStart_;
            inTrackCoord_ = false;
        } else if (inWhen_) {
            int64_t time = 0;
            const bool read = readXsdDateTime(text, time);
            if (inTrack_) trackTimes_.push_back(read ? time : std::numeric_limits<int64_t>::min());
            else if (read) pointTime_ = time;  // a Point's TimeStamp
            inWhen_ = false;
        } else if (inName_) {
            name_.assign(text);
            if (placed_ >= 0) itinerary_.setComment(placed_, text.data(), text.size());
            inName_ = false;
        }
    }

    bool expectsText() const override {
        return inPlacemark_ && (inName_ || inCoordinates_ || inLineCoordinates_ || inTrackCoord_ || inWhen_);
    }

    // The Points' waypoints, their 0,0 dropped, whether or not the file has a kml root; a file
    // with a line takes the line, named by the Points on it.
    void finish() {
        if (line_.isEmpty()) {
            dropZeroHeights(itinerary_);
            itinerary_.normalise(true);
            return;
        }
        const bool named = itinerary_.nameLength() > 0 || !itinerary_.isEmpty();
        if (namesOneForOne()) {  // a Point a point of the line, in its order, as this program writes
            itinerary_ = std::move(line_);
            finishLine(named);
            return;
        }
        std::vector<Waypoint> points;
        points.reserve(size_t(itinerary_.count()));
        for (int32_t i = 0; i < itinerary_.count(); ++i) points.push_back(itinerary_.waypointCopyAt(i));
        itinerary_ = std::move(line_);
        // One line alone is the route itself: its name is the route's, not a part's.
        if (itinerary_.partCount() == 1) itinerary_.setPartName(0, std::nullopt);
        dropZeroHeights(points);
        dropZeroHeights(itinerary_);
        for (Waypoint& aside : nameLinePoints(itinerary_, std::move(points)))
            if (!(aside.longitude == 0.0f && aside.latitude == 0.0f) && itinerary_.addSideWaypoint(std::move(aside)) < 0)
                failure = 1;
        finishLine(named);
    }

private:
    void finishLine(bool named) {
        itinerary_.normalise(false);
        if (!lineName_.empty() && !named) itinerary_.setName(lineName_);
    }

    // Whether the Points are the line's points one for one, in its order: their names (and
    // types) then go to the line's points in one pass, with nothing beside the route.
    bool namesOneForOne() {
        if (itinerary_.count() != line_.count()) return false;
        for (int32_t i = 0; i < line_.count(); ++i)
            if (itinerary_.longitudeAt(i) != line_.longitudeAt(i) || itinerary_.latitudeAt(i) != line_.latitudeAt(i))
                return false;
        for (int32_t i = 0; i < line_.count(); ++i) {
            uint32_t length = 0;
            if (const char* comment = itinerary_.commentAt(i, &length); comment && !line_.setComment(i, comment, length))
                failure = 1;
        }
        dropZeroHeights(line_);
        return true;
    }

    // The `when` of a Track with its coord in order (a gap's coord takes its `when` along).
    void giveTrackTimes() {
        const size_t pairs = std::min(trackIndexes_.size(), trackTimes_.size());
        for (size_t k = 0; k < pairs; ++k)
            if (trackIndexes_[k] >= 0 && trackTimes_[k] != std::numeric_limits<int64_t>::min() &&
                !line_.setTime(trackIndexes_[k], trackTimes_[k]))
                failure = 1;
    }

    // Heights all 0 in a line (or among the Points) are no heights: most writers put 0 for none.
    static void dropZeroHeights(Itinerary& itinerary) {
        if (!itinerary.hasHeights()) return;
        for (int32_t p = 0; p < itinerary.partCount(); ++p) {
            bool zeros = true;
            for (int32_t i = itinerary.partStart(p); zeros && i < itinerary.partEnd(p); ++i)
                zeros = itinerary.heightAt(i).value_or(0.0) == 0.0;
            for (int32_t i = itinerary.partStart(p); zeros && i < itinerary.partEnd(p); ++i) itinerary.clearHeight(i);
        }
        if (!itinerary.hasHeights()) itinerary.clearHeights();
    }

    static void dropZeroHeights(std::vector<Waypoint>& points) {
        for (const Waypoint& w : points)
            if (w.height.value_or(0.0) != 0.0) return;
        for (Waypoint& w : points) w.height.reset();
    }

    Itinerary& itinerary_;
    Itinerary line_;          // the points of every LineString and Track, a part each
    std::string lineName_;    // the first line's Placemark's name
    std::string name_;        // the open Placemark's name
    int32_t placed_ = -1;     // the waypoint the open Placemark's Point gave, -1 before one
    int32_t firstPartOfCurrent_ = 0;  // the first part of the open Placemark's lines
    int32_t lineStart_ = 0;           // where the open line's points start
    std::vector<int32_t> trackIndexes_;  // the open Track's coord, as points (-1 for a gap)
    std::vector<int64_t> trackTimes_;    // its when, in order
    std::optional<int64_t> pointTime_;   // the open Placemark's TimeStamp
    bool inPlacemark_ = false;
    bool inName_ = false;     // the next text is the Placemark's name
    bool inPoint_ = false;    // inside the Point whose coordinates are read
    bool inCoordinates_ = false;      // the next text holds the Point's coordinates
    bool inLine_ = false;             // inside a LineString or Track
    bool inTrack_ = false;            // inside a Track
    bool inLineCoordinates_ = false;  // the next text holds the LineString's coordinates
    bool inTrackCoord_ = false;       // the next text holds one point of a Track
    bool inWhen_ = false;             // the next text is a time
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

// What a route holds beyond positions and names, which the document then carries.
struct KmlExtras {
    bool heights = false;  // coordinates with the height, altitudeMode clampToGround
    bool times = false;    // parts whose every point has a time are drawn as a gx:Track
    bool parts = false;    // a Placemark a part
    bool any() const { return heights || times || parts; }
};

// A route point's coordinates: ",height" where it has one (the route has heights), else ",0"
// as the document always had, or nothing after the latitude in a route with heights.
void appendCoordinates(std::string& out, float longitude, float latitude, std::optional<double> height, bool heights) {
    appendFixed(out, longitude);
    out.push_back(',');
    appendFixed(out, latitude);
    if (!heights) {
        out += ",0";
    } else if (height) {
        out.push_back(',');
        appendFixed(out, *height, 2);
    }
}

constexpr std::string_view clampToGround = "<altitudeMode>clampToGround</altitudeMode>";

// A point out of range (the departure of an empty route) is written at 0,0 with an empty name.
void appendPlacemark(std::string& out, const std::optional<WaypointView>& w, std::string_view style, bool alwaysNamed,
                     int32_t option, bool heights) {
    out += "<Placemark>\r\n";
    const std::string_view comment = w ? w->comment.value_or(std::string_view()) : std::string_view();
    if (alwaysNamed || !comment.empty()) appendNameLine(out, comment, option);
    out += style;
    out += "<Point>";
    if (heights) out += clampToGround;
    out += "<coordinates>";
    appendCoordinates(out, w ? w->longitude : 0.0f, w ? w->latitude : 0.0f, w ? w->height : std::nullopt, heights);
    out += "</coordinates></Point>\r\n";
    out += "</Placemark>\r\n";
}

// A waypoint beside the route: a Point Placemark, with its time as a TimeStamp.
void appendSidePlacemark(std::string& out, const Waypoint& w, int32_t option, bool heights) {
    out += "<Placemark>\r\n";
    if (w.comment) appendNameLine(out, *w.comment, option);
    if (w.time) {
        out += "<TimeStamp><when>";
        appendUtcDateTime(out, *w.time);
        out += "</when></TimeStamp>\r\n";
    }
    out += intermediateStyle;
    out += "<Point>";
    if (heights) out += clampToGround;
    out += "<coordinates>";
    appendCoordinates(out, w.longitude, w.latitude, w.height, heights);
    out += "</coordinates></Point>\r\n";
    out += "</Placemark>\r\n";
}

bool everyPointTimed(const Itinerary& itinerary, int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i)
        if (!itinerary.timeAt(i)) return false;
    return end > first;
}

// The line of points first .. end-1: a gx:Track when each has a time, else a LineString (whose
// times, if any, are left out); false when the sink failed.
bool putKmlLine(TextSink& sink, const Itinerary& itinerary, int32_t first, int32_t end, const KmlExtras& extras) {
    std::string& out = sink.text;
    if (extras.times && everyPointTimed(itinerary, first, end)) {
        out += "<gx:Track>";
        if (extras.heights) out += clampToGround;
        out += "\r\n";
        for (int32_t i = first; i < end; ++i) {
            out += "<when>";
            appendUtcDateTime(out, *itinerary.timeAt(i));
            out += "</when>\r\n";
        }
        for (int32_t i = first; i < end; ++i) {
            out += "<gx:coord>";
            appendFixed(out, itinerary.longitudeAt(i));
            out.push_back(' ');
            appendFixed(out, itinerary.latitudeAt(i));
            if (const std::optional<double> h = itinerary.heightAt(i)) {
                out.push_back(' ');
                appendFixed(out, *h, 2);
            }
            out += "</gx:coord>\r\n";
            if (!sink.flushIfFull()) return false;
        }
        out += "</gx:Track>\r\n";
        return true;
    }
    uint64_t timed = 0;
    out += "<MultiGeometry><LineString>";
    if (extras.heights) out += clampToGround;
    out += "<coordinates>";
    for (int32_t i = first; i < end; ++i) {
        appendCoordinates(out, itinerary.longitudeAt(i), itinerary.latitudeAt(i), itinerary.heightAt(i), extras.heights);
        out.push_back(' ');
        timed += itinerary.timeAt(i) ? 1 : 0;
        if (!sink.flushIfFull()) return false;
    }
    out += "</coordinates></LineString></MultiGeometry>\r\n";
    reportLoss(LossKind::timesLeftOut, timed);
    return true;
}

void putKml(TextSink& sink, const Itinerary& itinerary, int32_t option) {
    const int32_t count = itinerary.count();
    const KmlExtras extras{itinerary.hasHeights(), itinerary.hasTimes(), itinerary.partCount() > 1};
    std::string& out = sink.text;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    // A route with times needs gx:Track, Google's extension of KML 2.2.
    out += extras.times ? "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\r\n"
                        : "<kml xmlns=\"http://earth.google.com/kml/2.0\">\r\n";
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

    // The route as one Placemark, or a Placemark a part named after it.
    const int32_t parts = extras.parts ? itinerary.partCount() : 1;
    for (int32_t p = 0; p < parts; ++p) {
        const int32_t first = extras.parts ? itinerary.partStart(p) : 0;
        const int32_t end = extras.parts ? itinerary.partEnd(p) : count;
        out += "<Placemark>\r\n";
        if (!extras.parts) {
            out += "<name>Route (";
            appendInt(out, count);
            out += " waypoints)</name>\r\n";
        } else if (const std::optional<std::string_view> partName = itinerary.partName(p)) {
            appendNameLine(out, *partName, option);
        }
        out += "<styleUrl>#roadStyle</styleUrl>\r\n";
        if (!putKmlLine(sink, itinerary, first, end, extras)) return;
        out += "</Placemark>\r\n";
    }

    out += "<Folder>\r\n";
    appendNameLine(out, "Waypoints", option);
    appendPlacemark(out, itinerary.waypointAt(0), departureStyle, true, option, extras.heights);
    if (count >= 2) {
        for (int32_t i = 1; i < count - 1; ++i) {
            appendPlacemark(out, itinerary.waypointAt(i), intermediateStyle, false, option, extras.heights);
            if (!sink.flushIfFull()) return;
        }
        appendPlacemark(out, itinerary.waypointAt(count - 1), destinationStyle, true, option, extras.heights);
    }
    for (const Waypoint& w : itinerary.sideWaypoints()) appendSidePlacemark(out, w, option, extras.heights);
    out += "</Folder>\r\n";
    out += "</Document>\r\n";
    out += "</kml>\r\n";
    uint64_t typed = 0;
    for (int32_t i = 0; i < count; ++i) typed += itinerary.pointTypeAt(i) != CoursePointType::generic ? 1 : 0;
    for (const Waypoint& w : itinerary.sideWaypoints()) typed += w.pointType != CoursePointType::generic ? 1 : 0;
    reportLoss(LossKind::pointTypesLeftOut, typed);
}

}  // namespace

std::string kmlText(const Itinerary& itinerary, int32_t option) {
    return streamedText([&](TextSink& sink) { putKml(sink, itinerary, option); });
}

int32_t writeKml(const std::string& path, const Itinerary& itinerary, int32_t option) {
    return writeStreamedFile(path, [&](TextSink& sink) { putKml(sink, itinerary, option); });
}

}  // namespace mirovan
