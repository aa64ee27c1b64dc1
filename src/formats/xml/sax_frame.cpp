#include "formats/xml/sax_frame.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <new>

#include "core/code_page.h"
#include "core/file_names.h"
#include "core/mapped_file.h"

namespace mirovan {
namespace {

// expat knows UTF-8, UTF-16, ISO-8859-1 and US-ASCII; the IGN Rando writer declares
// windows-1252, which is mapped byte by byte here. Any other encoding is refused.
int XMLCALL onUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    if (!equalsIgnoringCase(name, "windows-1252") && !equalsIgnoringCase(name, "cp1252")) return XML_STATUS_ERROR;
    for (int byte = 0; byte < 256; ++byte) info->map[byte] = cp1252ToUnicode(uint8_t(byte));
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

std::string_view withoutPrefix(const XML_Char* name) {
    std::string_view local(name);
    size_t colon = local.rfind(':');
    if (colon != std::string_view::npos) local.remove_prefix(colon + 1);
    return local;
}

// One expat parser for one pass, bound to one content handler. No exception gets into expat:
// the first failure in a callback stops the parser, and the parse reports it.
class ExpatParser {
public:
    explicit ExpatParser(ContentHandlerBase& handler) : handler_(handler), parser_(XML_ParserCreate(nullptr)) {
        if (!parser_) return;
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, onStart, onEnd);
        XML_SetCharacterDataHandler(parser_, onCharacters);
        // Declared entities are refused outright, so no entity can be expanded (internal)
        // or fetched (external); expat's own amplification limits stay on as well.
        XML_SetEntityDeclHandler(parser_, onEntityDeclaration);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetUnknownEncodingHandler(parser_, onUnknownEncoding, nullptr);
    }
    ExpatParser(const ExpatParser&) = delete;
    ExpatParser& operator=(const ExpatParser&) = delete;
    ~ExpatParser() {
        if (parser_) XML_ParserFree(parser_);
    }

    int32_t parse(std::string_view document, size_t chunkSize) {
        if (!parser_) return XML_ERROR_NO_MEMORY;
        chunkSize = std::clamp<size_t>(chunkSize, 1, INT_MAX);
        size_t offset = 0;
        do {
            size_t length = std::min(chunkSize, document.size() - offset);
            bool isFinal = offset + length == document.size();
            if (XML_Parse(parser_, document.data() + offset, int(length), isFinal) != XML_STATUS_OK)
                return failure_ ? failure_ : int32_t(XML_GetErrorCode(parser_));
            offset += length;
        } while (offset < document.size());
        return 0;
    }

private:
    static ExpatParser& of(void* data) { return *static_cast<ExpatParser*>(data); }

    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        ExpatParser& self = of(data);
        self.guarded([&] {
            self.deliverText();
            if (++self.depth_ > maximumXmlDepth) return self.stop(XML_ERROR_ABORTED);
            self.handler_.startElement(withoutPrefix(name), XmlAttributes(attributes));
        });
    }

    static void XMLCALL onEnd(void* data, const XML_Char* name) {
        ExpatParser& self = of(data);
        self.guarded([&] {
            self.deliverText();
            --self.depth_;
            self.handler_.endElement(withoutPrefix(name));
        });
    }

    static void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
        ExpatParser& self = of(data);
        self.guarded([&] {
            if (self.handler_.expectsText()) self.text_.append(text, size_t(length));
        });
    }

    static void XMLCALL onEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                            const XML_Char*, const XML_Char*, const XML_Char*) {
        of(data).stop(XML_ERROR_ABORTED);
    }

    template <typename Event>
    void guarded(Event event) {
        if (failure_) return;  // expat may still deliver a few events after a stop
        try {
            event();
            if (handler_.failure) stop(handler_.failure);
        } catch (const std::bad_alloc&) {
            stop(XML_ERROR_NO_MEMORY);
        } catch (...) {
            stop(XML_ERROR_ABORTED);
        }
    }

    // Hands the text gathered since the last tag to the handler, as one run.
    void deliverText() {
        if (text_.empty()) return;
        std::string converted = utf8ToCp1252(text_);
        text_.clear();
        handler_.characters(converted);
    }

    void stop(int32_t status) {
        if (!failure_) failure_ = status;
        XML_StopParser(parser_, XML_FALSE);
    }

    ContentHandlerBase& handler_;
    XML_Parser parser_;
    std::string text_;  // UTF-8, gathered while the handler expects text
    int32_t depth_ = 0;
    int32_t failure_ = 0;
};

}  // namespace

int32_t XmlAttributes::length() const {
    int32_t n = 0;
    while (pairs_[2 * n]) ++n;
    return n;
}

int32_t ContentHandlerBase::beginWaypoint() {
    current = itinerary.count() < INT32_MAX ? itinerary.append() : -1;
    if (current < 0) failure = XML_ERROR_NO_MEMORY;
    return current;
}

bool nameIs(std::string_view localName, std::string_view word) { return equalsIgnoringCase(localName, word); }

int32_t parseXmlDocument(std::string_view document, ContentHandlerBase& handler, int32_t passes, size_t chunkSize) {
    int32_t status = 0;
    for (int32_t pass = 0; pass < passes; ++pass) {
        if (pass > 0 && !handler.itinerary.isEmpty()) break;
        handler.beginPass(pass);
        handler.failure = 0;
        ExpatParser parser(handler);
        status = parser.parse(document, chunkSize);
    }
    return status;
}

int32_t parseXmlItinerary(const std::string& path, ContentHandlerBase& handler, int32_t passes) {
    MappedFile file;
    int32_t status = file.open(path) ? parseXmlDocument(file.view(), handler, passes) : 1;
    // The file title names a route whose file gave none, even after a fault part-way.
    if (!handler.itinerary.isEmpty() && handler.itinerary.nameLength() == 0) {
        try {
            handler.itinerary.setName(fileTitleCopy(path));
        } catch (const std::bad_alloc&) {
        }
    }
    return status;
}

}  // namespace mirovan
