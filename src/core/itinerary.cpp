#include "core/itinerary.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace mirovan {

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

int copyWaypoint(const Waypoint* from, Waypoint* to) {
    if (!from || !to) return 0;
    to->longitude = from->longitude;
    to->latitude = from->latitude;
    const std::string empty;
    const std::string& text = from->comment ? *from->comment : empty;
    return setWaypointComment(*to, text.data(), text.size());
}

void Itinerary::clear() {
    clearSource();
    name_.reset();
    waypoints_.clear();
}

Waypoint* Itinerary::waypointAt(int32_t i) {
    return i >= 0 && i < count() ? &waypoints_[static_cast<size_t>(i)] : nullptr;
}

const Waypoint* Itinerary::waypointAt(int32_t i) const {
    return i >= 0 && i < count() ? &waypoints_[static_cast<size_t>(i)] : nullptr;
}

int Itinerary::removeAt(int32_t i) {
    if (!waypointAt(i)) return 0;
    waypoints_.erase(waypoints_.begin() + i);
    return 1;
}

int32_t Itinerary::append() { return append(Waypoint{}); }

int32_t Itinerary::append(Waypoint waypoint) {
    if (waypoints_.size() >= size_t(std::numeric_limits<int32_t>::max())) return -1;  // indexes are 32-bit
    try {
        waypoints_.push_back(std::move(waypoint));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return count() - 1;
}

int32_t Itinerary::appendCopy(const Waypoint* waypoint) {
    Waypoint copy;
    if (!copyWaypoint(waypoint, &copy)) return -1;
    return append(std::move(copy));
}

int Itinerary::insertAt(int32_t i) { return insertAt(i, Waypoint{}); }

int Itinerary::insertAt(int32_t i, Waypoint waypoint) {
    if (!waypointAt(i) || waypoints_.size() >= size_t(std::numeric_limits<int32_t>::max())) return 0;
    try {
        waypoints_.insert(waypoints_.begin() + i, std::move(waypoint));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int Itinerary::assignAt(int32_t i, const Waypoint* waypoint) {
    Waypoint* target = waypointAt(i);
    return target ? copyWaypoint(waypoint, target) : 0;
}

int Itinerary::move(int32_t from, int32_t to) {
    if (!waypointAt(from)) return 0;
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
    Waypoint* w = waypointAt(i);
    if (!w) return 0;
    w->longitude = value;
    return 1;
}

int Itinerary::setLatitude(int32_t i, float value) {
    Waypoint* w = waypointAt(i);
    if (!w) return 0;
    w->latitude = value;
    return 1;
}

int Itinerary::setKind(int32_t i, int32_t kind) {
    Waypoint* w = waypointAt(i);
    if (!w) return 0;
    w->kind = kind;
    return 1;
}

int Itinerary::setComment(int32_t i, const char* bytes, size_t length) {
    Waypoint* w = waypointAt(i);
    return w ? setWaypointComment(*w, bytes, length) : 0;
}

int Itinerary::setCommentText(int32_t i, const char* text) {
    return setComment(i, text, text ? std::strlen(text) : 0);
}

float Itinerary::longitudeAt(int32_t i) const {
    const Waypoint* w = waypointAt(i);
    return w ? w->longitude : 0.0f;
}

float Itinerary::latitudeAt(int32_t i) const {
    const Waypoint* w = waypointAt(i);
    return w ? w->latitude : 0.0f;
}

int32_t Itinerary::kindAt(int32_t i) const {
    const Waypoint* w = waypointAt(i);
    return w ? w->kind : 0;
}

uint32_t Itinerary::commentLengthAt(int32_t i) const {
    const Waypoint* w = waypointAt(i);
    return w && w->comment ? static_cast<uint32_t>(w->comment->size()) : 0;
}

const char* Itinerary::commentAt(int32_t i, uint32_t* length) const {
    const Waypoint* w = waypointAt(i);
    if (!w) return nullptr;
    if (length) *length = commentLengthAt(i);
    return w->comment ? w->comment->c_str() : nullptr;
}

int Itinerary::copyCommentAt(int32_t i, char* buffer, uint32_t* length) const {
    const Waypoint* w = waypointAt(i);
    if (!w) return 0;
    uint32_t n = commentLengthAt(i);
    int result = 1;
    if (buffer) {
        if (length && *length < n) n = *length;
        if (w->comment)
            std::memcpy(buffer, w->comment->data(), n);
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
    try {
        waypoints_.assign(static_cast<size_t>(std::max(n, 0)), Waypoint{});
    } catch (const std::bad_alloc&) {
        waypoints_.clear();
    }
}

int Itinerary::copyRange(const Itinerary& other, int32_t first, int32_t maximum) {
    clear();
    if (first < 0 || first > other.count()) return 0;
    int32_t n = other.count() - first;
    if (maximum != -1 && n > maximum) n = std::max(maximum, 0);
    resize(n, -1);
    for (int32_t k = 0; k < count(); ++k) assignAt(k, other.waypointAt(first + k));
    normalise(false);
    return 1;
}

void Itinerary::normalise(bool drop) {
    if (drop) {
        auto unplaced = [](const Waypoint& w) { return w.longitude == 0.0f && w.latitude == 0.0f; };
        waypoints_.erase(std::remove_if(waypoints_.begin(), waypoints_.end(), unplaced), waypoints_.end());
        for (Waypoint& w : waypoints_) w.kind = kindOrdinary;
    }
    if (!waypoints_.empty()) waypoints_.front().kind = kindDeparture;
    if (waypoints_.size() > 1) waypoints_.back().kind = kindDestination;
}

}  // namespace mirovan
