// The GeoJSON walk of the module mirovan-geojson.so (see geojson_walk.h).
//
// One pass, in file order, over every value of the document: what the reader takes is taken
// where it is met and everything else is checked as it goes by, so a file is refused as a whole
// when any of it is not JSON, without a checking pass before the real one. simdjson's lazy
// parser reads a value where it is asked for it and skips what it is not asked for unchecked;
// here it is asked for everything, once. Strings are never unescaped by simdjson: the walk checks
// each in place in the file's buffer and copies out only the texts it keeps, cut to textLimit,
// so a file holding a huge string costs no copy of it.
//
// Members are read in file order, so a member whose use depends on its object's "type" may come
// before the type (files written with sorted keys do that). Such a member is read when met as
// the type it implies ("features" a FeatureCollection's, "geometry" a Feature's, "geometries" a
// GeometryCollection's), apart from what the object's other members give; coordinates, whose
// reading depends on the geometry's type, are read in every way at once. When the type comes,
// what it wants is kept and the rest is left out: no value is read twice, so the walk stays
// linear in the file however deep the objects nest. Of duplicate keys the first counts.
#include "formats/text/geojson_walk.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/code_page.h"

namespace mirovan::geojson {
namespace {

namespace ondemand = simdjson::ondemand;
using simdjson::error_code;
using simdjson::SUCCESS;

static_assert(walkPadding >= simdjson::SIMDJSON_PADDING);

constexpr size_t maxDepth = simdjson::DEFAULT_MAX_DEPTH;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hex digits at `p`, or -1.
int32_t hexQuad(const char* p) {
    int32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(p[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The length of `size` bytes of UTF-8 cut to textLimit without splitting a character.
size_t cutLength(const char* text, size_t size) {
    if (size <= textLimit) return size;
    size_t cut = textLimit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

bool endsRun(char c) { return c == '"' || c == '\\'; }

// The string whose bytes start at `raw` (just after its opening quote; the first stage of the
// parser has found its closing one and checked its UTF-8 and that it holds no control
// character). Its escapes are checked: a known letter, four hex digits after \u, a surrogate
// only as the first half of a pair followed by the second. With `kept`, the text is given too:
// a view of the file's bytes when it holds no escape, else unescaped into `store`; both cut to
// textLimit.
error_code scanString(const char* raw, Text* kept, std::deque<std::string>* store) {
    const char* p = raw;
    while (!endsRun(*p)) ++p;
    if (*p == '"') {
        if (kept) *kept = {raw, cutLength(raw, size_t(p - raw))};
        return SUCCESS;
    }
    std::string* out = nullptr;
    if (kept) {
        out = &store->emplace_back();
        out->assign(raw, std::min(size_t(p - raw), textLimit + 4));
    }
    // Past the limit the text is checked only; four bytes over it leave room to cut whole.
    const auto keeping = [&] { return out && out->size() <= textLimit; };
    while (*p != '"') {
        if (*p != '\\') {
            const char* run = p;
            while (!endsRun(*p)) ++p;
            if (keeping()) out->append(run, std::min(size_t(p - run), textLimit + 4 - out->size()));
            continue;
        }
        const char letter = p[1];
        p += 2;
        char single = 0;
        switch (letter) {
        case '"': single = '"'; break;
        case '\\': single = '\\'; break;
        case '/': single = '/'; break;
        case 'b': single = '\b'; break;
        case 'f': single = '\f'; break;
        case 'n': single = '\n'; break;
        case 'r': single = '\r'; break;
        case 't': single = '\t'; break;
        case 'u': {
            const int32_t first = hexQuad(p);
            if (first < 0) return simdjson::STRING_ERROR;
            p += 4;
            uint32_t codePoint = uint32_t(first);
            if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) return simdjson::STRING_ERROR;  // a second half alone
            if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
                const int32_t second = p[0] == '\\' && p[1] == 'u' ? hexQuad(p + 2) : -1;
                if (second < 0xDC00 || second > 0xDFFF) return simdjson::STRING_ERROR;
                p += 6;
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (uint32_t(second) - 0xDC00);
            }
            if (keeping()) appendUtf8(*out, char32_t(codePoint));
            continue;
        }
        default: return simdjson::STRING_ERROR;
        }
        if (keeping()) out->push_back(single);
    }
    if (out) {
        out->resize(cutLength(out->data(), out->size()));
        *kept = {out->data(), out->size()};
    }
    return SUCCESS;
}

error_code scanString(ondemand::raw_json_string text) { return scanString(text.raw(), nullptr, nullptr); }

bool keyIs(ondemand::raw_json_string key, std::string_view name) {
    return std::memcmp(key.raw(), name.data(), name.size()) == 0 && key.raw()[name.size()] == '"';
}

bool textIs(const Text& text, std::string_view name) {
    return text.data && std::string_view(text.data, text.size) == name;
}

// A number as a double: JSON's range, and no integer past 64 bits (a parser that holds integers
// exactly has no room for it; simdjson reads one as a double without a word).
error_code readNumber(ondemand::value& value, double& number) {
    if (const auto error = value.get_double().get(number)) return error;
    if (!(number < 18446744073709551616.0 && number >= -9223372036854775808.0)) {
        const std::string_view token = value.raw_json_token();
        const std::string_view digits = token.substr(0, token.find_first_of(" \t\r\n,]}"));
        if (digits.find_first_of(".eE") == std::string_view::npos) return simdjson::NUMBER_ERROR;
    }
    return SUCCESS;
}

// Every value within `json` (the document or one of its values) checked, nothing kept.
template <typename Json>
error_code check(Json& json, size_t depth) {
    if (depth > maxDepth) return simdjson::DEPTH_ERROR;
    ondemand::json_type type;
    if (const auto error = json.type().get(type)) return error;
    switch (type) {
    case ondemand::json_type::array: {
        ondemand::array items;
        if (const auto error = json.get_array().get(items)) return error;
        for (auto item : items) {
            ondemand::value value;
            if (const auto error = item.get(value)) return error;
            if (const auto error = check(value, depth + 1)) return error;
        }
        return SUCCESS;
    }
    case ondemand::json_type::object: {
        ondemand::object members;
        if (const auto error = json.get_object().get(members)) return error;
        for (auto member : members) {
            ondemand::field field;
            if (const auto error = std::move(member).get(field)) return error;
            if (const auto error = scanString(field.key())) return error;
            ondemand::value value = field.value();
            if (const auto error = check(value, depth + 1)) return error;
        }
        return SUCCESS;
    }
    case ondemand::json_type::number: {
        if constexpr (std::is_same_v<Json, ondemand::value>) {
            double number = 0.0;
            return readNumber(json, number);
        } else {
            return json.get_number().error();
        }
    }
    case ondemand::json_type::string: {
        ondemand::raw_json_string text;
        if (const auto error = json.get_raw_json_string().get(text)) return error;
        return scanString(text);
    }
    case ondemand::json_type::boolean: return json.get_bool().error();
    case ondemand::json_type::null: {
        bool isNull = false;
        if (const auto error = json.is_null().get(isNull)) return error;
        return isNull ? SUCCESS : simdjson::N_ATOM_ERROR;
    }
    }
    return simdjson::TAPE_ERROR;
}

// The elements of an array given one by one to `each`; any other value is checked only.
template <typename Each>
error_code forEachElement(ondemand::value& value, size_t depth, Each&& each) {
    ondemand::json_type type;
    if (const auto error = value.type().get(type)) return error;
    if (type != ondemand::json_type::array) return check(value, depth);
    ondemand::array items;
    if (const auto error = value.get_array().get(items)) return error;
    for (auto item : items) {
        ondemand::value element;
        if (const auto error = item.get(element)) return error;
        if (const auto error = each(element)) return error;
    }
    return SUCCESS;
}

// The members of an object given one by one to `each` (its key checked); any other value is
// checked only.
template <typename Each>
error_code forEachMember(ondemand::value& value, size_t depth, Each&& each) {
    ondemand::json_type type;
    if (const auto error = value.type().get(type)) return error;
    if (type != ondemand::json_type::object) return check(value, depth);
    ondemand::object members;
    if (const auto error = value.get_object().get(members)) return error;
    for (auto entry : members) {
        ondemand::field field;
        if (const auto error = std::move(entry).get(field)) return error;
        const ondemand::raw_json_string key = field.key();
        if (const auto error = scanString(key)) return error;
        ondemand::value member = field.value();
        if (const auto error = each(key, member)) return error;
    }
    return SUCCESS;
}

// A list of plain values grown with realloc: a large block lives in its own mapping, which the
// C library moves with mremap as it grows, so a million positions are never copied nor their
// pages touched twice, as a vector's doubling would.
template <typename T>
class PlainList {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    PlainList() = default;
    PlainList(const PlainList&) = delete;
    PlainList& operator=(const PlainList&) = delete;
    ~PlainList() { std::free(items_); }

    // Drops the items from `size` on.
    void truncate(size_t size) { size_ = std::min(size, size_); }
    void push_back(const T& item) {
        if (size_ == capacity_) grow();
        items_[size_++] = item;
    }
    T& operator[](size_t i) { return items_[i]; }
    const T& operator[](size_t i) const { return items_[i]; }
    const T* data() const { return items_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    void grow() {
        const size_t capacity = capacity_ == 0 ? 256 : capacity_ * 2;
        void* grown = capacity <= SIZE_MAX / sizeof(T) ? std::realloc(items_, capacity * sizeof(T)) : nullptr;
        if (!grown) throw std::bad_alloc();
        items_ = static_cast<T*>(grown);
        capacity_ = capacity;
    }

    T* items_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The members of a GeoJSON object that the walk reads; any other is checked only.
enum class Member { type, features, geometry, geometries, coordinates, properties, name, other };
constexpr size_t memberKinds = size_t(Member::other);

Member memberOf(ondemand::raw_json_string key) {
    switch (key.raw()[0]) {
    case 't': return keyIs(key, "type") ? Member::type : Member::other;
    case 'f': return keyIs(key, "features") ? Member::features : Member::other;
    case 'g':
        return keyIs(key, "geometry") ? Member::geometry : keyIs(key, "geometries") ? Member::geometries : Member::other;
    case 'c': return keyIs(key, "coordinates") ? Member::coordinates : Member::other;
    case 'p': return keyIs(key, "properties") ? Member::properties : Member::other;
    case 'n': return keyIs(key, "name") ? Member::name : Member::other;
    default: return Member::other;
    }
}

// Where an object is met: at the top (the document, or among a collection's features), where
// a collection or a Feature may stand; or as a geometry (a Feature's, a GeometryCollection's).
enum class Place { top, geometry };

enum class Kind { unknown, other, featureCollection, feature, geometryCollection, point, multiPoint, lineString, multiLineString };

Kind kindOf(const Text& type, Place place) {
    if (place == Place::top && textIs(type, "FeatureCollection")) return Kind::featureCollection;
    if (place == Place::top && textIs(type, "Feature")) return Kind::feature;
    if (textIs(type, "GeometryCollection")) return Kind::geometryCollection;
    if (textIs(type, "Point")) return Kind::point;
    if (textIs(type, "MultiPoint")) return Kind::multiPoint;
    if (textIs(type, "LineString")) return Kind::lineString;
    if (textIs(type, "MultiLineString")) return Kind::multiLineString;
    return Kind::other;
}

// The one member of an object of this kind whose value the walk reads for its geometry.
Member geometryMemberOf(Kind kind) {
    switch (kind) {
    case Kind::featureCollection: return Member::features;
    case Kind::feature: return Member::geometry;
    case Kind::geometryCollection: return Member::geometries;
    case Kind::point:
    case Kind::multiPoint:
    case Kind::lineString:
    case Kind::multiLineString: return Member::coordinates;
    default: return Member::other;
    }
}

// A Feature's lists of times, kept in the walk's list of times: list j from starts[j] to the next
// list's start (the last to `end`).
struct TimeLists {
    bool present = false;
    PlainList<size_t> starts;
    size_t end = 0;
};

// A Feature's texts, from its properties: the first member of each key counts.
struct FeatureTexts {
    Text name, desc, description, cmt, title, time, type;
    TimeLists times, coordTimes;  // "coordinateProperties"."times", "coordTimes"

    Text comment() const {
        for (const Text* text : {&name, &desc, &description, &cmt})
            if (text->size > 0) return *text;
        return {};
    }
    Text routeName() const { return name.size > 0 ? name : title.size > 0 ? title : Text{}; }
};

// Where each of the walk's lists stands, to tell what a member added to them.
struct Marks {
    size_t line = 0;
    size_t points = 0;
    size_t parts = 0;
};

// A member read before its object's type: what it added to the lists (from `from` to `to`),
// whether that was the route's line, and the route's name it left.
struct Speculation {
    Member member = Member::other;
    Marks from, to;
    bool gaveLine = false;
    Text routeName;
};

// A MultiLineString's line read before its type: its first position among AnyCoordinates::parts
// and its index among the lines.
struct Piece {
    size_t start = 0;
    uint32_t line = 0;
};

// Coordinates met before their object's type, read as each geometry reads them: a position (a
// Point's), the positions among its elements (a MultiPoint's or a LineString's), the positions
// among its elements' elements (a MultiLineString's lines, one after the other).
struct AnyCoordinates {
    bool present = false;
    bool pointValid = false;
    Position point;
    PlainList<Position> elements;
    PlainList<Position> parts;
    PlainList<Piece> pieces;
};

// What the pass over an object learnt.
struct ObjectFacts {
    Kind kind = Kind::unknown;
    bool seen[memberKinds] = {};
    FeatureTexts texts;
    Text name;
    bool lineBefore = false;
    Marks geometryFrom, geometryTo;  // what the member the kind reads (a Feature's geometry) added
    Speculation speculations[memberKinds];
    size_t speculationCount = 0;
    AnyCoordinates coordinates;
};

// The first three elements of a position, as they are met: valid once the first two are numbers
// within -180..180, -90..90; the third, when a number, is its height. Elements past the third
// count for nothing.
struct PositionReader {
    double coordinates[3] = {0.0, 0.0, 0.0};
    size_t read = 0;
    bool numbers = true;
    bool height = false;

    // The element at `index`, whose type it gives: `taken` when it is one of the position's
    // numbers, read then; else the caller checks it, or reads it as something else.
    error_code offer(ondemand::value& element, size_t index, ondemand::json_type& type, bool& taken) {
        taken = false;
        if (const auto error = element.type().get(type)) return error;
        if (index == 2 && type == ondemand::json_type::number && valid()) {
            taken = height = true;
            return readNumber(element, coordinates[2]);
        }
        if (index >= 2) return SUCCESS;
        read = index + 1;
        if (type != ondemand::json_type::number) {
            numbers = false;
            return SUCCESS;
        }
        taken = true;
        return readNumber(element, coordinates[index]);
    }
    bool valid() const {
        return numbers && read == 2 && coordinates[0] >= -180.0 && coordinates[0] <= 180.0 &&
               coordinates[1] >= -90.0 && coordinates[1] <= 90.0;
    }
    Position position(size_t element) const {
        return {float(coordinates[0]), float(coordinates[1]), height ? coordinates[2] : 0.0, uint32_t(element), height};
    }
};

class Walker {
public:
    PlainList<Position> line;
    PlainList<Part> parts;
    bool haveLine = false;
    Text routeName;
    PlainList<Point> points;
    PlainList<Text> times;

    error_code document(ondemand::document& document);
    // The lists without what was left out.
    void dropLeftOut();

private:
    std::deque<std::string> unescaped_;  // kept texts that had escapes (a deque never moves them)
    // What was left out of the lists, dropped once at the end: dropping it at once would move
    // what follows, once for each object around it.
    std::vector<std::pair<size_t, size_t>> lineLeftOut_, pointsLeftOut_, partsLeftOut_;

    Marks marks() const { return {line.size(), points.size(), parts.size()}; }

    // A string's text kept; any other value checked, leaving `kept` absent.
    error_code text(ondemand::value& value, size_t depth, Text& kept) {
        ondemand::json_type type;
        if (const auto error = value.type().get(type)) return error;
        if (type != ondemand::json_type::string) return check(value, depth);
        ondemand::raw_json_string raw;
        if (const auto error = value.get_raw_json_string().get(raw)) return error;
        return scanString(raw.raw(), &kept, &unescaped_);
    }

    error_code members(ondemand::object& members, Place place, size_t depth, ObjectFacts& facts);
    error_code speculate(Member member, ondemand::value& value, size_t depth, ObjectFacts& facts);
    void settle(ObjectFacts& facts);
    void finish(ObjectFacts& facts);
    error_code object(ondemand::value& value, Place place, size_t depth);
    error_code member(Member member, ondemand::value& value, Kind kind, size_t depth);
    error_code properties(ondemand::value& value, size_t depth, FeatureTexts& texts);
    error_code coordinateProperties(ondemand::value& value, size_t depth, TimeLists& times);
    error_code timeLists(ondemand::value& value, size_t depth, TimeLists& lists);
    error_code position(ondemand::value& value, size_t depth, size_t element, Position& position, bool& valid);
    error_code positions(ondemand::value& value, size_t depth, bool toLine);
    error_code lineOf(ondemand::value& value, size_t depth, uint32_t index);
    void beginPart(uint32_t index) { parts.push_back({line.size(), {}, index, 0, 0}); }
    // The part just begun dropped when it took no position; else the route has a line.
    void endPart() {
        if (parts[parts.size() - 1].start == line.size()) parts.truncate(parts.size() - 1);
        else haveLine = true;
    }
    error_code coordinates(ondemand::value& value, Kind kind, size_t depth);
    error_code anyCoordinates(ondemand::value& value, size_t depth, AnyCoordinates& found);
    void takeCoordinates(const AnyCoordinates& found, Kind kind);
};

error_code Walker::object(ondemand::value& value, Place place, size_t depth) {
    if (depth > maxDepth) return simdjson::DEPTH_ERROR;
    ondemand::json_type type;
    if (const auto error = value.type().get(type)) return error;
    if (type != ondemand::json_type::object) return check(value, depth);
    ondemand::object members;
    if (const auto error = value.get_object().get(members)) return error;
    ObjectFacts facts;
    if (const auto error = this->members(members, place, depth, facts)) return error;
    finish(facts);
    return SUCCESS;
}

// The kind of object whose geometry member `member` is, where that kind may stand.
Kind impliedKind(Member member, Place place) {
    switch (member) {
    case Member::features: return place == Place::top ? Kind::featureCollection : Kind::other;
    case Member::geometry: return place == Place::top ? Kind::feature : Kind::other;
    case Member::geometries: return Kind::geometryCollection;
    default: return Kind::other;
    }
}

error_code Walker::members(ondemand::object& members, Place place, size_t depth, ObjectFacts& facts) {
    facts.lineBefore = haveLine;
    for (auto entry : members) {
        ondemand::field field;
        if (const auto error = std::move(entry).get(field)) return error;
        const ondemand::raw_json_string key = field.key();
        if (const auto error = scanString(key)) return error;
        ondemand::value value = field.value();
        Member kind = memberOf(key);
        if (kind != Member::other && std::exchange(facts.seen[size_t(kind)], true)) kind = Member::other;
        error_code error = SUCCESS;
        switch (kind) {
        case Member::type: {
            Text type;
            error = text(value, depth + 1, type);
            facts.kind = kindOf(type, place);
            settle(facts);
            break;
        }
        case Member::properties:
            error = place == Place::top && (facts.kind == Kind::unknown || facts.kind == Kind::feature)
                        ? properties(value, depth + 1, facts.texts)
                        : check(value, depth + 1);
            break;
        case Member::name:
            error = place == Place::top && (facts.kind == Kind::unknown || facts.kind == Kind::featureCollection)
                        ? text(value, depth + 1, facts.name)
                        : check(value, depth + 1);
            break;
        case Member::coordinates:
            if (facts.kind == Kind::unknown) {
                facts.coordinates.present = true;
                error = anyCoordinates(value, depth + 1, facts.coordinates);
                break;
            }
            [[fallthrough]];
        case Member::features:
        case Member::geometry:
        case Member::geometries:
            if (facts.kind == Kind::unknown && impliedKind(kind, place) != Kind::other)
                error = speculate(kind, value, depth + 1, facts);
            else if (geometryMemberOf(facts.kind) == kind) {
                facts.geometryFrom = marks();
                error = member(kind, value, facts.kind, depth + 1);
                facts.geometryTo = marks();
            }
            else
                error = check(value, depth + 1);
            break;
        case Member::other: error = check(value, depth + 1); break;
        }
        if (error) return error;
    }
    return SUCCESS;
}

// A member met before the type, read as the type it implies would read it, as if the members
// speculated on before it had not been read: the line and the route's name are as they were
// before it, whatever it gave.
error_code Walker::speculate(Member kind, ondemand::value& value, size_t depth, ObjectFacts& facts) {
    Speculation& speculation = facts.speculations[facts.speculationCount++];
    speculation.member = kind;
    speculation.from = marks();
    const bool hadLine = haveLine;
    const Text name = routeName;
    if (const auto error = member(kind, value, Kind::unknown, depth)) return error;
    speculation.to = marks();
    speculation.gaveLine = haveLine && !hadLine;
    speculation.routeName = routeName;
    haveLine = hadLine;
    routeName = name;
    return SUCCESS;
}

// The type known (or the object ended without one): of the members read before it, the one the
// type reads counts and the others are left out.
void Walker::settle(ObjectFacts& facts) {
    const Member wanted = geometryMemberOf(facts.kind);
    for (size_t i = 0; i < facts.speculationCount; ++i) {
        const Speculation& speculation = facts.speculations[i];
        if (speculation.member == wanted) {
            haveLine = haveLine || speculation.gaveLine;
            routeName = speculation.routeName;
            facts.geometryFrom = speculation.from;
            facts.geometryTo = speculation.to;
            continue;
        }
        if (speculation.to.line > speculation.from.line)
            lineLeftOut_.emplace_back(speculation.from.line, speculation.to.line);
        if (speculation.to.points > speculation.from.points)
            pointsLeftOut_.emplace_back(speculation.from.points, speculation.to.points);
        if (speculation.to.parts > speculation.from.parts)
            partsLeftOut_.emplace_back(speculation.from.parts, speculation.to.parts);
    }
    facts.speculationCount = 0;
    if (facts.coordinates.present && wanted == Member::coordinates) takeCoordinates(facts.coordinates, facts.kind);
    facts.coordinates.present = false;
}

// The Feature's texts and times given to what its geometry gave (only that: what other members
// gave is left out, and each Point or line is so reached by one Feature alone), and a
// collection's name to a route still unnamed.
void Walker::finish(ObjectFacts& facts) {
    if (facts.kind == Kind::unknown) settle(facts);
    if (facts.kind == Kind::feature) {
        const FeatureTexts& texts = facts.texts;
        const Text comment = texts.comment();
        for (size_t i = facts.geometryFrom.points; i < facts.geometryTo.points; ++i) {
            points[i].comment = comment;
            points[i].time = texts.time;
            points[i].type = texts.type;
        }
        const Text name = texts.routeName();
        const TimeLists& lists = texts.times.present ? texts.times : texts.coordTimes;
        for (size_t p = facts.geometryFrom.parts; p < facts.geometryTo.parts; ++p) {
            Part& part = parts[p];
            part.name = name;
            const size_t j = part.line;
            if (!lists.present || j >= lists.starts.size()) continue;
            part.timeStart = lists.starts[j];
            part.timeCount = (j + 1 < lists.starts.size() ? lists.starts[j + 1] : lists.end) - part.timeStart;
        }
        if (!facts.lineBefore && haveLine && name.size > 0) routeName = name;
    } else if (facts.kind == Kind::featureCollection && facts.name.size > 0 && routeName.size == 0) {
        routeName = facts.name;
    }
}

error_code Walker::member(Member kind, ondemand::value& value, Kind objectKind, size_t depth) {
    if (kind == Member::coordinates) return coordinates(value, objectKind, depth);
    if (kind == Member::geometry) return object(value, Place::geometry, depth);
    const Place place = kind == Member::features ? Place::top : Place::geometry;
    return forEachElement(value, depth, [&](ondemand::value& element) { return object(element, place, depth + 1); });
}

error_code Walker::properties(ondemand::value& value, size_t depth, FeatureTexts& texts) {
    bool seen[8] = {};
    return forEachMember(value, depth, [&](ondemand::raw_json_string key, ondemand::value& member) -> error_code {
        if (keyIs(key, "coordinateProperties")) {
            return !std::exchange(seen[7], true) ? coordinateProperties(member, depth + 1, texts.times)
                                                  : check(member, depth + 1);
        }
        if (keyIs(key, "coordTimes")) {
            return !std::exchange(seen[6], true) ? timeLists(member, depth + 1, texts.coordTimes)
                                                  : check(member, depth + 1);
        }
        Text* slot = nullptr;
        size_t index = 0;
        for (const auto& [name, target] : {std::pair{"name", &texts.name}, std::pair{"desc", &texts.desc},
                                           std::pair{"description", &texts.description}, std::pair{"cmt", &texts.cmt},
                                           std::pair{"title", &texts.title}, std::pair{"time", &texts.time},
                                           std::pair{"type", &texts.type}}) {
            if (keyIs(key, name)) {
                if (!std::exchange(seen[index], true)) slot = target;
                break;
            }
            ++index;
        }
        return slot ? text(member, depth + 1, *slot) : check(member, depth + 1);
    });
}

// togeojson's {"times": [...]}: the first "times" member read as lists of times.
error_code Walker::coordinateProperties(ondemand::value& value, size_t depth, TimeLists& lists) {
    bool seen = false;
    return forEachMember(value, depth, [&](ondemand::raw_json_string key, ondemand::value& member) {
        const bool wanted = keyIs(key, "times") && !std::exchange(seen, true);
        return wanted ? timeLists(member, depth + 1, lists) : check(member, depth + 1);
    });
}

// A list of times (one line's), or a list of such lists (a MultiLineString's, a list a line); a
// time after a list goes on with that list. What is no string is a time absent.
error_code Walker::timeLists(ondemand::value& value, size_t depth, TimeLists& lists) {
    lists.present = true;
    const auto time = [&](ondemand::value& element, size_t at) {
        Text kept;
        const error_code error = text(element, at, kept);
        times.push_back(kept);
        return error;
    };
    const error_code error = forEachElement(value, depth, [&](ondemand::value& element) {
        ondemand::json_type type;
        if (const auto failure = element.type().get(type)) return failure;
        if (type == ondemand::json_type::array) {
            lists.starts.push_back(times.size());
            return forEachElement(element, depth + 1, [&](ondemand::value& moment) { return time(moment, depth + 2); });
        }
        if (lists.starts.empty()) lists.starts.push_back(times.size());
        return time(element, depth + 1);
    });
    lists.end = times.size();
    return error;
}

// [longitude, latitude, height, ...], the element `element` of its array: `valid` when the first
// two elements are numbers within -180..180, -90..90; a number as the third is its height; the
// elements after them are checked only.
error_code Walker::position(ondemand::value& value, size_t depth, size_t element, Position& position, bool& valid) {
    PositionReader reader;
    size_t index = 0;
    const error_code error = forEachElement(value, depth, [&](ondemand::value& item) {
        ondemand::json_type type;
        bool taken = false;
        if (const auto failure = reader.offer(item, index++, type, taken)) return failure;
        return taken ? SUCCESS : check(item, depth + 1);
    });
    if (error) return error;
    valid = reader.valid();
    if (valid) position = reader.position(element);
    return SUCCESS;
}

// An array of positions, to the line or as Points; what is not a position is passed over.
error_code Walker::positions(ondemand::value& value, size_t depth, bool toLine) {
    size_t index = 0;
    return forEachElement(value, depth, [&](ondemand::value& element) {
        Position at;
        bool valid = false;
        if (const auto error = position(element, depth + 1, index++, at, valid)) return error;
        if (valid && toLine) line.push_back(at);
        else if (valid) points.push_back({at, {}, {}, {}});
        return SUCCESS;
    });
}

// One line, a part of its own when it holds a position: `index` is its place among its
// geometry's lines.
error_code Walker::lineOf(ondemand::value& value, size_t depth, uint32_t index) {
    beginPart(index);
    const error_code error = positions(value, depth, true);
    endPart();
    return error;
}

error_code Walker::coordinates(ondemand::value& value, Kind kind, size_t depth) {
    if (kind == Kind::point) {
        Position at;
        bool valid = false;
        if (const auto error = position(value, depth, 0, at, valid)) return error;
        if (valid) points.push_back({at, {}, {}, {}});
        return SUCCESS;
    }
    if (kind == Kind::lineString) return lineOf(value, depth, 0);
    if (kind != Kind::multiLineString) return positions(value, depth, false);
    uint32_t index = 0;
    return forEachElement(value, depth, [&](ondemand::value& part) { return lineOf(part, depth + 1, index++); });
}

// Coordinates of a type still unknown, read once as each geometry would read them (see
// position, positions and coordinates, whose rules this follows element for element).
error_code Walker::anyCoordinates(ondemand::value& value, size_t depth, AnyCoordinates& found) {
    PositionReader point;  // the value itself as a position
    size_t index = 0;
    const error_code error = forEachElement(value, depth, [&](ondemand::value& element) {
        ondemand::json_type type;
        bool taken = false;
        const size_t at = index++;
        if (const auto failure = point.offer(element, at, type, taken)) return failure;
        if (taken) return SUCCESS;
        if (type != ondemand::json_type::array) return check(element, depth + 1);
        // The element as a position, and its own elements as positions (a line).
        PositionReader inner;
        size_t innerIndex = 0;
        const size_t pieceStart = found.parts.size();
        const error_code failure = forEachElement(element, depth + 1, [&](ondemand::value& part) {
            ondemand::json_type partType;
            bool number = false;
            const size_t partAt = innerIndex++;
            if (const auto wrong = inner.offer(part, partAt, partType, number)) return wrong;
            if (number) return SUCCESS;
            Position position;
            bool valid = false;
            if (const auto wrong = this->position(part, depth + 2, partAt, position, valid)) return wrong;
            if (valid) found.parts.push_back(position);
            return SUCCESS;
        });
        if (failure) return failure;
        if (found.parts.size() > pieceStart) found.pieces.push_back({pieceStart, uint32_t(at)});
        if (inner.valid()) found.elements.push_back(inner.position(at));
        return SUCCESS;
    });
    if (error) return error;
    found.pointValid = point.valid();
    if (found.pointValid) found.point = point.position(0);
    return SUCCESS;
}

// Coordinates read before their type, taken as that type reads them (see coordinates).
void Walker::takeCoordinates(const AnyCoordinates& found, Kind kind) {
    if (kind == Kind::point) {
        if (found.pointValid) points.push_back({found.point, {}, {}, {}});
    } else if (kind == Kind::multiPoint) {
        for (size_t i = 0; i < found.elements.size(); ++i) points.push_back({found.elements[i], {}, {}, {}});
    } else if (kind == Kind::lineString) {
        beginPart(0);
        for (size_t i = 0; i < found.elements.size(); ++i) line.push_back(found.elements[i]);
        endPart();
    } else {
        for (size_t p = 0; p < found.pieces.size(); ++p) {
            beginPart(found.pieces[p].line);
            const size_t end = p + 1 < found.pieces.size() ? found.pieces[p + 1].start : found.parts.size();
            for (size_t i = found.pieces[p].start; i < end; ++i) line.push_back(found.parts[i]);
            endPart();
        }
    }
}

// The ranges left out (in any order, some within others), sorted and joined where they meet.
std::vector<std::pair<size_t, size_t>> joined(std::vector<std::pair<size_t, size_t>>& ranges) {
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<size_t, size_t>> out;
    for (const auto& range : ranges) {
        if (!out.empty() && range.first <= out.back().second) out.back().second = std::max(out.back().second, range.second);
        else out.push_back(range);
    }
    return out;
}

// Joined ranges dropped from a list in one pass.
template <typename T>
void dropJoined(PlainList<T>& list, const std::vector<std::pair<size_t, size_t>>& ranges) {
    if (ranges.empty()) return;
    size_t kept = ranges.front().first;
    for (size_t r = 0; r < ranges.size(); ++r) {
        const size_t until = r + 1 < ranges.size() ? ranges[r + 1].first : list.size();
        for (size_t next = ranges[r].second; next < until; ++next) list[kept++] = list[next];
    }
    list.truncate(kept);
}

// The parts left out are those whose positions are left out: the others' starts move back by
// the positions dropped before them.
void Walker::dropLeftOut() {
    const auto lineRanges = joined(lineLeftOut_);
    dropJoined(parts, joined(partsLeftOut_));
    size_t range = 0, dropped = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
        while (range < lineRanges.size() && lineRanges[range].second <= parts[p].start) {
            dropped += lineRanges[range].second - lineRanges[range].first;
            ++range;
        }
        parts[p].start -= dropped;
    }
    dropJoined(line, lineRanges);
    dropJoined(points, joined(pointsLeftOut_));
}

error_code Walker::document(ondemand::document& document) {
    ondemand::json_type type;
    if (const auto error = document.type().get(type)) return error;
    ObjectFacts facts;
    if (type == ondemand::json_type::object) {
        ondemand::object root;
        if (const auto error = document.get_object().get(root)) return error;
        if (const auto error = members(root, Place::top, 1, facts)) return error;
    } else if (const auto error = check(document, 1)) {
        return error;
    }
    // Past the last value the location is out of bounds; anything else is left over.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) return simdjson::TRAILING_CONTENT;
    if (type == ondemand::json_type::object) finish(facts);
    return SUCCESS;
}

int32_t walk(const char* bytes, size_t length, size_t capacity, WalkReceiver* receiver, const char** reason) {
    try {
        ondemand::parser parser(byteLimit);
        ondemand::document document;
        Walker walker;
        error_code error = parser.iterate(bytes, length, capacity).get(document);
        if (!error) error = walker.document(document);
        if (!error) walker.dropLeftOut();
        if (error == simdjson::MEMALLOC) return walkNoMemory;
        if (error) {
            *reason = simdjson::error_message(error);
            return walkNotJson;
        }
        const WalkResult result{walker.line.data(),  walker.line.size(),   walker.times.data(),
                                walker.times.size(), walker.parts.data(),  walker.parts.size(),
                                walker.points.data(), walker.points.size(), walker.routeName};
        return receiver->take(result) ? walkTaken : walkNoMemory;
    } catch (const std::bad_alloc&) {
        return walkNoMemory;
    }
}

}  // namespace
}  // namespace mirovan::geojson

// The module's one entry point; its name and signature are those of geojson_walk.h.
extern "C" __attribute__((visibility("default"))) int32_t mirovan_geojson_walk_2(
    const char* bytes, size_t length, size_t capacity, mirovan::geojson::WalkReceiver* receiver, const char** reason) {
    static_assert(std::is_same_v<decltype(&mirovan_geojson_walk_2), mirovan::geojson::WalkFunction>);
    return mirovan::geojson::walk(bytes, length, capacity, receiver, reason);
}
