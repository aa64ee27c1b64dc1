#include "app/elevation_fill.h"

#include <ostream>
#include <vector>

#include "core/loss_report.h"
#include "core/texts.h"

namespace mirovan {

std::string tileProblemLine(const TileProblem& problem) {
    return problem.path + ": " + textWith(TextId::elevationTileSkipped, textWith(problem.reason, problem.detail));
}

bool openElevationTiles(const std::string& folder, ElevationTiles& tiles, std::ostream& errors) {
    std::vector<TileProblem> problems;
    std::string listingError;
    if (!tiles.open(folder, problems, listingError)) {
        errors << "mirovan: " << folder << ": " << textWith(TextId::elevationFolderNotListed, listingError) << '\n';
        return false;
    }
    for (const TileProblem& problem : problems) errors << "mirovan: " << tileProblemLine(problem) << '\n';
    if (tiles.tileCount() == 0) {
        errors << "mirovan: " << folder << ": " << text(TextId::noElevationTiles) << '\n';
        return false;
    }
    return true;
}

void fillHeightsFromTiles(Itinerary& itinerary, ElevationTiles& tiles, bool replace, bool quiet,
                          const std::string& shownPath, std::ostream& errors) {
    const HeightFill fill = fillHeights(itinerary, tiles, replace);
    if (quiet || fill.outside == 0) return;
    const Loss outside{.kind = LossKind::pointsOutsideTiles, .count = uint64_t(fill.outside)};
    errors << "mirovan: " << shownPath << ": " << lossText(outside, {}) << '\n';
}

}  // namespace mirovan
