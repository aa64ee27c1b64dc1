// GPS eXchange (.gpx): read from the route points, else the track points, else the waypoints
// of the file (one whole parse for each kind, in that order); written as GPX 1.0 with a single
// route, in ISO-8859-1 with CR LF line ends.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "core/itinerary.h"
#include "formats/xml/sax_frame.h"

namespace mirovan {

// The handler of one read, across its passes. Pass 0 reads rtept, pass 1 trkpt, pass 2 wpt.
class GpxContentHandler : public ContentHandlerBase {
public:
    using ContentHandlerBase::ContentHandlerBase;
    void beginPass(int32_t pass) override;
    void startElement(std::string_view localName, const XmlAttributes& attributes) override;
    void endElement(std::string_view localName) override;
    void characters(std::string_view text) override;
    bool expectsText() const override { return inName; }

    bool inName = false;       // between a name start tag and its text
    int32_t pointElement = 0;  // the pass: which element makes a waypoint
};

inline constexpr int32_t gpxPasses = 3;

int32_t readGpx(const std::string& path, Itinerary& itinerary);
// option non-zero: commas are removed from the waypoint names (not from the route name).
int32_t writeGpx(const std::string& path, const Itinerary& itinerary, int32_t option);
// The document writeGpx writes, stamped with the given UTC time.
std::string gpxText(const Itinerary& itinerary, int32_t option, const std::tm& utc);

}  // namespace mirovan
