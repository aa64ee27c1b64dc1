// The in-memory route: an ordered list of waypoints, a route name and, for routes read from a
// journey document, the raw journey stream kept for writing it back unchanged.
// Every index is checked: out of range gives a neutral result (0, 0.0, null, -1), never a trap.
// A million waypoints must fit in little memory: each is stored in 20 bytes, and the comments
// live together in one block of bytes that the waypoints point into.
//
// Beside the waypoints, three columns that exist only once a waypoint has a value in them (a
// route without heights costs nothing for heights): the height, the time and the course-point
// type of each waypoint. Every edit carries them with their waypoint.
//
// The route is made of parts (a file's tracks, track segments and routes, in file order, each
// with its name): part p runs from partStart(p) to partEnd(p) - 1. A route that sets none is one
// part, unnamed. No part is ever empty: an edit that empties one drops it.
//
// Waypoints beside the route (a file's waypoints that are no point of its route) are a plain list
// of their own; they take no part in the route's indexes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/course_point.h"

namespace mirovan {

// Kinds of points as this program writes them; readers may keep any other value.
enum : int32_t { kindOrdinary = 1, kindDestination = 3, kindDeparture = 4 };

// A waypoint as a value of its own, for the window's editing and for building one to add.
struct Waypoint {
    float longitude = 0.0f;  // degrees, east positive, WGS 84
    float latitude = 0.0f;   // degrees, north positive
    int32_t kind = kindOrdinary;
    // UTF-8; absent until first set (absent and empty differ).
    std::optional<std::string> comment;
    std::optional<double> height;  // metres above mean sea level, as the file gives it
    std::optional<int64_t> time;   // UTC, milliseconds since 1970-01-01
    CoursePointType pointType = CoursePointType::generic;
};

// A stored waypoint read out by value. The comment points into the itinerary: it is valid until
// the itinerary next changes.
struct WaypointView {
    float longitude = 0.0f;
    float latitude = 0.0f;
    int32_t kind = 0;
    std::optional<std::string_view> comment;
    std::optional<double> height;
    std::optional<int64_t> time;
    CoursePointType pointType = CoursePointType::generic;
};

// A waypoint value seen as a stored one (for the waypoints beside a route, written as the route's).
WaypointView viewOfWaypoint(const Waypoint& waypoint);
// Replaces the comment with `length` bytes. 1, or 0 when memory is exhausted (no comment then).
int setWaypointComment(Waypoint& waypoint, const char* bytes, size_t length);

class Itinerary {
public:
    Itinerary() = default;
    Itinerary(const Itinerary&) = delete;
    // Moved whole, as a route built elsewhere is handed over.
    Itinerary(Itinerary&&) noexcept = default;
    Itinerary& operator=(Itinerary&&) noexcept = default;
    Itinerary& operator=(const Itinerary&) = delete;
    virtual ~Itinerary() = default;

    int32_t count() const { return static_cast<int32_t>(waypoints_.size()); }
    int32_t lastIndex() const { return count() - 1; }
    int isEmpty() const { return waypoints_.empty() ? 1 : 0; }
    // Drops waypoints, their columns, parts, waypoints beside the route, name and source.
    void clear();

    // The waypoint at i, or nothing when i is out of range. Keep a copy of the view
    // (`const WaypointView w = *itinerary.waypointAt(i);`): a reference to `*waypointAt(i)`
    // would outlive the value it names.
    // const, so that an assignment to the copy (`*waypointAt(i) = ...`) does not compile.
    const std::optional<WaypointView> waypointAt(int32_t i) const;
    // An owned copy of the waypoint at i, kind and comment as stored (a default one when out of range).
    Waypoint waypointCopyAt(int32_t i) const;
    int removeAt(int32_t i);
    // Puts a new waypoint (or the given one) at the end; its index, or -1 when memory is exhausted.
    int32_t append();
    int32_t append(Waypoint waypoint);
    // Appends a copy of position and comment; kind stays 1. -1 when `waypoint` is null or nothing.
    int32_t appendCopy(const Waypoint* waypoint);
    int32_t appendCopy(const std::optional<WaypointView>& waypoint);
    // Inserts before index i, which must lie in 0 .. count-1. 1, or 0.
    int insertAt(int32_t i);
    int insertAt(int32_t i, Waypoint waypoint);
    // Copies position, comment, height, time and course-point type into the waypoint at i,
    // keeping its kind (an absent comment arrives as an empty one). 0 when i is out of range,
    // there is nothing to copy or memory is exhausted.
    int assignAt(int32_t i, const Waypoint* waypoint);
    int assignAt(int32_t i, const std::optional<WaypointView>& waypoint);
    // Takes the waypoint at `from` and inserts it before position `to` (0 .. count). Part starts
    // stay at their indexes: the waypoint belongs to the part its new index falls in.
    int move(int32_t from, int32_t to);
    // Reverses the order; kinds untouched. The parts are reversed too (the last part first, each
    // with its name and its own waypoints). Always 1.
    int invert();

    int setLongitude(int32_t i, float value);
    int setLatitude(int32_t i, float value);
    int setKind(int32_t i, int32_t kind);
    int setComment(int32_t i, const char* bytes, size_t length);
    int setCommentText(int32_t i, const char* text);
    // Makes the comment absent again (as a new waypoint's). 0 when i is out of range.
    int clearComment(int32_t i);
    float longitudeAt(int32_t i) const;
    float latitudeAt(int32_t i) const;
    int32_t kindAt(int32_t i) const;
    uint32_t commentLengthAt(int32_t i) const;

    // Height (metres), time (UTC milliseconds) and course-point type of the waypoint at i;
    // nothing (generic) when absent or out of range. A set value allocates its column on first
    // use: 0 when i is out of range or memory is exhausted. A NaN or infinite height clears.
    // Heights are kept as float (to the centimetre below 100 km); INT64_MIN is no time.
    std::optional<double> heightAt(int32_t i) const;
    std::optional<int64_t> timeAt(int32_t i) const;
    CoursePointType pointTypeAt(int32_t i) const;
    int setHeight(int32_t i, double metres);
    int setTime(int32_t i, int64_t utcMilliseconds);
    int setPointType(int32_t i, CoursePointType type);
    int clearHeight(int32_t i);
    int clearTime(int32_t i);
    // Whether any waypoint has a height, a time, a type other than generic.
    bool hasHeights() const;
    bool hasTimes() const;
    bool hasPointTypes() const;
    // How many waypoints have a height, a time.
    int32_t heightCount() const;
    int32_t timeCount() const;
    // Drops the column (every waypoint's value).
    void clearHeights();
    void clearTimes();
    void clearPointTypes();

    // Parts. partCount is 0 for an empty route, else at least 1; partStart/partEnd give -1 and
    // partName nothing for p out of range. partOf gives the part of waypoint i (-1 out of range).
    int32_t partCount() const;
    int32_t partStart(int32_t p) const;
    int32_t partEnd(int32_t p) const;  // one past the part's last waypoint
    std::optional<std::string_view> partName(int32_t p) const;
    int32_t partOf(int32_t i) const;
    // Names part p (UTF-8); nothing makes the name absent. 0 when p is out of range.
    int setPartName(int32_t p, std::optional<std::string_view> name);
    // For readers that append: the next waypoint appended begins a new part with that name. On
    // an empty route it names the first part. A later beginPart before any append replaces it.
    void beginPart(std::optional<std::string_view> name = std::nullopt);
    // Makes waypoint i the first of a new part, with that name (1 .. count-1, not already a
    // part's start; else 0). The part it cuts keeps its own name.
    int splitPartAt(int32_t i, std::optional<std::string_view> name = std::nullopt);
    // Joins part p (1 .. partCount-1) to the part before it, which keeps its name. 0 otherwise.
    int joinPartToPrevious(int32_t p);
    // One part again, unnamed.
    void clearParts();
    // Appends other's waypoints, with their columns, as new parts at the end, each with its
    // name (an unnamed first part takes other's route name). 1, or 0 (nothing changed) when
    // memory is exhausted or the route would pass the 32-bit index.
    int appendPart(const Itinerary& other);

    // Waypoints beside the route, in file order.
    int32_t sideWaypointCount() const { return static_cast<int32_t>(sideWaypoints_.size()); }
    const std::vector<Waypoint>& sideWaypoints() const { return sideWaypoints_; }
    // Null when i is out of range.
    const Waypoint* sideWaypointAt(int32_t i) const;
    // Its index, or -1 when memory is exhausted.
    int32_t addSideWaypoint(Waypoint waypoint);
    int removeSideWaypoint(int32_t i);
    void clearSideWaypoints() { sideWaypoints_.clear(); }
    // The zero-terminated comment, or null when absent or i is out of range.
    const char* commentAt(int32_t i, uint32_t* length = nullptr) const;
    // With a buffer: copies min(commentLength, *length) bytes, no terminator (0 when absent).
    // Without: 1. Either way *length receives the count. 0 when i is out of range.
    int copyCommentAt(int32_t i, char* buffer, uint32_t* length) const;

    // length -1 takes the whole text; the name ends early at a zero byte. Always 1.
    int setName(const char* text, int32_t length = -1);
    int setName(std::string_view text) { return setName(text.data(), static_cast<int32_t>(text.size())); }
    const char* getName(uint32_t* length = nullptr) const;
    uint32_t nameLength() const;

    // Keeps a copy of the journey stream; tag -1 leaves the tag at 0.
    int setSource(const uint8_t* bytes, uint32_t size, int32_t tag);
    const uint8_t* getSource(uint32_t* size = nullptr, int32_t* tag = nullptr) const;
    void clearSource();

    // Keeps only the waypoints at `kept` (strictly increasing indexes), in order, with their
    // kinds, comments and columns; a part left without waypoints goes; linear. 1, or 0 (nothing
    // changed) when the list is not such a list.
    int keepOnly(const std::vector<int32_t>& kept);
    // On an empty itinerary: n new waypoints, for readers that fill slots by index (no columns,
    // one part).
    void resize(int32_t n, int32_t growthStep = -1);
    // Room for `waypoints` waypoints and `commentBytes` bytes of comments, so that a reader that
    // can count them beforehand fills the itinerary without regrowing it. Only a hint: without
    // memory for it, nothing is reserved.
    void reserve(size_t waypoints, size_t commentBytes = 0);
    // Becomes a copy of other's waypoints first .. first+maximum-1 (maximum -1: to the end), with
    // their columns and the parts they lie in (cut to the range), normalised without drop, with
    // no name, no source and no waypoints beside it. 1, or 0 when first is out of range.
    int copyRange(const Itinerary& other, int32_t first, int32_t maximum);
    // With drop, removes (0, 0) points (as keepOnly does) and makes the others ordinary; then the
    // first point is the departure and the last (when there are two or more) the destination.
    void normalise(bool drop);

private:
    // 20 bytes a waypoint; the comment is commentLength bytes at commentOffset in comments_,
    // followed by a zero byte (an empty comment takes no room there).
    static constexpr uint32_t absentComment = UINT32_MAX;
    struct StoredWaypoint {
        float longitude = 0.0f;
        float latitude = 0.0f;
        int32_t kind = kindOrdinary;
        uint32_t commentOffset = absentComment;
        uint32_t commentLength = 0;
    };
    static_assert(sizeof(StoredWaypoint) == 20, "a waypoint stays small: a million of them are routine");

    StoredWaypoint* storedAt(int32_t i);
    const StoredWaypoint* storedAt(int32_t i) const;
    std::optional<std::string_view> commentOf(const StoredWaypoint& w) const;
    WaypointView viewAt(size_t i) const;
    // Gives waypoint i the height, time and type; 1, or 0 when memory is exhausted.
    int storeColumns(size_t i, std::optional<double> height, std::optional<int64_t> time, CoursePointType type);
    // Calls f(column, absent value) for each allocated and unallocated column.
    template <typename F>
    void eachColumn(F&& f);
    // After waypoints were inserted at `at` (count of them), keeps the columns the same length.
    int grewAt(size_t at, size_t inserted);
    // Drops parts left empty (a start equal to the next or at the end).
    void dropEmptyParts();
    // The parts as one list of starts, part 0 included (materialised when none is set).
    void materialiseParts();
    // Gives the waypoint a copy of the bytes, which may lie in comments_. 1, or 0 when memory is
    // exhausted (the waypoint then has no comment).
    int storeComment(StoredWaypoint& w, const char* bytes, size_t length);
    void releaseComment(StoredWaypoint& w);
    // Rewrites comments_ without the bytes that no waypoint refers to any more.
    void compactComments();

    std::optional<std::string> name_;
    std::vector<StoredWaypoint> waypoints_;
    std::vector<char> comments_;
    size_t unusedCommentBytes_ = 0;  // in comments_, left behind by replaced or removed comments
    std::vector<uint8_t> source_;
    int32_t sourceTag_ = 0;

    // The columns: empty, or one value per waypoint (NaN, INT64_MIN, generic for absent). With
    // heights and times a waypoint takes 32 bytes besides its comment.
    std::vector<float> heights_;  // float: 4 bytes, to the centimetre far beyond any summit
    std::vector<int64_t> times_;
    std::vector<CoursePointType> pointTypes_;

    struct Part {
        int32_t start = 0;
        std::optional<std::string> name;
    };
    // Empty (one unnamed part), or parts_[0].start == 0 and starts strictly increasing below count.
    std::vector<Part> parts_;
    std::optional<Part> pendingPart_;  // begun, waiting for its first waypoint

    std::vector<Waypoint> sideWaypoints_;
};

}  // namespace mirovan
