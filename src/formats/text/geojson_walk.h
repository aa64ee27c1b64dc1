// The walk of a GeoJSON document with simdjson, and what it hands back. The walk is built into
// its own module (mirovan-geojson.so), the only code linked to simdjson, which the GeoJSON
// reader loads when it first reads a file (formats/text/geojson_module.h): simdjson's API is C++
// templates compiled into its caller, so it cannot be loaded function by function as libgsf is,
// and a module with one plain entry point keeps it out of every other start of the program.
//
// This header is all the program and the module share: plain types, one receiver class whose
// virtual function the module calls (through the object, so the module needs no symbol of the
// program), and the name and signature of the entry point.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirovan::geojson {

// The largest document walked: the parser's own bound on what it allocates.
inline constexpr size_t byteLimit = size_t(256) << 20;

// The longest text kept (a name, a comment, in UTF-8 bytes): the rest of a longer one is checked
// like every other byte of the file, then cut at a character boundary. Far above any real name,
// it keeps a file made of one huge string from taking more memory than the file itself.
inline constexpr size_t textLimit = size_t(1) << 20;

// A position's longitude and latitude, its height when the file gives a number as its third
// element, and its element's index among its line's elements (what the line's times go by).
struct Position {
    float longitude = 0.0f;
    float latitude = 0.0f;
    double height = 0.0;
    uint32_t element = 0;
    bool hasHeight = false;
};

// UTF-8, unescaped; `data` is null when the text is absent. Valid while the receiver runs.
struct Text {
    const char* data = nullptr;
    size_t size = 0;
};

// From its Feature's properties: "name", else "desc", "description", "cmt"; "time" (as the file
// writes it: the reader reads the date); "type" (a course-point type's name).
struct Point {
    Position position;
    Text comment;
    Text time;
    Text type;
};

// A line of the route (a LineString, or one line of a MultiLineString): its first position in
// WalkResult::line, its Feature's "name" (else "title"), and its index among its geometry's
// lines (what the Feature's list of lists of times goes by).
struct Part {
    size_t start = 0;
    Text name;
    uint32_t line = 0;
    // Its times: WalkResult::times[timeStart + e] is the time of the line's element e, for e
    // below timeCount (the list may be shorter or longer than the line).
    size_t timeStart = 0;
    size_t timeCount = 0;
};

// What the walk found: every line's positions one after the other, the parts they form in file
// order, the lines' times as their Features give them ("coordinateProperties"."times", else
// "coordTimes": a list a line, lists of lists for a MultiLineString; a time absent where the
// list holds no string), every Point in file order, and the route's name (the first line's
// Feature's "name" or "title", else the collection's).
struct WalkResult {
    const Position* line = nullptr;
    size_t lineCount = 0;
    const Text* times = nullptr;
    size_t timeCount = 0;
    const Part* parts = nullptr;
    size_t partCount = 0;
    const Point* points = nullptr;
    size_t pointCount = 0;
    Text routeName;
};

class WalkReceiver {
public:
    // Called once, when the whole document has been read and found sound. False when memory ran
    // out; it must not throw.
    virtual bool take(const WalkResult& result) = 0;

protected:
    ~WalkReceiver() = default;
};

enum WalkStatus : int32_t {
    walkTaken = 0,      // the receiver took the result
    walkNotJson = 1,    // `reason` says why (a static text of simdjson's or of the walk's)
    walkNoMemory = 2,   // the walk or the receiver ran out of memory
};

// `bytes` holds `length` bytes of the document and `capacity` bytes in all, at least
// walkPadding more than `length` (simdjson reads past the end in blocks). Every value is read
// once and checked: numbers in range, strings with sound escapes, UTF-8, nesting within 1024
// levels, nothing after the document.
inline constexpr size_t walkPadding = 64;
using WalkFunction = int32_t (*)(const char* bytes, size_t length, size_t capacity, WalkReceiver* receiver,
                                 const char** reason);

// The entry point's name in the module; the number changes with any change of this header, so
// that a module of another build is refused instead of misread.
inline constexpr const char walkSymbol[] = "mirovan_geojson_walk_2";
inline constexpr const char moduleFileName[] = "mirovan-geojson.so";

}  // namespace mirovan::geojson
