// The command line's side of the elevation tiles: opening the folder once for a run, each file
// skipped said in one line, and the fill of each route read, with the points no tile answers
// said as a loss.
#pragma once

#include <iosfwd>
#include <string>

#include "elevation/elevation_tiles.h"

namespace mirovan {

class Itinerary;

// "FILE: elevation tile skipped: WHY", the one line that says a file not taken (the window's
// message lists them too).
std::string tileProblemLine(const TileProblem& problem);

// Opens the tiles of `folder`, saying "mirovan: FILE: elevation tile skipped: WHY" for each file
// not taken; false after a message when the folder cannot be listed or holds no tile.
bool openElevationTiles(const std::string& folder, ElevationTiles& tiles, std::ostream& errors);

// Fills the route's heights (all of them with `replace`) and says how many points got none,
// unless `quiet`.
void fillHeightsFromTiles(Itinerary& itinerary, ElevationTiles& tiles, bool replace, bool quiet,
                          const std::string& shownPath, std::ostream& errors);

}  // namespace mirovan
