// The event-driven reading frame of the XML formats (GPX, KML, IGN Rando): one expat parser
// per pass over the mapped file, and a content handler per format that reacts to start tags,
// end tags and text. No document tree is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// The attributes of one start tag, as expat hands them over: qualified names and values in
// UTF-8, entities already replaced.
class XmlAttributes {
public:
    explicit XmlAttributes(const char** pairs) : pairs_(pairs) {}
    int32_t length() const;
    std::string_view qualifiedName(int32_t i) const { return pairs_[2 * i]; }
    std::string_view value(int32_t i) const { return pairs_[2 * i + 1]; }

private:
    const char** pairs_;
};

// What the parser calls for one read of one file. Each format derives a handler and overrides
// the three events and `expectsText`; the defaults ignore everything.
class ContentHandlerBase {
public:
    explicit ContentHandlerBase(Itinerary& target) : itinerary(target) {}
    ContentHandlerBase(const ContentHandlerBase&) = delete;
    ContentHandlerBase& operator=(const ContentHandlerBase&) = delete;
    virtual ~ContentHandlerBase() = default;

    // Called before each parse of the file; the pass counts from 0.
    virtual void beginPass(int32_t) {}
    // The local name: the element's name without its namespace prefix.
    virtual void startElement(std::string_view, const XmlAttributes&) {}
    virtual void endElement(std::string_view) {}
    // The whole text up to the next tag, in Windows-1252: expat's pieces of it (split at
    // entities, line breaks, CDATA sections and buffer ends) are joined first.
    virtual void characters(std::string_view) {}
    // Whether text would be used now; the frame gathers and converts text only then.
    virtual bool expectsText() const { return false; }

    // Appends a waypoint and makes it `current`. On failure (memory, or the itinerary's
    // indices are exhausted) `current` is -1 and the parse ends with an error.
    int32_t beginWaypoint();

    Itinerary& itinerary;
    int32_t current = -1;  // the waypoint being read, -1 outside one
    int32_t failure = 0;   // non-zero: the handler asks the frame to stop with this status
};

// Compares a local name with a word of a format's vocabulary, without regard to case.
bool nameIs(std::string_view localName, std::string_view word);

// Feeds a whole document to a fresh parser per pass, `chunkSize` bytes at a time. A pass after
// the first runs only while the itinerary is still empty. 0 when the last pass read the whole
// document, else expat's error code of that pass (or the handler's failure status).
int32_t parseXmlDocument(std::string_view document, ContentHandlerBase& handler, int32_t passes,
                         size_t chunkSize = size_t(1) << 24);

// The reader of an XML format: maps the file, runs the passes, and names a route that found
// points but no name after the file. 1 when the file cannot be mapped.
int32_t parseXmlItinerary(const std::string& path, ContentHandlerBase& handler, int32_t passes);

// A document nested deeper than this ends with an error: no format read here nests more than
// a dozen elements, and expat's stack of open tags would otherwise grow with the file.
inline constexpr int32_t maximumXmlDepth = 1024;

}  // namespace mirovan
