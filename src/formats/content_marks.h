// What a text without a name (standard input) must show before a reader may take it: the marks
// of its format in its first bytes. A name's extension chooses a reader; without one, a reader
// that takes any text (the line formats read random bytes as waypoints) must not decide alone.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirovan {

// The bytes looked at: the marks of every format stand well within them.
constexpr size_t contentMarksSpan = size_t(64) << 10;

// Whether `head`, the first bytes of a file, carries the marks of
// the format whose row key is `key`: an XML root element (gpx, kml, TrainingCenterDatabase,
// RANDONNEE), FIT's header, zip's or the compound file's signature (or a flat journey's), MapSource's, a JSON object
// with a "type", the header lines of PCX5, OziExplorer and BCR, a Magellan sentence, or a line
// of TomTom or Navigon that is whole and well formed. False for a format without marks
// (CSV, Destinator): --from names those.
bool hasContentMarks(std::string_view key, std::string_view head);

}  // namespace mirovan
