#include "formats/xml/sax_frame.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <new>
#include <utility>
#include <vector>

#include "core/code_page.h"
#include "core/file_frame.h"
#include "core/file_names.h"
#include "core/texts.h"

namespace mirovan {
namespace {

// The single-byte encodings read beside expat's own (UTF-8, UTF-16, ISO-8859-1, US-ASCII),
// under the names and aliases that writers put in the declaration.
enum class SingleByteEncoding { unknown, windows1252, latin1, latin9 };

struct EncodingName {
    std::string_view name;
    SingleByteEncoding encoding;
};

constexpr EncodingName encodingNames[] = {
    {"windows-1252", SingleByteEncoding::windows1252}, {"windows1252", SingleByteEncoding::windows1252},
    {"cp1252", SingleByteEncoding::windows1252},       {"latin1", SingleByteEncoding::latin1},
    {"latin-1", SingleByteEncoding::latin1},           {"iso8859-1", SingleByteEncoding::latin1},
    {"iso_8859-1", SingleByteEncoding::latin1},        {"iso-8859-15", SingleByteEncoding::latin9},
    {"iso8859-15", SingleByteEncoding::latin9},        {"iso_8859-15", SingleByteEncoding::latin9},
    {"latin9", SingleByteEncoding::latin9},            {"latin-9", SingleByteEncoding::latin9},
};

SingleByteEncoding encodingNamed(std::string_view name) {
    for (const EncodingName& entry : encodingNames)
        if (equalsIgnoringCase(name, entry.name)) return entry.encoding;
    return SingleByteEncoding::unknown;
}

// ISO-8859-15 is ISO-8859-1 with eight letters and signs replaced.
int latin9ToUnicode(int byte) {
    switch (byte) {
    case 0xA4: return 0x20AC;  // euro sign
    case 0xA6: return 0x0160;  // S caron
    case 0xA8: return 0x0161;  // s caron
    case 0xB4: return 0x017D;  // Z caron
    case 0xB8: return 0x017E;  // z caron
    case 0xBC: return 0x0152;  // OE
    case 0xBD: return 0x0153;  // oe
    case 0xBE: return 0x0178;  // Y diaeresis
    default: return byte;
    }
}

std::string_view localNameOf(const XML_Char* name) {
    // One walk finds both the end and the last colon.
    const XML_Char* local = name;
    const XML_Char* end = name;
    for (; *end; ++end)
        if (*end == ':') local = end + 1;
    return std::string_view(local, size_t(end - local));
}

// The pattern's "%s" placeholders filled in order.
std::string filled(const char* pattern, std::initializer_list<std::string_view> arguments) {
    std::string result;
    std::string_view rest = pattern;
    for (std::string_view argument : arguments) {
        size_t at = rest.find("%s");
        if (at == std::string_view::npos) break;
        result.append(rest.substr(0, at)).append(argument);
        rest.remove_prefix(at + 2);
    }
    return result.append(rest);
}

// One expat parser for one document, bound to one content handler. No exception gets into
// expat: the first failure in a callback stops the parser, and the parse reports it.
class ExpatParser {
public:
    explicit ExpatParser(XmlContentHandler& handler) : handler_(handler), parser_(XML_ParserCreate(nullptr)) {
        if (!parser_) return;
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, onStart, onEnd);
        // Declared entities are refused outright, so no entity can be expanded (internal)
        // or fetched (external); expat's own amplification limits stay on as well.
        XML_SetEntityDeclHandler(parser_, onEntityDeclaration);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetUnknownEncodingHandler(parser_, onUnknownEncoding, this);
        openElements_.reserve(64);
        followTextWish();
    }
    ExpatParser(const ExpatParser&) = delete;
    ExpatParser& operator=(const ExpatParser&) = delete;
    ~ExpatParser() {
        if (parser_) XML_ParserFree(parser_);
    }

    // Hands one piece to expat (the last one with isFinal), at most INT_MAX bytes at a time.
    // False once the parse has failed; status() then says how, and the reason is set.
    bool feed(std::string_view piece, bool isFinal) {
        if (status_) return false;
        if (!parser_) {
            status_ = XML_ERROR_NO_MEMORY;
            return false;
        }
        do {
            const size_t length = std::min<size_t>(piece.size(), INT_MAX);
            const bool last = isFinal && length == piece.size();
            if (XML_Parse(parser_, piece.data(), int(length), last) != XML_STATUS_OK) {
                status_ = failure_ ? failure_ : int32_t(XML_GetErrorCode(parser_));
                tellWhy(status_);
                return false;
            }
            piece.remove_prefix(length);
        } while (!piece.empty());
        return true;
    }

    int32_t status() const { return status_; }

private:
    static ExpatParser& of(void* data) { return *static_cast<ExpatParser*>(data); }

    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        ExpatParser& self = of(data);
        self.guarded([&] {
            self.deliverText();
            if (int32_t(self.openElements_.size()) >= maximumXmlDepth) {
                self.reason_ = textWith(TextId::xmlNestedTooDeep, maximumXmlDepth);
                return self.stop(XML_ERROR_ABORTED);
            }
            const XmlElement element = elementOf(localNameOf(name), self.handler_.vocabulary);
            self.openElements_.push_back(element);
            if (element != 0) self.handler_.startElement(element, XmlAttributes(attributes));
        });
    }

    static void XMLCALL onEnd(void* data, const XML_Char*) {
        ExpatParser& self = of(data);
        self.guarded([&] {
            self.deliverText();
            if (self.openElements_.empty()) return;
            const XmlElement element = self.openElements_.back();
            self.openElements_.pop_back();
            if (element != 0) self.handler_.endElement(element);
        });
    }

    static void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
        ExpatParser& self = of(data);
        self.guarded([&] { self.text_.append(text, size_t(length)); });
    }

    static void XMLCALL onEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                            const XML_Char*, const XML_Char*, const XML_Char*) {
        ExpatParser& self = of(data);
        self.reason_ = text(TextId::xmlEntityDeclaration);
        self.stop(XML_ERROR_ABORTED);
    }

    static int XMLCALL onUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info) {
        const SingleByteEncoding encoding = encodingNamed(name);
        if (encoding == SingleByteEncoding::unknown) {
            try {
                of(data).refusedEncoding_ = name;
            } catch (const std::bad_alloc&) {
            }
            return XML_STATUS_ERROR;
        }
        for (int byte = 0; byte < 256; ++byte) {
            if (encoding == SingleByteEncoding::windows1252)
                info->map[byte] = cp1252ToUnicode(uint8_t(byte));
            else
                info->map[byte] = encoding == SingleByteEncoding::latin9 ? latin9ToUnicode(byte) : byte;
        }
        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        return XML_STATUS_OK;
    }

    template <typename Event>
    void guarded(Event event) {
        if (failure_) return;  // expat may still deliver a few events after a stop
        try {
            event();
            if (handler_.failure) stop(handler_.failure);
            followTextWish();
        } catch (const std::bad_alloc&) {
            stop(XML_ERROR_NO_MEMORY);
        } catch (...) {
            stop(XML_ERROR_ABORTED);
        }
    }

    // Text nobody wants is not even handed over by expat.
    void followTextWish() {
        const bool wanted = !failure_ && handler_.expectsText();
        if (wanted == gathering_) return;
        gathering_ = wanted;
        XML_SetCharacterDataHandler(parser_, wanted ? onCharacters : nullptr);
    }

    // Hands the text gathered since the last tag to the handler, as one run: UTF-8, as expat
    // gives it whatever the document's encoding.
    void deliverText() {
        if (text_.empty()) return;
        handler_.characters(text_);
        text_.clear();
    }

    void stop(int32_t status) {
        if (!failure_) failure_ = status;
        XML_StopParser(parser_, XML_FALSE);
    }

    // "line 3, column 14: mismatched tag", columns counted from 1 as editors show them.
    void tellWhy(int32_t status) {
        try {
            std::string why = reason_;
            if (!refusedEncoding_.empty() && status == XML_ERROR_UNKNOWN_ENCODING)
                why = textWith(TextId::xmlUnreadableEncoding, refusedEncoding_);
            if (why.empty()) why = XML_ErrorString(XML_Error(status));
            const std::string line = std::to_string(XML_GetCurrentLineNumber(parser_));
            const std::string column = std::to_string(XML_GetCurrentColumnNumber(parser_) + 1);
            setFailureReason(filled(text(TextId::xmlErrorAt), {line, column, why}));
        } catch (const std::bad_alloc&) {
        }
    }

    XmlContentHandler& handler_;
    XML_Parser parser_;
    std::vector<XmlElement> openElements_;  // the code of each open element, innermost last
    std::string text_;                      // UTF-8, gathered while the handler expects text
    std::string reason_;                    // why the frame stopped the parser, if it did
    std::string refusedEncoding_;
    bool gathering_ = false;
    int32_t failure_ = 0;  // why a callback stopped the parser
    int32_t status_ = 0;   // why the parse failed
};

}  // namespace

XmlElement elementOf(std::string_view localName, std::span<const XmlWord> vocabulary) {
    if (localName.empty()) return 0;
    const char first = char(localName[0] | 0x20);  // ASCII lower case: a cheap first sieve
    // Files write the names as the vocabulary does, in lower case: an exact match is tried
    // first, as it costs a comparison of bytes rather than a loop over folded letters.
    for (const XmlWord& entry : vocabulary)
        if (entry.word.size() == localName.size() && char(entry.word[0] | 0x20) == first &&
            (localName == entry.word || equalsIgnoringCase(localName, entry.word)))
            return entry.element;
    return 0;
}

int32_t appendXmlWaypoint(Itinerary& points, int32_t& failure) {
    const int32_t index = points.append();
    if (index < 0) failure = XML_ERROR_NO_MEMORY;
    return index;
}

bool replaceWaypoints(Itinerary& target, Itinerary& source, int32_t& failure) {
    while (!target.isEmpty()) target.removeAt(target.lastIndex());
    target.clearParts();
    // The source is unnamed: its parts arrive with their own names and nothing else.
    if (!target.appendPart(source)) {
        failure = XML_ERROR_NO_MEMORY;
        return false;
    }
    return true;
}

int32_t parseXmlPieces(const XmlPieceSource& produce, XmlContentHandler& handler) {
    handler.failure = 0;
    ExpatParser parser(handler);
    const int32_t produced = produce([&](std::string_view piece) { return parser.feed(piece, false); });
    if (produced != 0) return produced;  // a damaged source explains what the parser refused
    if (parser.status() != 0) return parser.status();
    parser.feed({}, true);
    return parser.status();
}

int32_t parseXmlDocument(std::string_view document, XmlContentHandler& handler, size_t chunkSize) {
    chunkSize = std::max<size_t>(chunkSize, 1);
    return parseXmlPieces(
        [&](const XmlPieceFeed& feed) {
            for (size_t at = 0; at < document.size(); at += chunkSize)
                if (!feed(document.substr(at, chunkSize))) break;
            return 0;
        },
        handler);
}

}  // namespace mirovan
