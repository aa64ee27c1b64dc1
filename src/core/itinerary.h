// The in-memory route: an ordered list of waypoints, a route name and, for routes read from a
// journey document, the raw journey stream kept for writing it back unchanged.
// Every index is checked: out of range gives a neutral result (0, 0.0, null, -1), never a trap.
// A million waypoints must fit in little memory: each is stored in 20 bytes, and the comments
// live together in one block of bytes that the waypoints point into.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirovan {

// Kinds of points as this program writes them; readers may keep any other value.
enum : int32_t { kindOrdinary = 1, kindDestination = 3, kindDeparture = 4 };

// A waypoint as a value of its own, for the window's editing and for building one to add.
struct Waypoint {
    float longitude = 0.0f;  // degrees, east positive, WGS 84
    float latitude = 0.0f;   // degrees, north positive
    int32_t kind = kindOrdinary;
    // Windows-1252 bytes; absent until first set (absent and empty differ).
    std::optional<std::string> comment;
};

// A stored waypoint read out by value. The comment points into the itinerary: it is valid until
// the itinerary next changes.
struct WaypointView {
    float longitude = 0.0f;
    float latitude = 0.0f;
    int32_t kind = 0;
    std::optional<std::string_view> comment;
};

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
    // Drops waypoints, name and source.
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
    // Copies position and comment into the waypoint at i, keeping its kind (an absent comment
    // arrives as an empty one). 0 when i is out of range or there is nothing to copy.
    int assignAt(int32_t i, const Waypoint* waypoint);
    int assignAt(int32_t i, const std::optional<WaypointView>& waypoint);
    // Takes the waypoint at `from` and inserts it before position `to` (0 .. count).
    int move(int32_t from, int32_t to);
    // Reverses the order; kinds untouched. Always 1.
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
    // kinds and comments; linear. 1, or 0 (nothing changed) when the list is not such a list.
    int keepOnly(const std::vector<int32_t>& kept);
    // On an empty itinerary: n new waypoints, for readers that fill slots by index.
    void resize(int32_t n, int32_t growthStep = -1);
    // Room for `waypoints` waypoints and `commentBytes` bytes of comments, so that a reader that
    // can count them beforehand fills the itinerary without regrowing it. Only a hint: without
    // memory for it, nothing is reserved.
    void reserve(size_t waypoints, size_t commentBytes = 0);
    // Becomes a copy of other's waypoints first .. first+maximum-1 (maximum -1: to the end),
    // normalised without drop, with no name and no source. 1, or 0 when first is out of range.
    int copyRange(const Itinerary& other, int32_t first, int32_t maximum);
    // With drop, removes (0, 0) points and makes the others ordinary; then the first point is
    // the departure and the last (when there are two or more) the destination.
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
};

}  // namespace mirovan
