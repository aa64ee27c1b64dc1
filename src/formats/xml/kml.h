// Google Earth KML (.kml): every Placemark that holds a Point is a waypoint named by the
// Placemark's name; the route name comes from the file title. Written as KML 2.0 in UTF-8:
// the route drawn as one line, then a folder with a Placemark per waypoint.
#pragma once

#include <cstdint>
#include <string>

#include "core/itinerary.h"
#include "formats/xml/sax_frame.h"

namespace mirovan {

class KmlContentHandler : public ContentHandlerBase {
public:
    using ContentHandlerBase::ContentHandlerBase;
    void startElement(std::string_view localName, const XmlAttributes& attributes) override;
    void endElement(std::string_view localName) override;
    void characters(std::string_view text) override;
    bool expectsText() const override { return current != -1 && (inName || inCoordinates); }

    bool inName = false;         // the next text is the Placemark's name
    bool inPoint = false;        // inside a Point of the open Placemark
    bool inCoordinates = false;  // the next text holds the Point's coordinates
};

int32_t readKml(const std::string& path, Itinerary& itinerary);
// option non-zero: names in the plain form of the character table (accents removed), else
// in its entity form. 1 when the file cannot be written.
int32_t writeKml(const std::string& path, const Itinerary& itinerary, int32_t option);
std::string kmlText(const Itinerary& itinerary, int32_t option);

}  // namespace mirovan
