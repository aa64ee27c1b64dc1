// The event-driven reading frame of the XML formats (GPX, KML, IGN Rando): one expat parser
// over a document's bytes, and a content handler per format that reacts to start tags, end
// tags and text. No document tree is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/itinerary.h"

namespace mirovan {

// The attributes of one start tag, as expat hands them over: qualified names and values in
// UTF-8, entities already replaced, the list ended by a null name.
class XmlAttributes {
public:
    explicit XmlAttributes(const char** pairs) : pairs_(pairs) {}
    template <typename Visit>
    void forEach(Visit visit) const {
        for (const char** pair = pairs_; *pair; pair += 2) visit(std::string_view(pair[0]), std::string_view(pair[1]));
    }

private:
    const char** pairs_;
};

// A format's element codes: 0 stands for every element the format does not use.
using XmlElement = uint8_t;

struct XmlWord {
    std::string_view word;
    XmlElement element;
};

// The code of a local name in a vocabulary, compared without regard to case; 0 when absent.
XmlElement elementOf(std::string_view localName, std::span<const XmlWord> vocabulary);

// What the frame calls during one parse. The frame looks each start tag's local name (the name
// without its namespace prefix) up in `vocabulary` once, and hands the code to the start and
// the end event; elements of code 0 reach neither.
class XmlContentHandler {
public:
    explicit XmlContentHandler(std::span<const XmlWord> words) : vocabulary(words) {}
    XmlContentHandler(const XmlContentHandler&) = delete;
    XmlContentHandler& operator=(const XmlContentHandler&) = delete;
    virtual ~XmlContentHandler() = default;

    virtual void startElement(XmlElement, const XmlAttributes&) {}
    virtual void endElement(XmlElement) {}
    // The whole text up to the next tag, in UTF-8: expat's pieces of it (split at
    // entities, line breaks, CDATA sections and buffer ends) are joined first.
    virtual void characters(std::string_view) {}
    // Whether text would be used now; asked after every event, and text is gathered and
    // handed over only while it holds.
    virtual bool expectsText() const { return false; }

    const std::span<const XmlWord> vocabulary;
    int32_t failure = 0;  // non-zero: the handler asks the frame to stop with this status
};

// Appends a waypoint to `points`; its index, or -1 with `failure` set when memory or the
// itinerary's indices are exhausted.
int32_t appendXmlWaypoint(Itinerary& points, int32_t& failure);

// Replaces the waypoints of `target` with those of `source`, copied in order with their columns
// and parts; name and source stay. For readers that gather more than one candidate list in a pass. false when memory is
// exhausted, with `failure` set.
bool replaceWaypoints(Itinerary& target, Itinerary& source, int32_t& failure);

// The bytes a document is handed to the parser in: large enough that a file's parse never
// waits on the calls, small enough for expat's int lengths.
inline constexpr size_t xmlChunkSize = size_t(1) << 24;
// A document handed over in pieces: the source calls `feed` with each piece in order, hands no
// more once feed returns false (the parse has failed), and returns 0 once it has handed the
// whole document, else its own non-zero status with the failure reason set. Nothing is
// kept of a piece once feed returns.
using XmlPieceFeed = std::function<bool(std::string_view piece)>;
using XmlPieceSource = std::function<int32_t(const XmlPieceFeed& feed)>;

// Parses the pieces of `produce` with one parser. 0 when the whole document was read, else the
// source's failure status (which explains a parse failure it caused), expat's error code or the
// handler's failure status; then the failure reason says why, with the line and column
// for the parser's own failures.
int32_t parseXmlPieces(const XmlPieceSource& produce, XmlContentHandler& handler);

// Feeds a whole document to one parser, `chunkSize` bytes at a time (tests feed small chunks).
// 0 when the whole document was read, else expat's error code (or the handler's failure
// status); then the failure reason says why, with the line and column.
int32_t parseXmlDocument(std::string_view document, XmlContentHandler& handler,
                         size_t chunkSize = xmlChunkSize);

// A document nested deeper than this ends with an error: no format read here nests more than
// a dozen elements, and expat's stack of open tags would otherwise grow with the file.
inline constexpr int32_t maximumXmlDepth = 1024;

}  // namespace mirovan
