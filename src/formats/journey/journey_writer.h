// AutoRoute journeys (.axe) written from a template: the template is read and checked, its
// "Journey" stream replaced in memory, every other stream kept, and the result replaces the
// target once it is whole. An itinerary still carrying the
// stream it was read from gets it back byte for byte when the template's document version
// reads it the same way; otherwise the stream is rebuilt from the waypoints.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/itinerary.h"

namespace mirovan {

// Writer of the row axe; the option is not used. Takes the template named by the template
// setting, else the embedded one. 0, writerFailed (template unusable), or a negative compound-file result
// (compoundWriteFailed when the target cannot be written); the failure reason says why a
// template is unusable. Nothing is created or changed unless the template is usable.
int32_t writeJourney(const std::string& path, const Itinerary& itinerary, int32_t option);
// The same with the template given: a template file, or nothing for the embedded template.
int32_t writeJourneyFromTemplate(const std::string& path, const Itinerary& itinerary,
                                 const std::optional<std::string>& templatePath);

// The "Journey" stream for the waypoints: the template stream's 32-byte header (count and the
// fields at 12 and 20 set), one stop record per waypoint (long header from version 14), then
// the rest of the template stream. The template stream holds at least 32 bytes.
std::vector<uint8_t> buildJourneyStream(std::span<const uint8_t> templateStream, const Itinerary& itinerary,
                                        uint32_t version);

// Degrees to angle units: truncated toward zero, the low 32 bits kept (+180 and -180 are both
// -2^31); NaN gives 0 and an infinite or enormous value the nearest 32-bit limit.
int32_t angleUnitsFromDegrees(float degrees);

}  // namespace mirovan
