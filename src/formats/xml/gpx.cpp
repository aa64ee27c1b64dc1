#include "formats/xml/gpx.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/file_frame.h"
#include "core/file_names.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "core/texts.h"
#include "formats/xml/sax_frame.h"
#include "formats/xml/xml_text.h"

namespace mirovan {
namespace {

constexpr std::string_view gpxNamespace = "http://www.topografix.com/GPX/1/0";
constexpr std::string_view topografixNamespace = "http://www.topografix.com/GPX/Private/TopoGrafix/0/2";

float coordinateOf(std::string_view value) { return narrowToFloat(readDouble(value)); }

void appendTime(std::string& out, const std::tm& utc) {
    out += "<time>";
    appendIsoUtcTime(out, utc);
    out += "</time>\r\n";
}

// The bounds of the route's points and of the waypoints beside it.
void appendBounds(std::string& out, const Itinerary& itinerary) {
    float minLatitude = itinerary.latitudeAt(0), maxLatitude = minLatitude;
    float minLongitude = itinerary.longitudeAt(0), maxLongitude = minLongitude;
    auto widen = [&](float latitude, float longitude) {
        if (latitude < minLatitude) minLatitude = latitude;
        if (latitude > maxLatitude) maxLatitude = latitude;
        if (longitude < minLongitude) minLongitude = longitude;
        if (longitude > maxLongitude) maxLongitude = longitude;
    };
    for (int32_t i = 1; i < itinerary.count(); ++i) widen(itinerary.latitudeAt(i), itinerary.longitudeAt(i));
    const std::vector<Waypoint>& beside = itinerary.sideWaypoints();
    if (itinerary.isEmpty() && !beside.empty()) {
        minLatitude = maxLatitude = beside[0].latitude;
        minLongitude = maxLongitude = beside[0].longitude;
    }
    for (const Waypoint& w : beside) widen(w.latitude, w.longitude);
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

enum GpxElement : XmlElement {
    gpxOther,
    gpxRoutePoint,  // the three point kinds first, in the order they are preferred
    gpxTrackPoint,
    gpxWaypoint,
    gpxName,
    gpxComment,
    gpxDescription,
    gpxRoot,
    gpxAboutTheFile,  // author, person, link, email, copyright: their names name no point or route
    gpxMetadata,
    gpxRoute,    // rte: a part of the route points
    gpxTrack,    // trk: its name names its segments
    gpxSegment,  // trkseg: a part of the track points
    gpxHeight,   // ele
    gpxTime,
    gpxType,
};

// The words of every point first: the look-up goes through the list in order.
constexpr XmlWord gpxVocabulary[] = {
    {"trkpt", gpxTrackPoint}, {"ele", gpxHeight},       {"time", gpxTime},
    {"rtept", gpxRoutePoint}, {"wpt", gpxWaypoint},
    {"name", gpxName},        {"cmt", gpxComment},      {"desc", gpxDescription},
    {"gpx", gpxRoot},         {"author", gpxAboutTheFile}, {"person", gpxAboutTheFile},
    {"link", gpxAboutTheFile}, {"email", gpxAboutTheFile}, {"copyright", gpxAboutTheFile},
    {"metadata", gpxMetadata}, {"rte", gpxRoute},       {"trk", gpxTrack},
    {"trkseg", gpxSegment},   {"type", gpxType},
};

constexpr int pointKinds = 3;  // route points, track points, waypoints
constexpr int routeKind = gpxRoutePoint - gpxRoutePoint;
constexpr int trackKind = gpxTrackPoint - gpxRoutePoint;
constexpr int waypointKind = gpxWaypoint - gpxRoutePoint;

// The points of one kind as the file gives them, and the point of that kind being read.
struct PointsOfKind {
    Itinerary* points = nullptr;
    int32_t current = -1;   // -1 outside a point of this kind
    bool inName = false;    // between a name start tag and its text
    bool named = false;     // the current point's name gave its comment
    std::string comment;    // the current point's cmt, then desc: its comment when it has no name
    std::string description;
};

// The "<rtept", "<trkpt" and "<wpt" marks of the document: a cheap count that sizes the
// itineraries and picks the kind read straight into the caller's itinerary. Prefixed or
// upper-case names are not counted; they are read all the same.
std::array<size_t, pointKinds> countPointMarks(std::string_view document) {
    std::array<size_t, pointKinds> counts{};
    for (size_t at = document.find('<'); at != std::string_view::npos; at = document.find('<', at + 1)) {
        std::string_view tag = document.substr(at + 1, 5);
        if (tag == "trkpt")
            ++counts[trackKind];
        else if (tag == "rtept")
            ++counts[routeKind];
        else if (tag.starts_with("wpt"))
            ++counts[waypointKind];
    }
    return counts;
}

// A waypoint stands for a point of the route when it lies exactly there with the same name (as
// the track writers that repeat the named points as waypoints write it); the others, unnamed
// points' positions included, are beside the route: the route stays as the file gives it.
void keepBesideTheRoute(Itinerary& route, const std::vector<Waypoint>& waypoints) {
    // One pass over the route, each of its points looked up among the waypoints sorted by
    // position: linear in the route, however long.
    std::vector<size_t> byPosition(waypoints.size());
    for (size_t k = 0; k < byPosition.size(); ++k) byPosition[k] = k;
    auto before = [&](size_t a, size_t b) {
        const Waypoint &x = waypoints[a], &y = waypoints[b];
        return x.latitude < y.latitude || (x.latitude == y.latitude && x.longitude < y.longitude);
    };
    std::sort(byPosition.begin(), byPosition.end(), before);
    std::vector<bool> standsForAPoint(waypoints.size(), false);
    for (int32_t i = 0; i < route.count(); ++i) {
        const float latitude = route.latitudeAt(i), longitude = route.longitudeAt(i);
        auto at = std::partition_point(byPosition.begin(), byPosition.end(), [&](size_t k) {
            const Waypoint& w = waypoints[k];
            return w.latitude < latitude || (w.latitude == latitude && w.longitude < longitude);
        });
        for (; at != byPosition.end() && waypoints[*at].latitude == latitude && waypoints[*at].longitude == longitude;
             ++at) {
            uint32_t length = 0;
            const char* own = route.commentAt(i, &length);
            const std::optional<std::string>& name = waypoints[*at].comment;
            if (own && name && std::string_view(own, length) == *name) standsForAPoint[*at] = true;
        }
    }
    for (size_t k = 0; k < waypoints.size(); ++k) {
        if (standsForAPoint[k]) continue;
        Waypoint beside = waypoints[k];
        beside.kind = kindOrdinary;
        route.addSideWaypoint(std::move(beside));
    }
}

class GpxHandler final : public XmlContentHandler {
public:
    GpxHandler(Itinerary& itinerary, std::string_view document) : XmlContentHandler(gpxVocabulary), itinerary_(itinerary) {
        const std::array<size_t, pointKinds> marks = countPointMarks(document);
        // Marks of 0, 120 and 3 make track points the direct kind, while the waypoints go to
        // others_[2]. With no marks at all the loop stops at the last kind. The choice only saves
        // a copy: if uncounted names turn out to hold a preferred kind, finish() still puts that
        // one in the caller's itinerary.
        int direct = 0;  // the kind that fills the caller's itinerary: the first that has marks
        while (direct < pointKinds - 1 && marks[size_t(direct)] == 0) ++direct;
        for (int kind = 0; kind < pointKinds; ++kind) {
            kinds_[kind].points = kind == direct ? &itinerary : &others_[kind];
            kinds_[kind].points->reserve(marks[size_t(kind)]);
        }
    }

    void startElement(XmlElement element, const XmlAttributes& attributes) override {
        if (element <= gpxWaypoint) return beginPoint(kinds_[element - gpxRoutePoint], attributes);
        if (element == gpxAboutTheFile) ++aboutTheFileDepth_;
        if (aboutTheFileDepth_ > 0) return;
        switch (element) {
        case gpxName: {
            for (PointsOfKind& kind : kinds_) kind.inName = true;
            return;
        }
        case gpxComment:
        case gpxDescription: (element == gpxComment ? inComment_ : inDescription_) = currentPoint() != nullptr; return;
        case gpxHeight:
        case gpxTime:
        case gpxType: pointValue_ = currentPoint() ? element : XmlElement(gpxOther); return;
        case gpxMetadata: ++metadataDepth_; return;
        case gpxRoute:
            inRoute_ = true;
            routeNamed_ = false;
            routeFirst_ = -1;
            kinds_[routeKind].points->beginPart();
            return;
        case gpxTrack:
            inTrack_ = true;
            trackFirst_ = -1;
            trackName_.reset();
            kinds_[trackKind].points->beginPart();
            return;
        case gpxSegment:
            segmentFirst_ = -1;
            kinds_[trackKind].points->beginPart(trackName_ ? std::optional<std::string_view>(*trackName_)
                                                           : std::nullopt);
            return;
        default: return;
        }
    }

    void endElement(XmlElement element) override {
        switch (element) {
        case gpxRoutePoint:
        case gpxTrackPoint:
        case gpxWaypoint: return endPoint(kinds_[element - gpxRoutePoint]);
        case gpxName:
            for (PointsOfKind& kind : kinds_) kind.inName = false;
            return;
        case gpxComment: inComment_ = false; return;
        case gpxDescription: inDescription_ = false; return;
        case gpxHeight:
        case gpxTime:
        case gpxType: pointValue_ = gpxOther; return;
        case gpxAboutTheFile: --aboutTheFileDepth_; return;
        case gpxMetadata: --metadataDepth_; return;
        case gpxRoute: inRoute_ = false; return;
        case gpxTrack: inTrack_ = false; return;
        case gpxRoot:
            for (PointsOfKind& kind : kinds_) kind.points->normalise(false);
            return;
        default: return;
        }
    }

    void characters(std::string_view text) override {
        if (pointValue_ != gpxOther) {
            if (PointsOfKind* kind = currentPoint()) takePointValue(*kind, text);
            pointValue_ = gpxOther;
        }
        for (int k = 0; k < pointKinds; ++k) {
            PointsOfKind& kind = kinds_[k];
            if (kind.inName) {
                if (kind.current != -1) {
                    kind.points->setComment(kind.current, text.data(), text.size());
                    kind.named = true;
                } else if (k == 0) {
                    if (routeName_.empty()) routeName_ = text;  // the first name outside a route point
                    if (!currentPoint()) takeOuterName(text);
                }
                kind.inName = false;
            }
            if (kind.current != -1 && inComment_ && kind.comment.empty()) kind.comment = text;
            if (kind.current != -1 && inDescription_ && kind.description.empty()) kind.description = text;
        }
        inComment_ = inDescription_ = false;
    }

    bool expectsText() const override {
        return inComment_ || inDescription_ || pointValue_ != gpxOther || kinds_[0].inName || kinds_[1].inName ||
               kinds_[2].inName;
    }

    // Leaves the first kind that has points in the caller's itinerary, with the route's name;
    // the waypoints beside a route or a track go with it.
    void finish() {
        int chosen = 0;
        while (chosen < pointKinds && kinds_[chosen].points->isEmpty()) ++chosen;
        std::vector<Waypoint> beside;
        const Itinerary& waypoints = *kinds_[waypointKind].points;
        if (chosen < waypointKind) {
            try {
                beside.reserve(size_t(waypoints.count()));
                for (int32_t i = 0; i < waypoints.count(); ++i) beside.push_back(waypoints.waypointCopyAt(i));
            } catch (const std::bad_alloc&) {
                failure = XML_ERROR_NO_MEMORY;
                return;
            }
        }
        if (chosen < pointKinds && kinds_[chosen].points != &itinerary_ &&
            !replaceWaypoints(itinerary_, *kinds_[chosen].points, failure))
            return;
        if (chosen == waypointKind) itinerary_.clearParts();
        // The metadata's name, else the first name of a route or a track (of the kind read
        // first); only waypoints are named as before, by the first name outside a route point.
        std::string_view name = metadataName_;
        if (name.empty() && chosen < waypointKind)
            name = !pathNames_[chosen].empty() ? pathNames_[chosen] : firstPathName_;
        if (name.empty() && chosen >= waypointKind) name = routeName_;
        if (!name.empty() && itinerary_.nameLength() == 0) itinerary_.setName(name);
        try {
            if (!beside.empty()) keepBesideTheRoute(itinerary_, beside);
        } catch (const std::bad_alloc&) {
            failure = XML_ERROR_NO_MEMORY;
        }
    }

private:
    PointsOfKind* currentPoint() {
        for (PointsOfKind& kind : kinds_)
            if (kind.current != -1) return &kind;
        return nullptr;
    }

    void takePointValue(PointsOfKind& kind, std::string_view text) {
        Itinerary& points = *kind.points;
        if (pointValue_ == gpxHeight) {
            double metres = 0.0;
            if (readWholeDouble(text, metres)) points.setHeight(kind.current, metres);
        } else if (pointValue_ == gpxTime) {
            int64_t milliseconds = 0;
            if (readXsdDateTime(text, milliseconds)) points.setTime(kind.current, milliseconds);
        } else if (const std::optional<CoursePointType> type = coursePointTypeFromText(text)) {
            points.setPointType(kind.current, *type);
        }
    }

    // A name outside any point: the metadata's (GPX 1.1) or the document's (GPX 1.0), a
    // route's or a track's.
    void takeOuterName(std::string_view text) {
        if (metadataDepth_ > 0 || (!inRoute_ && !inTrack_)) {
            if (metadataName_.empty()) metadataName_ = text;
            return;
        }
        const int k = inRoute_ ? routeKind : trackKind;
        if (pathNames_[k].empty()) pathNames_[k] = text;
        if (firstPathName_.empty()) firstPathName_ = text;
        // A route's or a track's first name names it: a second would only rename its parts
        // again (and a file of many would cost the square of its parts).
        if (inRoute_ ? routeNamed_ : trackName_.has_value()) return;
        Itinerary& points = *kinds_[k].points;
        if (inRoute_) {
            routeNamed_ = true;
            // Named before its points (as the schema has it) or, in a lax file, after some.
            if (routeFirst_ < 0)
                points.beginPart(text);
            else
                points.setPartName(points.partOf(routeFirst_), text);
            return;
        }
        trackName_ = std::string(text);
        if (trackFirst_ >= 0)
            for (int32_t p = points.partOf(trackFirst_); p >= 0 && p < points.partCount(); ++p)
                points.setPartName(p, text);
        if (trackFirst_ < 0 || segmentFirst_ < 0) points.beginPart(text);
    }

    void beginPoint(PointsOfKind& kind, const XmlAttributes& attributes) {
        kind.current = appendXmlWaypoint(*kind.points, failure);
        kind.named = false;
        kind.comment.clear();
        kind.description.clear();
        if (kind.current < 0) return;
        if (&kind == &kinds_[routeKind] && routeFirst_ < 0) routeFirst_ = kind.current;
        if (&kind == &kinds_[trackKind]) {
            if (trackFirst_ < 0) trackFirst_ = kind.current;
            if (segmentFirst_ < 0) segmentFirst_ = kind.current;
        }
        attributes.forEach([&](std::string_view attribute, std::string_view value) {
            if (attribute == "lat" || equalsIgnoringCase(attribute, "lat"))
                kind.points->setLatitude(kind.current, coordinateOf(value));
            else if (attribute == "lon" || equalsIgnoringCase(attribute, "lon"))
                kind.points->setLongitude(kind.current, coordinateOf(value));
        });
    }

    void endPoint(PointsOfKind& kind) {
        if (kind.current != -1 && !kind.named) {
            const std::string& fallback = kind.comment.empty() ? kind.description : kind.comment;
            if (!fallback.empty()) kind.points->setComment(kind.current, fallback.data(), fallback.size());
        }
        kind.current = -1;
        kind.inName = false;
        pointValue_ = gpxOther;
    }

    Itinerary& itinerary_;
    Itinerary others_[pointKinds];  // the kinds not read straight into the caller's itinerary
    PointsOfKind kinds_[pointKinds];
    std::string routeName_;      // the first name outside a route point: names waypoints
    std::string metadataName_;   // metadata's name, or the GPX 1.0 document's
    std::string pathNames_[2];   // the first route's and the first track's name
    std::string firstPathName_;  // the first of those in the file
    std::optional<std::string> trackName_;  // the track being read: its segments' name
    int32_t routeFirst_ = -1;    // the first point of the route being read
    int32_t trackFirst_ = -1;    // of the track being read
    int32_t segmentFirst_ = -1;  // of the segment being read
    int32_t aboutTheFileDepth_ = 0;
    int32_t metadataDepth_ = 0;
    XmlElement pointValue_ = gpxOther;  // ele, time or type of the current point, whose text is awaited
    bool inRoute_ = false;
    bool routeNamed_ = false;  // the route being read has had its name
    bool inTrack_ = false;
    bool inComment_ = false;
    bool inDescription_ = false;
};

}  // namespace

std::optional<std::string_view> gpxPartName(const Itinerary& itinerary, int32_t p) {
    if (const std::optional<std::string_view> own = itinerary.partName(p)) return own;
    if (itinerary.partCount() > 1) return std::nullopt;
    uint32_t length = 0;
    const char* name = itinerary.getName(&length);
    if (!name) return std::nullopt;
    return std::string_view(name, length);
}

void appendGpxHeightAndTime(std::string& out, const WaypointView& w) {
    if (w.height) {
        out += "<ele>";
        appendShortestFixed(out, float(*w.height));
        out += "</ele>";
    }
    if (w.time) {
        out += "<time>";
        appendIsoUtcMilliseconds(out, *w.time);
        out += "</time>";
    }
}

int32_t parseGpxInChunks(std::string_view bytes, Itinerary& itinerary, size_t chunkSize) {
    GpxHandler handler(itinerary, bytes);
    int32_t status = parseXmlDocument(bytes, handler, chunkSize);
    // Runs even after a parse error, so the points read up to there reach the caller along with
    // the status. The parser's status takes precedence over the handler's own failure.
    handler.finish();
    return status != 0 ? status : handler.failure;
}

int32_t parseGpx(std::string_view bytes, Itinerary& itinerary) {
    return parseGpxInChunks(bytes, itinerary, xmlChunkSize);
}

namespace {

// A GPX 1.0 point: height, time, name (always, as this writer has always written it), type.
void appendPoint10(std::string& out, std::string_view element, const WaypointView& w, int32_t option,
                   std::string& withoutCommas) {
    out.push_back('<');
    out += element;
    out += " lat=\"";
    appendFixed(out, w.latitude);
    out += "\" lon=\"";
    appendFixed(out, w.longitude);
    out += "\">";
    appendGpxHeightAndTime(out, w);
    out += "<name>";
    std::string_view comment = w.comment.value_or(std::string_view());
    if (option) {
        withoutCommas.assign(comment);
        std::erase(withoutCommas, ',');
        comment = withoutCommas;
    }
    appendXmlText(out, comment, XmlEncoding::latin1);
    out += "</name>";
    if (const std::string_view type = gpxTypeName(w.pointType); !type.empty()) {
        out += "<type>";
        appendXmlText(out, type, XmlEncoding::latin1);
        out += "</type>";
    }
    out += "</";
    out += element;
    out += ">\r\n";
}

void putGpx(TextSink& sink, const Itinerary& itinerary, int32_t option, const std::tm& utc) {
    std::string& out = sink.text;
    out += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\r\n";
    out += "<gpx\r\n";
    out += "version=\"1.0\"\r\n";
    out += "creator=\"Mirovan ";
    out += programVersion;
    out += " (";
    out += text(TextId::homeAddress);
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
    uint32_t nameLength = 0;
    const char* name = itinerary.getName(&nameLength);
    // Several routes: the document's name is the route's, each rte has its part's.
    if (itinerary.partCount() > 1 && name) {
        out += "<name>";
        appendXmlText(out, std::string_view(name, nameLength), XmlEncoding::latin1);
        out += "</name>\r\n";
    }
    appendTime(out, utc);
    appendBounds(out, itinerary);
    std::string withoutCommas;
    for (const Waypoint& w : itinerary.sideWaypoints())
        appendPoint10(out, "wpt", viewOfWaypoint(w), option, withoutCommas);
    for (int32_t p = 0; p < std::max(itinerary.partCount(), 1); ++p) {
        out += "<rte>\r\n";
        out += "  <name>";
        if (const std::optional<std::string_view> partName = gpxPartName(itinerary, p))
            appendXmlText(out, *partName, XmlEncoding::latin1);
        out += "</name>\r\n";
        for (int32_t i = itinerary.partStart(p); i >= 0 && i < itinerary.partEnd(p); ++i) {
            appendPoint10(out, "rtept", *itinerary.waypointAt(i), option, withoutCommas);
            if (!sink.flushIfFull()) return;
        }
        out += "</rte>\r\n";
    }
    out += "</gpx>\r\n";
}

}  // namespace

std::string gpxText(const Itinerary& itinerary, int32_t option, const std::tm& utc) {
    return streamedText([&](TextSink& sink) { putGpx(sink, itinerary, option, utc); });
}

int32_t writeGpx(const std::string& path, const Itinerary& itinerary, int32_t option) {
    // Unlike gpxText, which is given its time, this takes the clock when the sink is filled.
    return writeStreamedFile(path, [&](TextSink& sink) { putGpx(sink, itinerary, option, currentUtcTime()); });
}

}  // namespace mirovan
