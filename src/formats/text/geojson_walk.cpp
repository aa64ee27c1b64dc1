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
// before the type (files written with sorted keys do that): it is checked when met and, once
// the type is known, read again from the start of the object. Of duplicate keys the first counts.
#include "formats/text/geojson_walk.h"

#include <simdjson.h>

#include <algorithm>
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

const char* memberKey(Member member) {
    switch (member) {
    case Member::features: return "features";
    case Member::geometry: return "geometry";
    case Member::geometries: return "geometries";
    default: return "coordinates";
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

// A Feature's texts, from its properties: the first member of each key counts.
struct FeatureTexts {
    Text name, desc, description, cmt, title;

    Text comment() const {
        for (const Text* text : {&name, &desc, &description, &cmt})
            if (text->size > 0) return *text;
        return {};
    }
    Text routeName() const { return name.size > 0 ? name : title.size > 0 ? title : Text{}; }
};

// What the first pass over an object learnt.
struct ObjectFacts {
    Kind kind = Kind::unknown;
    bool seen[memberKinds] = {};
    bool pending[memberKinds] = {};  // met before the type, checked only
    FeatureTexts texts;
    Text name;
    size_t pointsBefore = 0;
    bool lineBefore = false;
};

class Walker {
public:
    std::vector<Position> line;
    bool haveLine = false;
    Text routeName;
    std::vector<Point> points;

    error_code document(ondemand::document& document);

private:
    std::deque<std::string> unescaped_;  // kept texts that had escapes (a deque never moves them)

    // A string's text kept; any other value checked, leaving `kept` absent.
    error_code text(ondemand::value& value, size_t depth, Text& kept) {
        ondemand::json_type type;
        if (const auto error = value.type().get(type)) return error;
        if (type != ondemand::json_type::string) return check(value, depth);
        ondemand::raw_json_string raw;
        if (const auto error = value.get_raw_json_string().get(raw)) return error;
        return scanString(raw.raw(), &kept, &unescaped_);
    }

    error_code firstPass(ondemand::object& members, Place place, size_t depth, ObjectFacts& facts);
    error_code finish(ondemand::object& members, size_t depth, ObjectFacts& facts);
    error_code object(ondemand::value& value, Place place, size_t depth);
    error_code member(Member member, ondemand::value& value, Kind kind, size_t depth);
    error_code properties(ondemand::value& value, size_t depth, FeatureTexts& texts);
    error_code position(ondemand::value& value, size_t depth, Position& position, bool& valid);
    error_code positions(ondemand::value& value, size_t depth, bool toLine);
    error_code coordinates(ondemand::value& value, Kind kind, size_t depth);
};

error_code Walker::object(ondemand::value& value, Place place, size_t depth) {
    if (depth > maxDepth) return simdjson::DEPTH_ERROR;
    ondemand::json_type type;
    if (const auto error = value.type().get(type)) return error;
    if (type != ondemand::json_type::object) return check(value, depth);
    ondemand::object members;
    if (const auto error = value.get_object().get(members)) return error;
    ObjectFacts facts;
    if (const auto error = firstPass(members, place, depth, facts)) return error;
    return finish(members, depth, facts);
}

error_code Walker::firstPass(ondemand::object& members, Place place, size_t depth, ObjectFacts& facts) {
    facts.pointsBefore = points.size();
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
        case Member::features:
        case Member::geometry:
        case Member::geometries:
        case Member::coordinates:
            if (facts.kind == Kind::unknown) {
                facts.pending[size_t(kind)] = true;
                error = check(value, depth + 1);
            } else {
                error = geometryMemberOf(facts.kind) == kind ? member(kind, value, facts.kind, depth + 1)
                                                             : check(value, depth + 1);
            }
            break;
        case Member::other: error = check(value, depth + 1); break;
        }
        if (error) return error;
    }
    return SUCCESS;
}

// The member met before the type read now, then the Feature's texts given to what its geometry
// gave, and a collection's name to a route still unnamed.
error_code Walker::finish(ondemand::object& members, size_t depth, ObjectFacts& facts) {
    const Member wanted = geometryMemberOf(facts.kind);
    if (wanted != Member::other && facts.pending[size_t(wanted)]) {
        if (const auto error = members.reset().error()) return error;
        ondemand::value value;
        if (const auto error = members[memberKey(wanted)].get(value)) return error;
        if (const auto error = member(wanted, value, facts.kind, depth + 1)) return error;
    }
    if (facts.kind == Kind::feature) {
        const Text comment = facts.texts.comment();
        if (comment.data)
            for (size_t i = facts.pointsBefore; i < points.size(); ++i) points[i].comment = comment;
        const Text name = facts.texts.routeName();
        if (!facts.lineBefore && haveLine && name.size > 0) routeName = name;
    } else if (facts.kind == Kind::featureCollection && facts.name.size > 0 && routeName.size == 0) {
        routeName = facts.name;
    }
    return SUCCESS;
}

error_code Walker::member(Member kind, ondemand::value& value, Kind objectKind, size_t depth) {
    if (kind == Member::coordinates) return coordinates(value, objectKind, depth);
    if (kind == Member::geometry) return object(value, Place::geometry, depth);
    const Place place = kind == Member::features ? Place::top : Place::geometry;
    return forEachElement(value, depth, [&](ondemand::value& element) { return object(element, place, depth + 1); });
}

error_code Walker::properties(ondemand::value& value, size_t depth, FeatureTexts& texts) {
    ondemand::json_type type;
    if (const auto error = value.type().get(type)) return error;
    if (type != ondemand::json_type::object) return check(value, depth);
    ondemand::object members;
    if (const auto error = value.get_object().get(members)) return error;
    bool seen[5] = {};
    for (auto entry : members) {
        ondemand::field field;
        if (const auto error = std::move(entry).get(field)) return error;
        const ondemand::raw_json_string key = field.key();
        if (const auto error = scanString(key)) return error;
        ondemand::value member = field.value();
        Text* slot = nullptr;
        size_t index = 0;
        for (const auto& [name, target] : {std::pair{"name", &texts.name}, std::pair{"desc", &texts.desc},
                                           std::pair{"description", &texts.description}, std::pair{"cmt", &texts.cmt},
                                           std::pair{"title", &texts.title}}) {
            if (keyIs(key, name)) {
                if (!std::exchange(seen[index], true)) slot = target;
                break;
            }
            ++index;
        }
        if (const auto error = slot ? text(member, depth + 1, *slot) : check(member, depth + 1)) return error;
    }
    return SUCCESS;
}

// [longitude, latitude, ...]: `valid` when the first two elements are numbers within -180..180,
// -90..90; the elements after them are checked only.
error_code Walker::position(ondemand::value& value, size_t depth, Position& position, bool& valid) {
    valid = false;
    double coordinates[2] = {0.0, 0.0};
    size_t read = 0;
    bool numbers = true;
    const error_code error = forEachElement(value, depth, [&](ondemand::value& element) {
        if (read >= 2) return check(element, depth + 1);
        ondemand::json_type type;
        if (const auto failure = element.type().get(type)) return failure;
        if (type != ondemand::json_type::number) {
            numbers = false;
            ++read;
            return check(element, depth + 1);
        }
        return readNumber(element, coordinates[read++]);
    });
    if (error) return error;
    valid = numbers && read == 2 && coordinates[0] >= -180.0 && coordinates[0] <= 180.0 && coordinates[1] >= -90.0 &&
            coordinates[1] <= 90.0;
    if (valid) position = {float(coordinates[0]), float(coordinates[1])};
    return SUCCESS;
}

// An array of positions, to the line or as Points; what is not a position is passed over.
error_code Walker::positions(ondemand::value& value, size_t depth, bool toLine) {
    return forEachElement(value, depth, [&](ondemand::value& element) {
        Position at;
        bool valid = false;
        if (const auto error = position(element, depth + 1, at, valid)) return error;
        if (valid && toLine) line.push_back(at);
        else if (valid) points.push_back({at, {}});
        return SUCCESS;
    });
}

error_code Walker::coordinates(ondemand::value& value, Kind kind, size_t depth) {
    const bool isLine = kind == Kind::lineString || kind == Kind::multiLineString;
    if (isLine && haveLine) return check(value, depth);  // the first line is the route
    if (kind == Kind::point) {
        Position at;
        bool valid = false;
        if (const auto error = position(value, depth, at, valid)) return error;
        if (valid) points.push_back({at, {}});
        return SUCCESS;
    }
    const error_code error =
        kind != Kind::multiLineString
            ? positions(value, depth, isLine)
            : forEachElement(value, depth, [&](ondemand::value& part) { return positions(part, depth + 1, true); });
    if (error) return error;
    if (isLine) haveLine = !line.empty();
    return SUCCESS;
}

error_code Walker::document(ondemand::document& document) {
    ondemand::json_type type;
    if (const auto error = document.type().get(type)) return error;
    ondemand::object root;
    ObjectFacts facts;
    if (type == ondemand::json_type::object) {
        if (const auto error = document.get_object().get(root)) return error;
        if (const auto error = firstPass(root, Place::top, 1, facts)) return error;
    } else if (const auto error = check(document, 1)) {
        return error;
    }
    // Past the last value the location is out of bounds; anything else is left over.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) return simdjson::TRAILING_CONTENT;
    return type == ondemand::json_type::object ? finish(root, 1, facts) : SUCCESS;
}

int32_t walk(const char* bytes, size_t length, size_t capacity, WalkReceiver* receiver, const char** reason) {
    try {
        ondemand::parser parser(byteLimit);
        ondemand::document document;
        Walker walker;
        error_code error = parser.iterate(bytes, length, capacity).get(document);
        if (!error) error = walker.document(document);
        if (error == simdjson::MEMALLOC) return walkNoMemory;
        if (error) {
            *reason = simdjson::error_message(error);
            return walkNotJson;
        }
        const WalkResult result{walker.line.data(), walker.line.size(), walker.points.data(), walker.points.size(),
                                walker.routeName};
        return receiver->take(result) ? walkTaken : walkNoMemory;
    } catch (const std::bad_alloc&) {
        return walkNoMemory;
    }
}

}  // namespace
}  // namespace mirovan::geojson

// The module's one entry point; its name and signature are those of geojson_walk.h.
extern "C" __attribute__((visibility("default"))) int32_t mirovan_geojson_walk_1(
    const char* bytes, size_t length, size_t capacity, mirovan::geojson::WalkReceiver* receiver, const char** reason) {
    static_assert(std::is_same_v<decltype(&mirovan_geojson_walk_1), mirovan::geojson::WalkFunction>);
    return mirovan::geojson::walk(bytes, length, capacity, receiver, reason);
}
