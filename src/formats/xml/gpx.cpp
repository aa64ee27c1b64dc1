#include "formats/xml/gpx.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>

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
};

constexpr XmlWord gpxVocabulary[] = {
    {"trkpt", gpxTrackPoint}, {"rtept", gpxRoutePoint}, {"wpt", gpxWaypoint},
    {"name", gpxName},        {"cmt", gpxComment},      {"desc", gpxDescription},
    {"gpx", gpxRoot},         {"author", gpxAboutTheFile}, {"person", gpxAboutTheFile},
    {"link", gpxAboutTheFile}, {"email", gpxAboutTheFile}, {"copyright", gpxAboutTheFile},
};

constexpr int pointKinds = 3;  // route points, track points, waypoints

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
            ++counts[gpxTrackPoint - gpxRoutePoint];
        else if (tag == "rtept")
            ++counts[gpxRoutePoint - gpxRoutePoint];
        else if (tag.starts_with("wpt"))
            ++counts[gpxWaypoint - gpxRoutePoint];
    }
    return counts;
}

class GpxHandler final : public XmlContentHandler {
public:
    GpxHandler(Itinerary& itinerary, std::string_view document) : XmlContentHandler(gpxVocabulary), itinerary_(itinerary) {
        const std::array<size_t, pointKinds> marks = countPointMarks(document);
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
        if (element == gpxName) {
            for (PointsOfKind& kind : kinds_) kind.inName = true;
        } else if (element == gpxComment || element == gpxDescription) {
            const bool inPoint = std::any_of(std::begin(kinds_), std::end(kinds_),
                                             [](const PointsOfKind& kind) { return kind.current != -1; });
            (element == gpxComment ? inComment_ : inDescription_) = inPoint;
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
        case gpxAboutTheFile: --aboutTheFileDepth_; return;
        case gpxRoot:
            for (PointsOfKind& kind : kinds_) kind.points->normalise(false);
            return;
        default: return;
        }
    }

    void characters(std::string_view text) override {
        for (int k = 0; k < pointKinds; ++k) {
            PointsOfKind& kind = kinds_[k];
            if (kind.inName) {
                if (kind.current != -1) {
                    kind.points->setComment(kind.current, text.data(), text.size());
                    kind.named = true;
                } else if (k == 0 && routeName_.empty()) {
                    // The route's name: the first name outside a route point, as read before a
                    // route point is known to exist; it names the track or the waypoints too.
                    routeName_ = text;
                }
                kind.inName = false;
            }
            if (kind.current != -1 && inComment_ && kind.comment.empty()) kind.comment = text;
            if (kind.current != -1 && inDescription_ && kind.description.empty()) kind.description = text;
        }
        inComment_ = inDescription_ = false;
    }

    bool expectsText() const override {
        return inComment_ || inDescription_ || kinds_[0].inName || kinds_[1].inName || kinds_[2].inName;
    }

    // Leaves the first kind that has points in the caller's itinerary, with the route's name.
    void finish() {
        for (PointsOfKind& kind : kinds_) {
            if (kind.points->isEmpty()) continue;
            if (kind.points != &itinerary_) replaceWaypoints(itinerary_, *kind.points, failure);
            break;
        }
        if (!routeName_.empty() && itinerary_.nameLength() == 0) itinerary_.setName(routeName_);
    }

private:
    void beginPoint(PointsOfKind& kind, const XmlAttributes& attributes) {
        kind.current = appendXmlWaypoint(*kind.points, failure);
        kind.named = false;
        kind.comment.clear();
        kind.description.clear();
        if (kind.current < 0) return;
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
    }

    Itinerary& itinerary_;
    Itinerary others_[pointKinds];  // the kinds not read straight into the caller's itinerary
    PointsOfKind kinds_[pointKinds];
    std::string routeName_;
    int32_t aboutTheFileDepth_ = 0;
    bool inComment_ = false;
    bool inDescription_ = false;
};

}  // namespace

int32_t parseGpxInChunks(std::string_view bytes, Itinerary& itinerary, size_t chunkSize) {
    GpxHandler handler(itinerary, bytes);
    int32_t status = parseXmlDocument(bytes, handler, chunkSize);
    handler.finish();
    return status != 0 ? status : handler.failure;
}

int32_t parseGpx(std::string_view bytes, Itinerary& itinerary) {
    return parseGpxInChunks(bytes, itinerary, xmlChunkSize);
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
