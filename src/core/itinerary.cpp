#include "core/itinerary.h"

#include <algorithm>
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

std::optional<std::string_view> commentOfValue(const Waypoint& waypoint) {
    if (!waypoint.comment) return std::nullopt;
    return std::string_view(*waypoint.comment);
}

}  // namespace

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

const std::optional<WaypointView> Itinerary::waypointAt(int32_t i) const {
    const StoredWaypoint* w = storedAt(i);
    if (!w) return std::nullopt;
    return WaypointView{w->longitude, w->latitude, w->kind, commentOf(*w)};
}

Waypoint Itinerary::waypointCopyAt(int32_t i) const {
    Waypoint copy;
    if (const StoredWaypoint* w = storedAt(i)) {
        copy.longitude = w->longitude;
        copy.latitude = w->latitude;
        copy.kind = w->kind;
        if (std::optional<std::string_view> comment = commentOf(*w)) copy.comment.emplace(*comment);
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
    return 1;
}

int32_t Itinerary::append() {
    if (waypoints_.size() >= size_t(std::numeric_limits<int32_t>::max())) return -1;  // indexes are 32-bit
    try {
        waypoints_.emplace_back();
    } catch (const std::bad_alloc&) {
        return -1;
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
    if (waypoint.comment && !storeComment(w, waypoint.comment->data(), waypoint.comment->size())) {
        waypoints_.pop_back();
        return -1;
    }
    return index;
}

int32_t Itinerary::appendCopy(const Waypoint* waypoint) {
    if (!waypoint) return -1;
    return appendCopy(WaypointView{waypoint->longitude, waypoint->latitude, waypoint->kind, commentOfValue(*waypoint)});
}

int32_t Itinerary::appendCopy(const std::optional<WaypointView>& waypoint) {
    if (!waypoint) return -1;
    const int32_t index = append();
    if (index < 0) return -1;
    if (!assignAt(index, waypoint)) {
        waypoints_.pop_back();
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
    return 1;
}

int Itinerary::assignAt(int32_t i, const Waypoint* waypoint) {
    if (!waypoint) return 0;
    return assignAt(i, WaypointView{waypoint->longitude, waypoint->latitude, waypoint->kind, commentOfValue(*waypoint)});
}

int Itinerary::assignAt(int32_t i, const std::optional<WaypointView>& waypoint) {
    StoredWaypoint* target = storedAt(i);
    if (!target || !waypoint) return 0;
    target->longitude = waypoint->longitude;
    target->latitude = waypoint->latitude;
    const std::string_view comment = waypoint->comment.value_or(std::string_view());
    return storeComment(*target, comment.data(), comment.size());
}

int Itinerary::move(int32_t from, int32_t to) {
    if (!storedAt(from)) return 0;
    // Insert-then-remove semantics: the point lands at `to` when to <= from, else at to - 1.
    to = std::clamp(to, 0, count());
    auto first = waypoints_.begin();
    if (to < from)
        std::rotate(first + to, first + from, first + from + 1);
    else if (to > from + 1)
        std::rotate(first + from, first + from + 1, first + to);
    return 1;
}

int Itinerary::invert() {
    // Same order as moving the last point to 0, 1, ..., n-2, in linear time.
    std::reverse(waypoints_.begin(), waypoints_.end());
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
    normalise(false);
    return 1;
}

void Itinerary::normalise(bool drop) {
    if (drop) {
        auto unplaced = [](const StoredWaypoint& w) { return w.longitude == 0.0f && w.latitude == 0.0f; };
        for (StoredWaypoint& w : waypoints_)
            if (unplaced(w)) releaseComment(w);
        waypoints_.erase(std::remove_if(waypoints_.begin(), waypoints_.end(), unplaced), waypoints_.end());
        for (StoredWaypoint& w : waypoints_) w.kind = kindOrdinary;
    }
    if (!waypoints_.empty()) waypoints_.front().kind = kindDeparture;
    if (waypoints_.size() > 1) waypoints_.back().kind = kindDestination;
}

}  // namespace mirovan
