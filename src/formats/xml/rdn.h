// IGN Rando (.rdn): a RANDONNEE of ETAPE stages, each a POSITION "latitude,longitude" and an
// optional DESCRIPTION_ETAPE; written in windows-1252, tab-indented, with CR LF line ends and
// the local date and time of writing.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "core/itinerary.h"
#include "formats/xml/sax_frame.h"

namespace mirovan {

class RdnContentHandler : public ContentHandlerBase {
public:
    using ContentHandlerBase::ContentHandlerBase;
    void startElement(std::string_view localName, const XmlAttributes& attributes) override;
    void endElement(std::string_view localName) override;
    void characters(std::string_view text) override;
    bool expectsText() const override { return current != -1 && (inPosition || inDescription); }

    bool inPosition = false;     // the next text is the stage's position
    bool inDescription = false;  // the next text is the stage's description
};

int32_t readRdn(const std::string& path, Itinerary& itinerary);
// The option is not used.
int32_t writeRdn(const std::string& path, const Itinerary& itinerary, int32_t option);
// The document writeRdn writes, dated with the given local time.
std::string rdnText(const Itinerary& itinerary, const std::tm& localTime);

}  // namespace mirovan
