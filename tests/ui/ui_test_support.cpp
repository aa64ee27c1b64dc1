#include "ui_test_support.h"

#include "formats/text/tomtom.h"

namespace mirovan::uitest {

std::vector<Point> roadTrip() {
    return {
        {2.35222f, 48.85661f, "Paris, Notre-Dame"},
        {3.57033f, 47.79860f, "Auxerre"},
        {4.84048f, 47.02603f, "Beaune, H\xf4tel-Dieu"},
        {4.83566f, 45.76404f, "Lyon, Bellecour"},
        {4.89236f, 44.93338f, "Valence"},
        {4.80553f, 43.94932f, "Avignon, Palais des Papes"},
        {5.36978f, 43.29648f, "Marseille, Vieux-Port"},
    };
}

bool writeTomTomRoute(const std::string& path, const std::vector<Point>& points) {
    Itinerary route;
    for (const Point& point : points) {
        const int32_t at = route.append();
        route.setLongitude(at, point.longitude);
        route.setLatitude(at, point.latitude);
        route.setCommentText(at, point.comment);
    }
    route.normalise(false);
    return writeTomTom(path, route, 0) == 0;
}

}  // namespace mirovan::uitest
