#include "formats/xml/tcx.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <unordered_map>
#include <vector>

#include "core/clock.h"
#include "core/course_clock.h"
#include "core/file_frame.h"
#include "core/loss_report.h"
#include "core/numbers.h"
#include "core/sphere.h"
#include "core/output_file.h"
#include "core/simplify.h"
#include "formats/xml/sax_frame.h"
#include "formats/xml/xml_text.h"

namespace mirovan {
namespace {

constexpr std::string_view tcxNamespace = "http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2";
constexpr int64_t noTime = std::numeric_limits<int64_t>::min();
// Course points placed by the nearest trackpoint cost a pass over the track each; past this
// many comparisons the rest are left out, so that a hostile file stays linear.
constexpr int64_t nearestSearchBudget = int64_t(1) << 26;

bool isTokenSpace(unsigned char c) { return c <= 0x20; }

}  // namespace

std::string tcxToken(std::string_view text, size_t limit) {
    std::string token;
    size_t characters = 0;
    for (char c : text) {
        // The schema counts characters: a UTF-8 continuation byte starts none.
        const bool startsCharacter = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (startsCharacter && characters == limit) break;
        if (!isTokenSpace(static_cast<unsigned char>(c))) {
            token.push_back(c);
            characters += startsCharacter ? 1 : 0;
        } else if (!token.empty() && token.back() != ' ') {
            token.push_back(' ');
            ++characters;
        }
    }
    while (!token.empty() && token.back() == ' ') token.pop_back();
    return token;
}

namespace {

enum TcxElement : XmlElement {
    tcxOther,
    tcxActivity,
    tcxCourse,
    tcxName,
    tcxNotes,
    tcxTrackpoint,
    tcxCoursePoint,
    tcxPosition,
    tcxLatitude,
    tcxLongitude,
    tcxTime,
    tcxAltitude,
    tcxPointType,
    tcxAside,  // folders, authors, creators, workouts, plans, extensions: nothing of the route
};

constexpr XmlWord tcxVocabulary[] = {
    {"Activity", tcxActivity},       {"Course", tcxCourse},          {"Name", tcxName},
    {"Notes", tcxNotes},             {"Trackpoint", tcxTrackpoint},  {"CoursePoint", tcxCoursePoint},
    {"Position", tcxPosition},       {"LatitudeDegrees", tcxLatitude}, {"LongitudeDegrees", tcxLongitude},
    {"Time", tcxTime},               {"AltitudeMeters", tcxAltitude}, {"PointType", tcxPointType},
    {"Folders", tcxAside},          {"Author", tcxAside},
    {"Creator", tcxAside},           {"Workouts", tcxAside},         {"Training", tcxAside},
    {"Extensions", tcxAside},
};

// A point as the file gives it, while its element is open.
struct PendingPoint {
    double latitude = 0.0, longitude = 0.0;
    bool hasLatitude = false, hasLongitude = false;
    int64_t time = noTime;
    std::optional<double> height;
    CoursePointType type = CoursePointType::generic;
    std::string name, notes;

    void reset() { *this = PendingPoint(); }
    bool hasPosition() const { return hasLatitude && hasLongitude; }
};

struct CoursePoint {
    float latitude = 0.0f, longitude = 0.0f;
    bool hasPosition = false;
    int64_t time = noTime;
    std::optional<double> height;
    CoursePointType type = CoursePointType::generic;
    std::string name;
};

uint64_t positionKey(float latitude, float longitude) {
    return uint64_t(std::bit_cast<uint32_t>(latitude)) << 32 | std::bit_cast<uint32_t>(longitude);
}

// The comment a Name and the Notes beside it give: the Name, or the Notes where they hold the
// whole of a Name cut to the schema's limit (as written here), or the Notes without a Name.
std::string pointName(const std::string& name, const std::string& notes) {
    const std::string token = tcxToken(name, name.size());
    const std::string whole = tcxToken(notes, notes.size());
    return token.empty() || (whole.size() > token.size() && whole.starts_with(token)) ? whole : token;
}

class TcxHandler final : public XmlContentHandler {
public:
    explicit TcxHandler(Itinerary& itinerary) : XmlContentHandler(tcxVocabulary), course_(itinerary) {}

    void startElement(XmlElement element, const XmlAttributes&) override {
        if (element == tcxAside) ++asideDepth_;
        if (asideDepth_ > 0) return;
        switch (element) {
        case tcxActivity:
            ++activities_;
            inActivity_ = activities_ == 1;
            return;
        case tcxCourse:
            // Every course is a part of the route, named by its Name.
            ++courses_;
            inCourse_ = true;
            partNamed_ = false;
            partName_.clear();
            return;
        case tcxTrackpoint:
        case tcxCoursePoint:
            if (!inActivity_ && !inCourse_) return;
            point_.reset();
            (element == tcxTrackpoint ? inTrackpoint_ : inCoursePoint_) = true;
            return;
        case tcxPosition: inPosition_ = inTrackpoint_ || inCoursePoint_; return;
        default: field_ = fieldOf(element); return;
        }
    }

    void endElement(XmlElement element) override {
        if (element == tcxAside) {
            --asideDepth_;
            return;
        }
        if (asideDepth_ > 0) return;
        field_ = tcxOther;
        switch (element) {
        case tcxActivity: inActivity_ = false; return;
        case tcxCourse: inCourse_ = false; return;
        case tcxPosition: inPosition_ = false; return;
        case tcxTrackpoint:
            if (inTrackpoint_) endTrackpoint();
            inTrackpoint_ = false;
            return;
        case tcxCoursePoint:
            if (inCoursePoint_) endCoursePoint();
            inCoursePoint_ = false;
            return;
        default: return;
        }
    }

    void characters(std::string_view text) override {
        switch (field_) {
        case tcxName:
            if (inCoursePoint_) point_.name = text;
            else partName_ = text;
            if (!inCoursePoint_ && courses_ == 1) courseName_ = text;
            break;
        case tcxNotes:
            if (inCoursePoint_) point_.notes = text;
            else partNotes_ = text;
            if (!inCoursePoint_ && courses_ == 1) courseNotes_ = text;
            break;
        case tcxAltitude:
            if (!decimalPrefix(text).empty()) point_.height = readDouble(text);
            break;
        case tcxPointType:
            point_.type = coursePointTypeFromTcx(tcxToken(text, text.size())).value_or(CoursePointType::generic);
            break;
        case tcxLatitude:
            point_.latitude = readDouble(text);
            point_.hasLatitude = !decimalPrefix(text).empty();
            break;
        case tcxLongitude:
            point_.longitude = readDouble(text);
            point_.hasLongitude = !decimalPrefix(text).empty();
            break;
        case tcxTime:
            if (!readXsdDateTime(text, point_.time)) point_.time = noTime;
            break;
        default: break;
        }
        field_ = tcxOther;
    }

    bool expectsText() const override { return field_ != tcxOther; }

    void finish() {
        if (course_.isEmpty() && coursePoints_.empty()) {
            if (!activity_.isEmpty() && replaceWaypoints(course_, activity_, failure)) course_.normalise(false);
            return;
        }
        if (course_.isEmpty()) {
            // Course points without a track: they are the route, in file order.
            for (const CoursePoint& point : coursePoints_) {
                if (!point.hasPosition) continue;
                const int32_t index = appendXmlWaypoint(course_, failure);
                if (index < 0) return;
                course_.setLatitude(index, point.latitude);
                course_.setLongitude(index, point.longitude);
                if (!point.name.empty()) course_.setComment(index, point.name.data(), point.name.size());
                giveColumns(index, point);
            }
        } else {
            nameTrackpoints();
        }
        const std::string name = pointName(courseName_, courseNotes_);
        if (!name.empty()) course_.setName(name);
        course_.normalise(false);
    }

private:
    // The element whose text is read now: a Name or Notes in a course, a position's degrees,
    // a point's time.
    TcxElement fieldOf(XmlElement element) const {
        switch (element) {
        case tcxName:
        case tcxNotes: return inCourse_ && !inTrackpoint_ ? TcxElement(element) : tcxOther;
        case tcxLatitude:
        case tcxLongitude: return inPosition_ ? TcxElement(element) : tcxOther;
        case tcxTime:
        case tcxAltitude: return inTrackpoint_ || inCoursePoint_ ? TcxElement(element) : tcxOther;
        case tcxPointType: return inCoursePoint_ ? tcxPointType : tcxOther;
        default: return tcxOther;
        }
    }

    void endTrackpoint() {
        if (!point_.hasPosition()) return;  // a point without a fix (indoors, a pause)
        Itinerary& target = inCourse_ ? course_ : activity_;
        if (inCourse_ && !partNamed_) {
            const std::string name = pointName(partName_, partNotes_);
            course_.beginPart(name.empty() ? std::nullopt : std::optional<std::string_view>(name));
            partNamed_ = true;
        }
        const int32_t index = appendXmlWaypoint(target, failure);
        if (index < 0) return;
        target.setLatitude(index, narrowToFloat(point_.latitude));
        target.setLongitude(index, narrowToFloat(point_.longitude));
        if (point_.height && !target.setHeight(index, *point_.height)) failure = 1;
        if (point_.time != noTime && !target.setTime(index, point_.time)) failure = 1;
        if (inCourse_) trackTimes_.push_back(point_.time);
    }

    void endCoursePoint() {
        if (!inCourse_) return;
        CoursePoint point;
        // 0,0 is where a writer without a fix puts a point: such a point is found by its time.
        point.hasPosition = point_.hasPosition() && !(point_.latitude == 0.0 && point_.longitude == 0.0);
        point.latitude = narrowToFloat(point_.latitude);
        point.longitude = narrowToFloat(point_.longitude);
        point.time = point_.time;
        point.height = point_.height;
        point.type = point_.type;
        point.name = pointName(point_.name, point_.notes);
        if (point.name.empty() && point.type == CoursePointType::generic) return;
        coursePoints_.push_back(std::move(point));
    }

    void giveColumns(int32_t index, const CoursePoint& point) {
        if (point.height && !course_.heightAt(index) && !course_.setHeight(index, *point.height)) failure = 1;
        if (point.time != noTime && !course_.timeAt(index) && !course_.setTime(index, point.time)) failure = 1;
        if (point.type != CoursePointType::generic && !course_.setPointType(index, point.type)) failure = 1;
    }

    // Each course point names the first trackpoint at its position, else at its time, else
    // the nearest when it lies within onRouteMetres; a trackpoint named twice keeps both
    // names. A course point further from the track is a waypoint beside the route.
    void nameTrackpoints() {
        if (coursePoints_.empty()) return;
        std::unordered_map<uint64_t, int32_t> byPosition;
        std::unordered_map<int64_t, int32_t> byTime;
        byPosition.reserve(size_t(course_.count()));
        for (int32_t i = 0; i < course_.count(); ++i) {
            byPosition.emplace(positionKey(course_.latitudeAt(i), course_.longitudeAt(i)), i);
            if (trackTimes_[size_t(i)] != noTime) byTime.emplace(trackTimes_[size_t(i)], i);
        }
        int64_t budget = nearestSearchBudget;
        for (const CoursePoint& point : coursePoints_) {
            int32_t index = -1;
            if (auto at = byPosition.find(positionKey(point.latitude, point.longitude)); point.hasPosition && at != byPosition.end()) {
                index = at->second;
            } else if (auto when = byTime.find(point.time); point.time != noTime && when != byTime.end() &&
                       (!point.hasPosition || metresFrom(point, when->second) <= onRouteMetres)) {
                index = when->second;
            } else if (point.hasPosition && budget >= course_.count()) {
                index = nearestTrackpoint(point, budget);
                if (index >= 0 && metresFrom(point, index) > onRouteMetres) index = -1;
            }
            if (index < 0) {
                if (point.hasPosition) addAside(point);
                continue;
            }
            giveColumns(index, point);
            if (point.name.empty()) continue;
            std::string comment;
            uint32_t length = 0;
            if (const char* earlier = course_.commentAt(index, &length); earlier && length > 0)
                comment.assign(earlier, length).append(" / ");
            comment += point.name;
            course_.setComment(index, comment.data(), comment.size());
        }
    }

    double metresFrom(const CoursePoint& point, int32_t index) const {
        WaypointView here;
        here.longitude = point.longitude;
        here.latitude = point.latitude;
        return distanceMetres(*course_.waypointAt(index), here);
    }

    void addAside(const CoursePoint& point) {
        Waypoint w;
        w.latitude = point.latitude;
        w.longitude = point.longitude;
        if (!point.name.empty()) w.comment = point.name;
        w.height = point.height;
        if (point.time != noTime) w.time = point.time;
        w.pointType = point.type;
        if (course_.addSideWaypoint(std::move(w)) < 0) failure = 1;
    }

    // Nearest on a local flat projection, which ranks the candidates around one place as the
    // great circle does, at the cost of a multiplication.
    int32_t nearestTrackpoint(const CoursePoint& point, int64_t& budget) const {
        budget -= course_.count();
        const double shrink = std::cos(double(point.latitude) * radiansPerDegree);
        int32_t nearest = -1;
        double nearestSquare = std::numeric_limits<double>::infinity();
        for (int32_t i = 0; i < course_.count(); ++i) {
            double east = double(course_.longitudeAt(i)) - double(point.longitude);
            if (east > 180.0) east -= 360.0;
            if (east < -180.0) east += 360.0;
            east *= shrink;
            const double north = double(course_.latitudeAt(i)) - double(point.latitude);
            const double square = east * east + north * north;
            if (square < nearestSquare) nearestSquare = square, nearest = i;
        }
        return nearest;
    }

    Itinerary& course_;        // the first Course's trackpoints: the caller's itinerary
    Itinerary activity_;       // the first Activity's trackpoints
    std::vector<int64_t> trackTimes_;  // the time of each of the course's trackpoints
    std::vector<CoursePoint> coursePoints_;
    std::string courseName_, courseNotes_;  // the first course's
    std::string partName_, partNotes_;      // the open course's
    bool partNamed_ = false;                // the open course's part has begun
    PendingPoint point_;
    int32_t activities_ = 0, courses_ = 0;
    int32_t asideDepth_ = 0;
    TcxElement field_ = tcxOther;
    bool inActivity_ = false, inCourse_ = false;
    bool inTrackpoint_ = false, inCoursePoint_ = false, inPosition_ = false;
};

}  // namespace

int32_t parseTcxInChunks(std::string_view bytes, Itinerary& itinerary, size_t chunkSize) {
    TcxHandler handler(itinerary);
    const int32_t status = parseXmlDocument(bytes, handler, chunkSize);
    if (status != 0) return status;
    handler.finish();
    return handler.failure;
}

int32_t parseTcx(std::string_view bytes, Itinerary& itinerary) { return parseTcxInChunks(bytes, itinerary, xmlChunkSize); }

namespace {

// The cumulative distance of a course, point after point from its first, and its made-up
// times: they follow the distance at the nominal pace and ascend by at least a second.
struct CourseClock {
    int32_t first = 0;
    double metres = 0.0;
    int64_t seconds = 0;

    void advance(const Itinerary& itinerary, int32_t i) {
        if (i == first) return;
        metres += distanceMetres(*itinerary.waypointAt(i - 1), *itinerary.waypointAt(i));
        seconds = std::max(seconds + 1, int64_t(std::llround(metres / tcxNominalSpeed)));
    }
};

// The times the document gives its points: the route's own (see courseTimes) when it has
// times, else made up from `start` along each course.
struct TcxTimes {
    std::time_t start = 0;
    std::vector<int64_t> route;  // UTC milliseconds a point; empty when made up

    TcxTimes(const Itinerary& itinerary, std::time_t startTime) : start(startTime) {
        if (!itinerary.hasTimes()) return;
        std::vector<double> metres(size_t(itinerary.count()), 0.0);
        for (int32_t i = 1; i < itinerary.count(); ++i)
            metres[size_t(i)] = metres[size_t(i) - 1] + distanceMetres(*itinerary.waypointAt(i - 1), *itinerary.waypointAt(i));
        route = courseTimes(itinerary, metres, tcxNominalSpeed);
    }
    // Milliseconds since 1970 of point i, whose course's clock is at `clock`.
    int64_t at(int32_t i, const CourseClock& clock) const {
        return route.empty() ? (int64_t(start) + clock.seconds) * 1000 : route[size_t(i)];
    }
};

void appendTag(std::string& out, std::string_view indent, std::string_view tag) {
    out += indent;
    out.push_back('<');
    out += tag;
    out.push_back('>');
}

void appendEndTag(std::string& out, std::string_view tag) {
    out += "</";
    out += tag;
    out += ">\n";
}

void appendTextElement(std::string& out, std::string_view indent, std::string_view tag, std::string_view text) {
    appendTag(out, indent, tag);
    appendXmlTextUtf8(out, text);
    appendEndTag(out, tag);
}

void appendTimeElement(std::string& out, std::string_view indent, int64_t utcMilliseconds) {
    appendTag(out, indent, "Time");
    appendUtcDateTime(out, utcMilliseconds);
    appendEndTag(out, "Time");
}

void appendPosition(std::string& out, std::string_view indent, std::string_view tag, float latitude, float longitude) {
    appendTag(out, indent, tag);
    out += "<LatitudeDegrees>";
    appendFixed(out, schemaLatitude(latitude));
    out += "</LatitudeDegrees><LongitudeDegrees>";
    appendFixed(out, schemaLongitude(longitude));
    out += "</LongitudeDegrees>";
    appendEndTag(out, tag);
}

void appendAltitude(std::string& out, std::string_view indent, std::optional<double> height) {
    if (!height) return;
    appendTag(out, indent, "AltitudeMeters");
    appendFixed(out, *height, 2);
    appendEndTag(out, "AltitudeMeters");
}

void appendDocumentStart(std::string& out) {
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<TrainingCenterDatabase xmlns=\"";
    out += tcxNamespace;
    out += "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"";
    out += tcxNamespace;
    out += " http://www.garmin.com/xmlschemas/TrainingCenterDatabasev2.xsd\">\n";
    out += "  <Courses>\n";
}

// One course: the points first .. end-1 of the route.
struct CourseSpan {
    int32_t first = 0, end = 0;
};

// The course's start and its lap: its name, time, distance and ends.
void putTcxLap(std::string& out, const Itinerary& itinerary, CourseSpan span, const std::string& name,
               const TcxTimes& times) {
    CourseClock totals{span.first};
    for (int32_t i = span.first; i < span.end; ++i) totals.advance(itinerary, i);
    out += "    <Course>\n";
    appendTextElement(out, "      ", "Name", name);
    out += "      <Lap>\n";
    out += "        <TotalTimeSeconds>";
    const int64_t seconds = times.route.empty() || span.end <= span.first
                                ? totals.seconds
                                : (times.route[size_t(span.end) - 1] - times.route[size_t(span.first)]) / 1000;
    appendInt(out, seconds);
    out += "</TotalTimeSeconds>\n";
    out += "        <DistanceMeters>";
    appendFixed(out, totals.metres, 2);
    out += "</DistanceMeters>\n";
    if (span.end > span.first) {
        appendPosition(out, "        ", "BeginPosition", itinerary.latitudeAt(span.first), itinerary.longitudeAt(span.first));
        appendPosition(out, "        ", "EndPosition", itinerary.latitudeAt(span.end - 1), itinerary.longitudeAt(span.end - 1));
    }
    out += "        <Intensity>Active</Intensity>\n";
    out += "      </Lap>\n";
}

// One trackpoint a waypoint; false when the sink failed.
bool putTcxTrack(TextSink& sink, const Itinerary& itinerary, CourseSpan span, const TcxTimes& times) {
    std::string& out = sink.text;
    if (span.end <= span.first) return true;
    out += "      <Track>\n";
    CourseClock clock{span.first};
    for (int32_t i = span.first; i < span.end; ++i) {
        clock.advance(itinerary, i);
        const WaypointView w = *itinerary.waypointAt(i);
        out += "        <Trackpoint>\n";
        appendTimeElement(out, "          ", times.at(i, clock));
        appendPosition(out, "          ", "Position", w.latitude, w.longitude);
        appendAltitude(out, "          ", w.height);
        out += "          <DistanceMeters>";
        appendFixed(out, clock.metres, 2);
        out += "</DistanceMeters>\n";
        out += "        </Trackpoint>\n";
        if (!sink.flushIfFull()) return false;
    }
    out += "      </Track>\n";
    return true;
}

// A course point; a name cut to fit is kept whole in the Notes. A type TCX lacks is Generic.
void putTcxCoursePoint(std::string& out, std::string_view comment, int64_t time, float latitude, float longitude,
                       std::optional<double> height, CoursePointType type) {
    std::string_view typeName = tcxPointTypeName(type);
    if (typeName.empty()) {
        reportLoss(LossKind::pointTypesLeftOut);
        typeName = tcxPointTypeName(CoursePointType::generic);
    }
    std::string pointName = tcxToken(comment, tcxCoursePointNameLimit);
    if (pointName.empty()) pointName = tcxToken(typeName, tcxCoursePointNameLimit);  // the Name is required
    out += "      <CoursePoint>\n";
    appendTextElement(out, "        ", "Name", pointName);
    appendTimeElement(out, "        ", time);
    appendPosition(out, "        ", "Position", latitude, longitude);
    appendAltitude(out, "        ", height);
    out += "        <PointType>";
    out += typeName;
    out += "</PointType>\n";
    if (!comment.empty() && tcxToken(comment, comment.size()) != pointName) {
        appendTextElement(out, "        ", "Notes", comment);
        reportLoss(LossKind::namesCut, 1, tcxCoursePointNameLimit, LengthUnit::characters);
    }
    out += "      </CoursePoint>\n";
}

// A course point for every named or typed waypoint, and for each waypoint beside the route
// placed at one of the course's points (`sides`: route point, side waypoint, by route point);
// false when the sink failed.
bool putTcxCoursePoints(TextSink& sink, const Itinerary& itinerary, CourseSpan span, const TcxTimes& times,
                        const std::vector<std::pair<int32_t, int32_t>>& sides, size_t& side) {
    std::string& out = sink.text;
    CourseClock clock{span.first};
    for (int32_t i = span.first; i < span.end; ++i) {
        clock.advance(itinerary, i);
        const WaypointView w = *itinerary.waypointAt(i);
        const std::string_view comment = w.comment.value_or(std::string_view());
        if (!tcxToken(comment, tcxCoursePointNameLimit).empty() || w.pointType != CoursePointType::generic)
            putTcxCoursePoint(out, comment, times.at(i, clock), w.latitude, w.longitude, w.height, w.pointType);
        for (; side < sides.size() && sides[side].first == i; ++side) {
            const Waypoint& aside = *itinerary.sideWaypointAt(sides[side].second);
            putTcxCoursePoint(out, aside.comment.value_or(std::string()), times.at(i, clock), aside.latitude,
                              aside.longitude, aside.height, aside.pointType);
        }
        if (!sink.flushIfFull()) return false;
    }
    return true;
}

// The names of the courses, unique as the schema wants them: a part's own name, else the
// route's; a name met before takes the part's number.
std::vector<std::string> courseNames(const Itinerary& itinerary, std::string_view routeName, int32_t courses) {
    std::vector<std::string> names;
    for (int32_t p = 0; p < courses; ++p) {
        const std::optional<std::string_view> own = courses > 1 ? itinerary.partName(p) : std::nullopt;
        std::string name = tcxToken(own ? *own : routeName, tcxCourseNameLimit);
        if (name.empty()) name = "Route";
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            const std::string number = " " + std::to_string(p + 1);
            name = tcxToken(name, tcxCourseNameLimit - number.size()) + number;
        }
        names.push_back(std::move(name));
    }
    return names;
}

void putTcx(TextSink& sink, const Itinerary& itinerary, std::time_t start) {
    uint32_t nameLength = 0;
    const char* nameBytes = itinerary.getName(&nameLength);
    const std::string_view wholeName = nameBytes ? std::string_view(nameBytes, nameLength) : std::string_view();
    const int32_t courses = std::max(itinerary.partCount(), 1);
    const std::vector<std::string> names = courseNames(itinerary, wholeName, courses);
    const TcxTimes times(itinerary, start);
    std::vector<std::pair<int32_t, int32_t>> sides;
    const std::vector<int32_t> placed = placeSideWaypoints(itinerary);
    for (size_t k = 0; k < placed.size(); ++k) {
        if (placed[k] < 0) continue;
        sides.emplace_back(placed[k], int32_t(k));
        if (itinerary.sideWaypoints()[k].time) reportLoss(LossKind::timesLeftOut);  // its trackpoint's time
    }
    std::stable_sort(sides.begin(), sides.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t side = 0;

    appendDocumentStart(sink.text);
    for (int32_t p = 0; p < courses; ++p) {
        const CourseSpan span = courses > 1 ? CourseSpan{itinerary.partStart(p), itinerary.partEnd(p)}
                                            : CourseSpan{0, itinerary.count()};
        putTcxLap(sink.text, itinerary, span, names[size_t(p)], times);
        if (!putTcxTrack(sink, itinerary, span, times)) return;
        // A name cut to fit is kept whole beside the course, where the reader finds it.
        const std::optional<std::string_view> own = courses > 1 ? itinerary.partName(p) : std::nullopt;
        const std::string_view whole = own ? *own : wholeName;
        const std::string wholeToken = tcxToken(whole, whole.size());
        if (!wholeToken.empty() && wholeToken != names[size_t(p)]) {
            appendTextElement(sink.text, "      ", "Notes", whole);
            reportLoss(LossKind::namesCut, 1, tcxCourseNameLimit, LengthUnit::characters);
        }
        if (!putTcxCoursePoints(sink, itinerary, span, times, sides, side)) return;
        sink.text += "    </Course>\n";
    }
    sink.text += "  </Courses>\n";
    sink.text += "</TrainingCenterDatabase>\n";
}

}  // namespace

std::string tcxText(const Itinerary& itinerary, std::time_t start) {
    return streamedText([&](TextSink& sink) { putTcx(sink, itinerary, start); });
}

int32_t writeTcx(const std::string& path, const Itinerary& itinerary, int32_t) {
    return writeStreamedFile(path, [&](TextSink& sink) { putTcx(sink, itinerary, currentTime()); });
}

}  // namespace mirovan
