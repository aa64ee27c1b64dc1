#include "core/itinerary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

namespace mirovan {
namespace {

// Comments are addressed with 32-bit offsets; the last value means "absent".
constexpr size_t largestCommentBlock = std::numeric_limits<uint32_t>::max();
// Below this much unused room a compaction is not worth a pass over the waypoints.
constexpr size_t smallestCompaction = 4096;
// The columns' marks for "absent".
constexpr float absentHeight = std::numeric_limits<float>::quiet_NaN();
constexpr int64_t absentTime = std::numeric_limits<int64_t>::min();
constexpr CoursePointType absentType = CoursePointType::generic;

bool isAbsent(float height) { return std::isnan(height); }
bool isAbsent(int64_t time) { return time == absentTime; }
bool isAbsent(CoursePointType type) { return type == absentType; }

// Heights are kept as float: to the millimetre up to 8 km, to the centimetre far beyond.
float storedHeight(double metres) {
    const float stored = float(metres);
    return std::isfinite(metres) && std::isfinite(stored) ? stored : absentHeight;
}
std::optional<int64_t> usableTime(std::optional<int64_t> time) {
    if (time && *time == absentTime) return std::nullopt;
    return time;
}

// Puts `value` at i in a column that is empty (allocating it with `length` absent values first,
// and room for `room` values: the waypoints' own, so that a reader that reserved them fills the
// column without regrowing it) or already `length` long. An absent value into an empty column
// allocates nothing.
template <typename T>
int putInColumn(std::vector<T>& column, size_t length, size_t room, size_t i, T value, T absent) {
    if (column.empty()) {
        if (isAbsent(value)) return 1;
        try {
            column.reserve(std::max(length, room));
            column.assign(length, absent);
        } catch (const std::bad_alloc&) {
            column.clear();
            return 0;
        }
    }
    column[i] = value;
    return 1;
}

std::optional<std::string_view> commentOfValue(const Waypoint& waypoint) {
    if (!waypoint.comment) return std::nullopt;
    return std::string_view(*waypoint.comment);
}

}  // namespace

WaypointView viewOfWaypoint(const Waypoint& waypoint) {
    return WaypointView{waypoint.longitude, waypoint.latitude, waypoint.kind,     commentOfValue(waypoint),
                        waypoint.height,    waypoint.time,     waypoint.pointType};
}

int setWaypointComment(Waypoint& waypoint, const char* bytes, size_t length) {
    waypoint.comment.reset();
    try {
        waypoint.comment.emplace(length, '\0');
        if (length > 0 && bytes) std::memcpy(waypoint.comment->data(), bytes, length);
    } catch (const std::bad_alloc&) {
        waypoint.comment.reset();
        return 0;
    }
    return 1;
}

void Itinerary::clear() {
    clearSource();
    name_.reset();
    waypoints_.clear();
    comments_.clear();
    unusedCommentBytes_ = 0;
    clearHeights();
    clearTimes();
    clearPointTypes();
    clearParts();
    sideWaypoints_.clear();
}

template <typename F>
void Itinerary::eachColumn(F&& f) {
    f(heights_, absentHeight);
    f(times_, absentTime);
    f(pointTypes_, absentType);
}

int Itinerary::grewAt(size_t at, size_t inserted) {
    bool fine = true;
    eachColumn([&](auto& column, auto absent) {
        if (column.empty() || !fine) return;
        try {
            column.insert(column.begin() + std::ptrdiff_t(at), inserted, absent);
        } catch (const std::bad_alloc&) {
            fine = false;
        }
    });
    if (fine) return 1;
    // Undo: the waypoints go again, and every column that grew shrinks back.
    waypoints_.erase(waypoints_.begin() + std::ptrdiff_t(at), waypoints_.begin() + std::ptrdiff_t(at + inserted));
    eachColumn([&](auto& column, auto) {
        if (column.size() > waypoints_.size())
            column.erase(column.begin() + std::ptrdiff_t(at), column.begin() + std::ptrdiff_t(at + inserted));
    });
    return 0;
}

int Itinerary::storeColumns(size_t i, std::optional<double> height, std::optional<int64_t> time, CoursePointType type) {
    const size_t n = waypoints_.size();
    const size_t room = waypoints_.capacity();
    time = usableTime(time);
    return putInColumn(heights_, n, room, i, height ? storedHeight(*height) : absentHeight, absentHeight) &&
           putInColumn(times_, n, room, i, time.value_or(absentTime), absentTime) &&
           putInColumn(pointTypes_, n, room, i, type, absentType);
}

Itinerary::StoredWaypoint* Itinerary::storedAt(int32_t i) {
    return i >= 0 && i < count() ? &waypoints_[static_cast<size_t>(i)] : nullptr;
}

const Itinerary::StoredWaypoint* Itinerary::storedAt(int32_t i) const {
    return i >= 0 && i < count() ? &waypoints_[static_cast<size_t>(i)] : nullptr;
}

std::optional<std::string_view> Itinerary::commentOf(const StoredWaypoint& w) const {
    if (w.commentOffset == absentComment) return std::nullopt;
    if (w.commentLength == 0) return std::string_view("", 0);  // zero-terminated too
    return std::string_view(comments_.data() + w.commentOffset, w.commentLength);
}

WaypointView Itinerary::viewAt(size_t i) const {
    const StoredWaypoint& w = waypoints_[i];
    const int32_t index = int32_t(i);
    return WaypointView{w.longitude,   w.latitude,        w.kind, commentOf(w), heightAt(index),
                        timeAt(index), pointTypeAt(index)};
}

const std::optional<WaypointView> Itinerary::waypointAt(int32_t i) const {
    if (!storedAt(i)) return std::nullopt;
    return viewAt(size_t(i));
}

Waypoint Itinerary::waypointCopyAt(int32_t i) const {
    Waypoint copy;
    if (const StoredWaypoint* w = storedAt(i)) {
        copy.longitude = w->longitude;
        copy.latitude = w->latitude;
        copy.kind = w->kind;
        if (std::optional<std::string_view> comment = commentOf(*w)) copy.comment.emplace(*comment);
        copy.height = heightAt(i);
        copy.time = timeAt(i);
        copy.pointType = pointTypeAt(i);
    }
    return copy;
}

void Itinerary::releaseComment(StoredWaypoint& w) {
    if (w.commentOffset != absentComment && w.commentLength > 0) unusedCommentBytes_ += size_t(w.commentLength) + 1;
    w.commentOffset = absentComment;
    w.commentLength = 0;
}

void Itinerary::compactComments() {
    std::vector<char> kept;
    kept.reserve(comments_.size() - unusedCommentBytes_);  // may throw: the callers catch it
    for (StoredWaypoint& w : waypoints_) {
        if (w.commentOffset == absentComment || w.commentLength == 0) continue;
        const char* from = comments_.data() + w.commentOffset;
        w.commentOffset = uint32_t(kept.size());
        kept.insert(kept.end(), from, from + w.commentLength + 1);
    }
    comments_.swap(kept);
    unusedCommentBytes_ = 0;
}

int Itinerary::storeComment(StoredWaypoint& w, const char* bytes, size_t length) {
    // Bytes that lie in comments_ (a comment copied within the itinerary) would move when it
    // grows: they are copied out first.
    std::string own;
    const bool inside = length > 0 && !comments_.empty() &&
                        std::greater_equal<const char*>()(bytes, comments_.data()) &&
                        std::less<const char*>()(bytes, comments_.data() + comments_.size());
    try {
        if (inside) {
            own.assign(bytes, length);
            bytes = own.data();
        } else if (!bytes && length > 0) {
            own.assign(length, '\0');  // a length without bytes gives that many zero bytes
            bytes = own.data();
        }
        releaseComment(w);
        if (length == 0) {
            w.commentOffset = 0;  // empty: no bytes stored
            return 1;
        }
        // Compacting once the unused bytes outweigh both the used ones and the waypoints keeps
        // the cost of replacing and removing comments linear overall.
        if (unusedCommentBytes_ > smallestCompaction && unusedCommentBytes_ > comments_.size() / 2 &&
            unusedCommentBytes_ > waypoints_.size())
            compactComments();
        if (length >= largestCommentBlock - comments_.size()) {
            compactComments();
            if (length >= largestCommentBlock - comments_.size()) return 0;
        }
        const size_t offset = comments_.size();
        comments_.insert(comments_.end(), bytes, bytes + length);
        comments_.push_back('\0');
        w.commentOffset = uint32_t(offset);
        w.commentLength = uint32_t(length);
    } catch (const std::bad_alloc&) {
        releaseComment(w);
        return 0;
    }
    return 1;
}

int Itinerary::removeAt(int32_t i) {
    StoredWaypoint* w = storedAt(i);
    if (!w) return 0;
    releaseComment(*w);
    waypoints_.erase(waypoints_.begin() + i);
    eachColumn([&](auto& column, auto) {
        if (!column.empty()) column.erase(column.begin() + i);
    });
    for (Part& part : parts_)
        if (part.start > i) --part.start;
    dropEmptyParts();
    return 1;
}

int Itinerary::keepOnly(const std::vector<int32_t>& kept) {
    for (size_t k = 0; k < kept.size(); ++k)
        if (kept[k] < 0 || kept[k] >= count() || (k > 0 && kept[k] <= kept[k - 1])) return 0;
    // The dropped waypoints give their comment bytes back; each kept one moves down to its new
    // place (never upwards, so nothing is overwritten before it moves).
    size_t next = 0;
    for (size_t i = 0; i < waypoints_.size(); ++i) {
        if (next < kept.size() && size_t(kept[next]) == i)
            waypoints_[next++] = waypoints_[i];
        else
            releaseComment(waypoints_[i]);
    }
    waypoints_.resize(kept.size());
    eachColumn([&](auto& column, auto) {
        if (column.empty()) return;
        for (size_t k = 0; k < kept.size(); ++k) column[k] = column[size_t(kept[k])];
        column.resize(kept.size());
    });
    // A part now starts at its first kept waypoint: the number of kept ones before its start.
    for (Part& part : parts_)
        part.start = int32_t(std::lower_bound(kept.begin(), kept.end(), part.start) - kept.begin());
    dropEmptyParts();
    return 1;
}

int32_t Itinerary::append() {
    if (waypoints_.size() >= size_t(std::numeric_limits<int32_t>::max())) return -1;  // indexes are 32-bit
    try {
        waypoints_.emplace_back();
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (!grewAt(waypoints_.size() - 1, 1)) return -1;
    if (pendingPart_) {
        // The begun part starts here, unless edits since moved the end elsewhere.
        if (pendingPart_->start == count() - 1) {
            try {
                materialiseParts();
                parts_.push_back(std::move(*pendingPart_));
            } catch (const std::bad_alloc&) {
                // The waypoint stays in the part before.
            }
        }
        pendingPart_.reset();
    }
    return count() - 1;
}

int32_t Itinerary::append(Waypoint waypoint) {
    const int32_t index = append();
    if (index < 0) return -1;
    StoredWaypoint& w = waypoints_.back();
    w.longitude = waypoint.longitude;
    w.latitude = waypoint.latitude;
    w.kind = waypoint.kind;
    if ((waypoint.comment && !storeComment(w, waypoint.comment->data(), waypoint.comment->size())) ||
        !storeColumns(size_t(index), waypoint.height, waypoint.time, waypoint.pointType)) {
        removeAt(index);
        return -1;
    }
    return index;
}

int32_t Itinerary::appendCopy(const Waypoint* waypoint) {
    if (!waypoint) return -1;
    return appendCopy(viewOfWaypoint(*waypoint));
}

int32_t Itinerary::appendCopy(const std::optional<WaypointView>& waypoint) {
    if (!waypoint) return -1;
    const int32_t index = append();
    if (index < 0) return -1;
    if (!assignAt(index, waypoint)) {
        removeAt(index);
        return -1;
    }
    return index;
}

int Itinerary::insertAt(int32_t i) { return insertAt(i, Waypoint{}); }

int Itinerary::insertAt(int32_t i, Waypoint waypoint) {
    if (!storedAt(i) || waypoints_.size() >= size_t(std::numeric_limits<int32_t>::max())) return 0;
    StoredWaypoint stored;
    stored.longitude = waypoint.longitude;
    stored.latitude = waypoint.latitude;
    stored.kind = waypoint.kind;
    if (waypoint.comment && !storeComment(stored, waypoint.comment->data(), waypoint.comment->size())) return 0;
    try {
        waypoints_.insert(waypoints_.begin() + i, stored);
    } catch (const std::bad_alloc&) {
        releaseComment(stored);
        return 0;
    }
    if (!grewAt(size_t(i), 1)) {
        releaseComment(stored);
        return 0;
    }
    if (!storeColumns(size_t(i), waypoint.height, waypoint.time, waypoint.pointType)) {
        removeAt(i);
        return 0;
    }
    // The new waypoint joins the part of the one it was put before.
    for (Part& part : parts_)
        if (part.start > i) ++part.start;
    return 1;
}

int Itinerary::assignAt(int32_t i, const Waypoint* waypoint) {
    if (!waypoint) return 0;
    return assignAt(i, viewOfWaypoint(*waypoint));
}

int Itinerary::assignAt(int32_t i, const std::optional<WaypointView>& waypoint) {
    StoredWaypoint* target = storedAt(i);
    if (!target || !waypoint) return 0;
    target->longitude = waypoint->longitude;
    target->latitude = waypoint->latitude;
    const std::string_view comment = waypoint->comment.value_or(std::string_view());
    return storeComment(*target, comment.data(), comment.size()) &&
           storeColumns(size_t(i), waypoint->height, waypoint->time, waypoint->pointType);
}

int Itinerary::move(int32_t from, int32_t to) {
    if (!storedAt(from)) return 0;
    // Insert-then-remove semantics: the point lands at `to` when to <= from, else at to - 1.
    to = std::clamp(to, 0, count());
    auto moveIn = [&](auto& column) {
        if (column.empty()) return;
        auto first = column.begin();
        if (to < from)
            std::rotate(first + to, first + from, first + from + 1);
        else if (to > from + 1)
            std::rotate(first + from, first + from + 1, first + to);
    };
    moveIn(waypoints_);
    eachColumn([&](auto& column, auto) { moveIn(column); });
    return 1;
}

int Itinerary::invert() {
    // Same order as moving the last point to 0, 1, ..., n-2, in linear time.
    std::reverse(waypoints_.begin(), waypoints_.end());
    eachColumn([](auto& column, auto) { std::reverse(column.begin(), column.end()); });
    if (parts_.size() > 1) {
        // Part p's waypoints end up at count - end(p) .. count - start(p) - 1, the last part
        // first. Once the list is reversed, the old end of the part now at k is the start of the
        // one now at k - 1 (still unchanged while k goes down).
        std::reverse(parts_.begin(), parts_.end());
        for (size_t k = parts_.size(); k-- > 0;) parts_[k].start = count() - (k > 0 ? parts_[k - 1].start : count());
    }
    pendingPart_.reset();
    return 1;
}

int Itinerary::setLongitude(int32_t i, float value) {
    StoredWaypoint* w = storedAt(i);
    if (!w) return 0;
    w->longitude = value;
    return 1;
}

int Itinerary::setLatitude(int32_t i, float value) {
    StoredWaypoint* w = storedAt(i);
    if (!w) return 0;
    w->latitude = value;
    return 1;
}

int Itinerary::setKind(int32_t i, int32_t kind) {
    StoredWaypoint* w = storedAt(i);
    if (!w) return 0;
    w->kind = kind;
    return 1;
}

int Itinerary::setComment(int32_t i, const char* bytes, size_t length) {
    StoredWaypoint* w = storedAt(i);
    return w ? storeComment(*w, bytes, length) : 0;
}

int Itinerary::clearComment(int32_t i) {
    StoredWaypoint* w = storedAt(i);
    if (!w) return 0;
    releaseComment(*w);
    return 1;
}

int Itinerary::setCommentText(int32_t i, const char* text) {
    return setComment(i, text, text ? std::strlen(text) : 0);
}

float Itinerary::longitudeAt(int32_t i) const {
    const StoredWaypoint* w = storedAt(i);
    return w ? w->longitude : 0.0f;
}

float Itinerary::latitudeAt(int32_t i) const {
    const StoredWaypoint* w = storedAt(i);
    return w ? w->latitude : 0.0f;
}

int32_t Itinerary::kindAt(int32_t i) const {
    const StoredWaypoint* w = storedAt(i);
    return w ? w->kind : 0;
}

uint32_t Itinerary::commentLengthAt(int32_t i) const {
    const StoredWaypoint* w = storedAt(i);
    return w && w->commentOffset != absentComment ? w->commentLength : 0;
}

const char* Itinerary::commentAt(int32_t i, uint32_t* length) const {
    const StoredWaypoint* w = storedAt(i);
    if (!w) return nullptr;
    if (length) *length = commentLengthAt(i);
    const std::optional<std::string_view> comment = commentOf(*w);
    return comment ? comment->data() : nullptr;
}

int Itinerary::copyCommentAt(int32_t i, char* buffer, uint32_t* length) const {
    const StoredWaypoint* w = storedAt(i);
    if (!w) return 0;
    uint32_t n = commentLengthAt(i);
    int result = 1;
    if (buffer) {
        if (length && *length < n) n = *length;
        if (const std::optional<std::string_view> comment = commentOf(*w))
            std::memcpy(buffer, comment->data(), n);
        else
            result = 0;
    }
    if (length) *length = n;
    return result;
}

int Itinerary::setName(const char* text, int32_t length) {
    name_.reset();
    if (!text) return 1;
    size_t n = length < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(length));
    try {
        name_.emplace(text, n);
    } catch (const std::bad_alloc&) {
        name_.reset();
    }
    return 1;
}

const char* Itinerary::getName(uint32_t* length) const {
    if (length) *length = nameLength();
    return name_ ? name_->c_str() : nullptr;
}

uint32_t Itinerary::nameLength() const { return name_ ? static_cast<uint32_t>(name_->size()) : 0; }

int Itinerary::setSource(const uint8_t* bytes, uint32_t size, int32_t tag) {
    clearSource();
    if (bytes && size > 0) {
        try {
            source_.assign(bytes, bytes + size);
        } catch (const std::bad_alloc&) {
            source_.clear();
        }
    }
    if (tag != -1) sourceTag_ = tag;
    return 1;
}

const uint8_t* Itinerary::getSource(uint32_t* size, int32_t* tag) const {
    if (size) *size = static_cast<uint32_t>(source_.size());
    if (tag) *tag = sourceTag_;
    return source_.empty() ? nullptr : source_.data();
}

void Itinerary::clearSource() {
    source_.clear();
    source_.shrink_to_fit();
    sourceTag_ = 0;
}

void Itinerary::resize(int32_t n, int32_t /*growthStep*/) {
    comments_.clear();
    unusedCommentBytes_ = 0;
    clearHeights();
    clearTimes();
    clearPointTypes();
    clearParts();
    try {
        waypoints_.assign(static_cast<size_t>(std::max(n, 0)), StoredWaypoint{});
    } catch (const std::bad_alloc&) {
        waypoints_.clear();
    }
}

void Itinerary::reserve(size_t waypoints, size_t commentBytes) {
    try {
        waypoints_.reserve(std::min(waypoints, size_t(std::numeric_limits<int32_t>::max())));
        comments_.reserve(std::min(commentBytes, largestCommentBlock));
    } catch (const std::bad_alloc&) {
        // The vectors grow as they are filled.
    }
}

int Itinerary::copyRange(const Itinerary& other, int32_t first, int32_t maximum) {
    clear();
    if (first < 0 || first > other.count()) return 0;
    int32_t n = other.count() - first;
    if (maximum != -1 && n > maximum) n = std::max(maximum, 0);
    size_t commentBytes = 0;
    for (int32_t k = 0; k < n; ++k) commentBytes += other.commentLengthAt(first + k) + 1;
    reserve(size_t(n), commentBytes);
    resize(n, -1);
    for (int32_t k = 0; k < count(); ++k) assignAt(k, other.waypointAt(first + k));
    // The parts the range lies in, cut to it.
    if (!other.parts_.empty() && count() > 0) {
        try {
            for (int32_t p = other.partOf(first); p >= 0 && p < other.partCount() && other.partStart(p) < first + n;
                 ++p) {
                const std::optional<std::string_view> partName = other.partName(p);
                parts_.push_back(Part{std::max(other.partStart(p) - first, 0),
                                      partName ? std::optional<std::string>(*partName) : std::nullopt});
            }
        } catch (const std::bad_alloc&) {
            parts_.clear();
        }
        if (parts_.size() == 1 && !parts_[0].name) parts_.clear();
    }
    normalise(false);
    return 1;
}

void Itinerary::normalise(bool drop) {
    if (drop) {
        auto unplaced = [](const StoredWaypoint& w) { return w.longitude == 0.0f && w.latitude == 0.0f; };
        if (std::any_of(waypoints_.begin(), waypoints_.end(), unplaced)) {
            try {
                std::vector<int32_t> kept;
                for (int32_t i = 0; i < count(); ++i)
                    if (!unplaced(waypoints_[size_t(i)])) kept.push_back(i);
                keepOnly(kept);
            } catch (const std::bad_alloc&) {
                // Without room for the list, removal one by one (quadratic, but memory is short).
                for (int32_t i = count() - 1; i >= 0; --i)
                    if (unplaced(waypoints_[size_t(i)])) removeAt(i);
            }
        }
        for (StoredWaypoint& w : waypoints_) w.kind = kindOrdinary;
    }
    if (!waypoints_.empty()) waypoints_.front().kind = kindDeparture;
    if (waypoints_.size() > 1) waypoints_.back().kind = kindDestination;
}

std::optional<double> Itinerary::heightAt(int32_t i) const {
    if (!storedAt(i) || heights_.empty() || isAbsent(heights_[size_t(i)])) return std::nullopt;
    return double(heights_[size_t(i)]);
}

std::optional<int64_t> Itinerary::timeAt(int32_t i) const {
    if (!storedAt(i) || times_.empty() || isAbsent(times_[size_t(i)])) return std::nullopt;
    return times_[size_t(i)];
}

CoursePointType Itinerary::pointTypeAt(int32_t i) const {
    if (!storedAt(i) || pointTypes_.empty()) return absentType;
    return pointTypes_[size_t(i)];
}

int Itinerary::setHeight(int32_t i, double metres) {
    if (!storedAt(i)) return 0;
    const float stored = storedHeight(metres);
    if (isAbsent(stored)) return clearHeight(i);
    return putInColumn(heights_, waypoints_.size(), waypoints_.capacity(), size_t(i), stored, absentHeight);
}

int Itinerary::setTime(int32_t i, int64_t utcMilliseconds) {
    if (!storedAt(i)) return 0;
    return putInColumn(times_, waypoints_.size(), waypoints_.capacity(), size_t(i), utcMilliseconds, absentTime);
}

int Itinerary::setPointType(int32_t i, CoursePointType type) {
    if (!storedAt(i)) return 0;
    return putInColumn(pointTypes_, waypoints_.size(), waypoints_.capacity(), size_t(i), type, absentType);
}

int Itinerary::clearHeight(int32_t i) {
    if (!storedAt(i)) return 0;
    if (!heights_.empty()) heights_[size_t(i)] = absentHeight;
    return 1;
}

int Itinerary::clearTime(int32_t i) {
    if (!storedAt(i)) return 0;
    if (!times_.empty()) times_[size_t(i)] = absentTime;
    return 1;
}

bool Itinerary::hasHeights() const {
    return std::any_of(heights_.begin(), heights_.end(), [](float h) { return !isAbsent(h); });
}

bool Itinerary::hasTimes() const {
    return std::any_of(times_.begin(), times_.end(), [](int64_t t) { return !isAbsent(t); });
}

int32_t Itinerary::heightCount() const {
    return int32_t(std::count_if(heights_.begin(), heights_.end(), [](float h) { return !isAbsent(h); }));
}

int32_t Itinerary::timeCount() const {
    return int32_t(std::count_if(times_.begin(), times_.end(), [](int64_t t) { return !isAbsent(t); }));
}

bool Itinerary::hasPointTypes() const {
    return std::any_of(pointTypes_.begin(), pointTypes_.end(), [](CoursePointType t) { return !isAbsent(t); });
}

void Itinerary::clearHeights() { std::vector<float>().swap(heights_); }
void Itinerary::clearTimes() { std::vector<int64_t>().swap(times_); }
void Itinerary::clearPointTypes() { std::vector<CoursePointType>().swap(pointTypes_); }

int32_t Itinerary::partCount() const {
    if (waypoints_.empty()) return 0;
    return parts_.empty() ? 1 : int32_t(parts_.size());
}

int32_t Itinerary::partStart(int32_t p) const {
    if (p < 0 || p >= partCount()) return -1;
    return parts_.empty() ? 0 : parts_[size_t(p)].start;
}

int32_t Itinerary::partEnd(int32_t p) const {
    if (p < 0 || p >= partCount()) return -1;
    return p + 1 < partCount() ? parts_[size_t(p) + 1].start : count();
}

std::optional<std::string_view> Itinerary::partName(int32_t p) const {
    if (p < 0 || p >= partCount() || parts_.empty() || !parts_[size_t(p)].name) return std::nullopt;
    return std::string_view(*parts_[size_t(p)].name);
}

int32_t Itinerary::partOf(int32_t i) const {
    if (!storedAt(i)) return -1;
    if (parts_.empty()) return 0;
    auto after = std::upper_bound(parts_.begin(), parts_.end(), i,
                                  [](int32_t index, const Part& part) { return index < part.start; });
    return int32_t(after - parts_.begin()) - 1;
}

int Itinerary::setPartName(int32_t p, std::optional<std::string_view> name) {
    if (p < 0 || p >= partCount()) return 0;
    try {
        materialiseParts();
        parts_[size_t(p)].name = name ? std::optional<std::string>(*name) : std::nullopt;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void Itinerary::beginPart(std::optional<std::string_view> name) {
    try {
        std::optional<std::string> own = name ? std::optional<std::string>(*name) : std::nullopt;
        if (waypoints_.empty()) {
            pendingPart_.reset();
            parts_.clear();
            parts_.push_back(Part{0, std::move(own)});
        } else {
            pendingPart_ = Part{count(), std::move(own)};
        }
    } catch (const std::bad_alloc&) {
        pendingPart_.reset();  // the next waypoints stay in the part before
    }
}

int Itinerary::splitPartAt(int32_t i, std::optional<std::string_view> name) {
    if (i <= 0 || i >= count()) return 0;
    const int32_t p = partOf(i);
    if (partStart(p) == i) return 0;
    try {
        std::optional<std::string> own = name ? std::optional<std::string>(*name) : std::nullopt;
        materialiseParts();
        parts_.insert(parts_.begin() + p + 1, Part{i, std::move(own)});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int Itinerary::joinPartToPrevious(int32_t p) {
    if (p < 1 || p >= partCount()) return 0;
    parts_.erase(parts_.begin() + p);
    return 1;
}

void Itinerary::clearParts() {
    std::vector<Part>().swap(parts_);
    pendingPart_.reset();
}

void Itinerary::materialiseParts() {
    if (parts_.empty()) parts_.push_back(Part{0, std::nullopt});
}

void Itinerary::dropEmptyParts() {
    // A part is empty when the next starts where it does, or it starts at the end; part 0 then
    // hands its start (0) to the part after it.
    size_t kept = 0;
    for (size_t p = 0; p < parts_.size(); ++p) {
        const int32_t end = p + 1 < parts_.size() ? parts_[p + 1].start : count();
        if (parts_[p].start >= end) continue;
        if (kept != p) parts_[kept] = std::move(parts_[p]);
        ++kept;
    }
    parts_.resize(kept);
    if (!parts_.empty()) parts_[0].start = 0;
    if (pendingPart_ && pendingPart_->start > count()) pendingPart_.reset();
}

int Itinerary::appendPart(const Itinerary& other) {
    if (other.count() == 0) return 1;
    if (size_t(count()) + size_t(other.count()) > size_t(std::numeric_limits<int32_t>::max())) return 0;
    const int32_t first = count();
    std::vector<Part> partsBefore;
    try {
        partsBefore = parts_;
        reserve(size_t(first) + size_t(other.count()));
        materialiseParts();
        const bool wasEmpty = first == 0;
        for (int32_t p = 0; p < other.partCount(); ++p) {
            std::optional<std::string_view> partName = other.partName(p);
            if (p == 0 && !partName && other.name_) partName = std::string_view(*other.name_);
            Part part{first + other.partStart(p), partName ? std::optional<std::string>(*partName) : std::nullopt};
            if (p == 0 && wasEmpty)
                parts_[0] = std::move(part);
            else
                parts_.push_back(std::move(part));
        }
        pendingPart_.reset();
        for (int32_t k = 0; k < other.count(); ++k) {
            const Waypoint copy = other.waypointCopyAt(k);
            if (append() < 0) throw std::bad_alloc();
            StoredWaypoint& w = waypoints_.back();
            w.longitude = copy.longitude;
            w.latitude = copy.latitude;
            w.kind = copy.kind;
            if ((copy.comment && !storeComment(w, copy.comment->data(), copy.comment->size())) ||
                !storeColumns(waypoints_.size() - 1, copy.height, copy.time, copy.pointType))
                throw std::bad_alloc();
        }
    } catch (const std::bad_alloc&) {
        while (count() > first) removeAt(count() - 1);
        parts_.swap(partsBefore);
        return 0;
    }
    return 1;
}

const Waypoint* Itinerary::sideWaypointAt(int32_t i) const {
    return i >= 0 && i < sideWaypointCount() ? &sideWaypoints_[size_t(i)] : nullptr;
}

int32_t Itinerary::addSideWaypoint(Waypoint waypoint) {
    if (sideWaypoints_.size() >= size_t(std::numeric_limits<int32_t>::max())) return -1;
    try {
        sideWaypoints_.push_back(std::move(waypoint));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return sideWaypointCount() - 1;
}

int Itinerary::removeSideWaypoint(int32_t i) {
    if (!sideWaypointAt(i)) return 0;
    sideWaypoints_.erase(sideWaypoints_.begin() + i);
    return 1;
}

}  // namespace mirovan
