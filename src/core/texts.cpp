#include "core/texts.h"

#include <string_view>

#ifndef MIROVAN_HOME_URL
#define MIROVAN_HOME_URL "https://mirovan.example/"
#endif
#ifndef MIROVAN_DONATE_URL
#define MIROVAN_DONATE_URL "https://mirovan.example/donate"
#endif

namespace mirovan {
namespace {

struct TextEntry {
    uint32_t id;
    const char* english;
    const char* french;  // null: same as English
};

constexpr TextEntry textTable[] = {
    {101, "&About Mirovan...", "&A propos de Mirovan..."},
    {102, "Longitude", nullptr},
    {103, "Latitude", nullptr},
    {104, "Comment", "Description"},
    {105, "All formats|%s|", "Tous les formats|%s|"},
    {106, "TomTom 3, 5 & 6, Go, Rider, One (*.itn)|*.itn|", nullptr},
    {107, "GPS eXchange (*.gpx)|*.gpx|", nullptr},
    {108, "The file cannot be read.", "Erreur de lecture du fichier."},
    {109, "The file cannot be write.", "Erreur d'ecriture du fichier."},
    {110, "The file does not contain any itinerary.", "Aucun itinéraire dans le fichier."},
    {111, "Route PCX5 (*.rte)|*.rte|", "Routes PCX5 (*.rte)|*.rte|"},
    {112, "Export", "Exporter"},
    {113, "Open", "Ouvrir"},
    {114, "Exit", "Quitter"},
    {115, "AutoRoute (*.axe)|*.axe|", nullptr},
    {116, "CSV (*.csv)|*.csv|", nullptr},
    {117, "Google Earth (*.kml)|*.kml|", nullptr},
    {118, "Mirovan v%s", nullptr},
    {119, "Export file format :", "Format d'exportation :"},
    {120, "Remove commas", "Enlever les virgules"},
    {121, "Split", "Scinder"},
    {123, "Remove accents", "Enlever les accents"},
    {124, "No", "Non"},
    {125, "Tomtom 3", nullptr},
    {126, "Tomtom 5", nullptr},
    {127, "Manual", "Manuel"},
    {128, "Options", nullptr},
    {130, "Destinator PN (*.dat)|*.dat|", nullptr},
    {131, "Navigon MN 4 & 5, Mio (*.rte)|*.rte|", nullptr},
    {132, MIROVAN_HOME_URL, nullptr},
    {133, MIROVAN_DONATE_URL, nullptr},
    {134, "IGN Rando (*.rdn)|*.rdn|", nullptr},
    {135, "Marco Polo & Falk (*.bcr)|*.bcr|", nullptr},
    {136, "AutoRoute GB (*.axg)|*.axg|", nullptr},
    {137, "MapPoint (*.ptm)|*.ptm|", nullptr},
    {138, "Streets & Trips (*.est)|*.est|", nullptr},
    {139, "MapSource (*.mps, *.gdb)|*.mps;*.gdb|", nullptr},
    {140, "All files (*.*)|*.*||", "Tous les fichiers (*.*)|*.*||"},
    {141, "Up", "Monter"},
    {142, "Down", "Descendre"},
    {143, "Insert", "Ajouter"},
    {144, "Remove", "Supprimer"},
    {145, "Modify", "Modifier"},
    {146, "Latitude value must lie between %d and %d.", "La latitude doit être comprise entre %d et %d."},
    {147, "Longitude value must lie between %d and %d.", "La longitude doit être comprise entre %d et %d."},
    {148, "Waypoints : %d", "Etapes : %d"},
    {149, "OziExplorer (*.rte)|*.rte|", nullptr},
    {150, "OziExplorer CE (*.rt2)|*.rt2|", nullptr},
    {151, "Invert", "Inverser"},
    {152, "Magellan SD (*.rte, *.upt)|*.rte;*.upt|", nullptr},
    {153, "eXplorist", nullptr},
    {155, "AutoRoute Templates (*.axt)|*.axt|", "Modèles AutoRoute (*.axt)|*.axt|"},
    {156, "MapPoint Templates (*.ptt)|*.ptt|", "Modèles MapPoint (*.ptt)|*.ptt|"},
    {157, "Streets & Trips Templates (*.stt)|*.stt|", "Modèles Streets & Trips (*.stt)|*.stt|"},
    {158, "Change", "Changer"},
    {160, "Name :", "Nom :"},
    {161, "File : %s", "Fichier : %s"},
    {162, "Internal", "Intégré"},
    {163, "Unknown", "Inconnu"},
    {164, "Unknown file format.", "Format de fichier inconnu."},
    {230, "Route: %s km", "Itinéraire : %s km"},
    {231, "Selected leg: %s km", "Tronçon sélectionné : %s km"},
    {232, "Simplify", "Simplifier"},
    {233, "Waypoint count:", "Nombre d'étapes :"},
    {234, "Tolerance (m):", "Tolérance (m) :"},
    {235, "Waypoints kept: %d", "Étapes conservées : %d"},
    {236, "Largest error: %s m", "Écart maximal : %s m"},
    {237, "Cancel", "Annuler"},
    {238, "Named waypoints exceed the count: some are dropped.", "Les étapes nommées dépassent ce nombre : certaines sont supprimées."},
};

Language activeLanguage = Language::English;

std::string fillPlaceholder(const char* pattern, std::string_view argument) {
    std::string result = pattern;
    for (const char* placeholder : {"%s", "%d"}) {
        size_t at = result.find(placeholder);
        if (at != std::string::npos) {
            result.replace(at, 2, argument);
            break;
        }
    }
    return result;
}

}  // namespace

void setLanguage(Language language) { activeLanguage = language; }
Language currentLanguage() { return activeLanguage; }

const char* text(uint32_t id, Language language) {
    for (const TextEntry& entry : textTable)
        if (entry.id == id) return language == Language::French && entry.french ? entry.french : entry.english;
    return "";
}

const char* text(uint32_t id) { return text(id, activeLanguage); }

std::string textWith(uint32_t id, const std::string& argument) { return fillPlaceholder(text(id), argument); }

std::string textWith(uint32_t id, long long argument) { return fillPlaceholder(text(id), std::to_string(argument)); }

}  // namespace mirovan
