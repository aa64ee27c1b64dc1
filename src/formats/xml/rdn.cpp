#include "formats/xml/rdn.h"

#include <string_view>

#include "core/clock.h"
#include "core/file_frame.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "formats/xml/sax_frame.h"
#include "formats/xml/xml_text.h"

namespace mirovan {
namespace {

void appendDateLines(std::string& out, const std::tm& localTime) {
    out += "\t\t<DATE>";
    appendZeroPadded(out, localTime.tm_mday, 2);
    out.push_back('/');
    appendZeroPadded(out, localTime.tm_mon + 1, 2);
    out.push_back('/');
    appendZeroPadded(out, localTime.tm_year + 1900, 4);
    out += "</DATE>\r\n";
    out += "\t\t<HEURE>";
    appendZeroPadded(out, localTime.tm_hour, 2);
    out.push_back(':');
    appendZeroPadded(out, localTime.tm_min, 2);
    out.push_back(':');
    appendZeroPadded(out, localTime.tm_sec, 2);
    out += "</HEURE>\r\n";
}

enum RdnElement : XmlElement { rdnOther, rdnStage, rdnPosition, rdnDescription, rdnRoot };

constexpr XmlWord rdnVocabulary[] = {
    {"ETAPE", rdnStage},
    {"POSITION", rdnPosition},
    {"DESCRIPTION_ETAPE", rdnDescription},
    {"RANDONNEE", rdnRoot},
};

class RdnHandler final : public XmlContentHandler {
public:
    explicit RdnHandler(Itinerary& itinerary) : XmlContentHandler(rdnVocabulary), itinerary_(itinerary) {}

    void startElement(XmlElement element, const XmlAttributes&) override {
        if (element == rdnStage)
            current_ = appendXmlWaypoint(itinerary_, failure);
        else if (current_ != -1 && element == rdnPosition)
            inPosition_ = true;
        else if (current_ != -1 && element == rdnDescription)
            inDescription_ = true;
    }

    void endElement(XmlElement element) override {
        if (element == rdnStage) {
            current_ = -1;
            inPosition_ = inDescription_ = false;
        } else if (element == rdnPosition) {
            inPosition_ = false;
        } else if (element == rdnDescription) {
            inDescription_ = false;
        } else if (element == rdnRoot) {
            itinerary_.normalise(false);
        }
    }

    void characters(std::string_view text) override {
        if (current_ == -1) return;
        if (inPosition_) {
            // Latitude first: the reverse of KML's order.
            float latitude = 0.0f, longitude = 0.0f;
            int read = scanNumberPair(text, latitude, longitude);
            if (read >= 1) itinerary_.setLatitude(current_, latitude);
            if (read == 2) itinerary_.setLongitude(current_, longitude);
            inPosition_ = false;
        } else if (inDescription_) {
            itinerary_.setComment(current_, text.data(), text.size());
            inDescription_ = false;
        }
    }

    bool expectsText() const override { return current_ != -1 && (inPosition_ || inDescription_); }

private:
    Itinerary& itinerary_;
    int32_t current_ = -1;       // the stage being read, -1 outside one
    bool inPosition_ = false;     // the next text is the stage's position
    bool inDescription_ = false;  // the next text is the stage's description
};

}  // namespace

int32_t parseRdnInChunks(std::string_view bytes, Itinerary& itinerary, size_t chunkSize) {
    RdnHandler handler(itinerary);
    return parseXmlDocument(bytes, handler, chunkSize);
}

int32_t parseRdn(std::string_view bytes, Itinerary& itinerary) {
    return parseRdnInChunks(bytes, itinerary, xmlChunkSize);
}

namespace {

void putRdn(TextSink& sink, const Itinerary& itinerary, const std::tm& localTime) {
    std::string& out = sink.text;
    out += "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n";
    out += "<RANDONNEE>\r\n";
    out += "\t<ENTETE>\r\n";
    out += "\t\t<VERSION_XML>1.1</VERSION_XML>\r\n";
    out += "\t\t<VERSION_BASE>IHA03AA</VERSION_BASE>\r\n";
    appendDateLines(out, localTime);
    out += "\t</ENTETE>\r\n";
    out += "\t<INFORMATIONS>\r\n";
    out += "\t\t<NB_ETAPES>";
    appendInt(out, itinerary.count());
    out += "</NB_ETAPES>\r\n";
    out += "\t\t<DESCRIPTION>";
    uint32_t nameLength = 0;
    if (const char* name = itinerary.getName(&nameLength))
        appendXmlText(out, std::string_view(name, nameLength), XmlEncoding::windows1252);
    out += "</DESCRIPTION>\r\n";
    out += "\t</INFORMATIONS>\r\n";
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        const WaypointView w = *itinerary.waypointAt(i);
        out += "\t<ETAPE>\r\n";
        out += "\t\t<POSITION>";
        appendFixed(out, w.latitude);
        out.push_back(',');
        appendFixed(out, w.longitude);
        out += "</POSITION>\r\n";
        out += "\t\t<ALTITUDE>0.000000</ALTITUDE>\r\n";
        if (w.comment && !w.comment->empty()) {
            out += "\t\t<DESCRIPTION_ETAPE>";
            appendXmlText(out, *w.comment, XmlEncoding::windows1252);
            out += "</DESCRIPTION_ETAPE>\r\n";
        }
        out += "\t</ETAPE>\r\n";
        if (!sink.flushIfFull()) return;
    }
    out += "</RANDONNEE>\r\n";
}

}  // namespace

std::string rdnText(const Itinerary& itinerary, const std::tm& localTime) {
    return streamedText([&](TextSink& sink) { putRdn(sink, itinerary, localTime); });
}

int32_t writeRdn(const std::string& path, const Itinerary& itinerary, int32_t) {
    return writeStreamedFile(path, [&](TextSink& sink) { putRdn(sink, itinerary, currentLocalTime()); });
}

}  // namespace mirovan
