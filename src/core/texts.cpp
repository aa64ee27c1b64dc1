#include "core/texts.h"

#include <iterator>
#include <string_view>

// MIROVAN_HOME_URL and MIROVAN_DONATE_URL come from the build settings of the same names.

namespace mirovan {
namespace {

struct TextEntry {
    TextId id;
    const char* english;
    const char* french;  // null: same as English
};

constexpr TextEntry textTable[] = {
    {TextId::aboutMenu, "&About Mirovan...", "&A propos de Mirovan..."},
    {TextId::longitude, "Longitude", nullptr},
    {TextId::latitude, "Latitude", nullptr},
    {TextId::comment, "Comment", "Description"},
    {TextId::allFormatsFilter, "All formats|%s|", "Tous les formats|%s|"},
    {TextId::tomtomFilter, "TomTom 3, 5 & 6, Go, Rider, One (*.itn)|*.itn|", nullptr},
    {TextId::gpxFilter, "GPS eXchange (*.gpx)|*.gpx|", nullptr},
    {TextId::readFailed, "The file cannot be read.", "Erreur de lecture du fichier."},
    {TextId::writeFailed, "The file cannot be write.", "Erreur d'ecriture du fichier."},
    {TextId::noItinerary, "The file does not contain any itinerary.", "Aucun itinéraire dans le fichier."},
    {TextId::pcx5Filter, "Route PCX5 (*.rte)|*.rte|", "Routes PCX5 (*.rte)|*.rte|"},
    {TextId::exportButton, "Export", "Exporter"},
    {TextId::openButton, "Open", "Ouvrir"},
    {TextId::exitButton, "Exit", "Quitter"},
    {TextId::autorouteFilter, "AutoRoute (*.axe)|*.axe|", nullptr},
    {TextId::csvFilter, "CSV (*.csv)|*.csv|", nullptr},
    {TextId::kmlFilter, "Google Earth (*.kml)|*.kml|", nullptr},
    {TextId::windowTitle, "Mirovan v%s", nullptr},
    {TextId::exportFormatLabel, "Export file format :", "Format d'exportation :"},
    {TextId::removeCommas, "Remove commas", "Enlever les virgules"},
    {TextId::split, "Split", "Scinder"},
    {TextId::removeAccents, "Remove accents", "Enlever les accents"},
    {TextId::noSplit, "No", "Non"},
    {TextId::tomtom3, "Tomtom 3", nullptr},
    {TextId::tomtom5, "Tomtom 5", nullptr},
    {TextId::manualSplit, "Manual", "Manuel"},
    {TextId::options, "Options", nullptr},
    {TextId::destinatorFilter, "Destinator PN (*.dat)|*.dat|", nullptr},
    {TextId::navigonFilter, "Navigon MN 4 & 5, Mio (*.rte)|*.rte|", nullptr},
    {TextId::homeAddress, MIROVAN_HOME_URL, nullptr},
    {TextId::donationAddress, MIROVAN_DONATE_URL, nullptr},
    {TextId::rdnFilter, "IGN Rando (*.rdn)|*.rdn|", nullptr},
    {TextId::bcrFilter, "Marco Polo & Falk (*.bcr)|*.bcr|", nullptr},
    {TextId::autorouteGbFilter, "AutoRoute GB (*.axg)|*.axg|", nullptr},
    {TextId::mappointFilter, "MapPoint (*.ptm)|*.ptm|", nullptr},
    {TextId::streetsTripsFilter, "Streets & Trips (*.est)|*.est|", nullptr},
    {TextId::mapsourceFilter, "MapSource (*.mps, *.gdb)|*.mps;*.gdb|", nullptr},
    {TextId::allFilesFilter, "All files (*.*)|*.*||", "Tous les fichiers (*.*)|*.*||"},
    {TextId::up, "Up", "Monter"},
    {TextId::down, "Down", "Descendre"},
    {TextId::insert, "Insert", "Ajouter"},
    {TextId::remove, "Remove", "Supprimer"},
    {TextId::modify, "Modify", "Modifier"},
    {TextId::latitudeRange, "Latitude value must lie between %d and %d.", "La latitude doit être comprise entre %d et %d."},
    {TextId::longitudeRange, "Longitude value must lie between %d and %d.", "La longitude doit être comprise entre %d et %d."},
    {TextId::waypointCount, "Waypoints : %d", "Etapes : %d"},
    {TextId::oziFilter, "OziExplorer (*.rte)|*.rte|", nullptr},
    {TextId::oziCeFilter, "OziExplorer CE (*.rt2)|*.rt2|", nullptr},
    {TextId::invert, "Invert", "Inverser"},
    {TextId::magellanFilter, "Magellan SD (*.rte, *.upt)|*.rte;*.upt|", nullptr},
    {TextId::explorist, "eXplorist", nullptr},
    {TextId::autorouteTemplateFilter, "AutoRoute Templates (*.axt)|*.axt|", "Modèles AutoRoute (*.axt)|*.axt|"},
    {TextId::mappointTemplateFilter, "MapPoint Templates (*.ptt)|*.ptt|", "Modèles MapPoint (*.ptt)|*.ptt|"},
    {TextId::streetsTripsTemplateFilter, "Streets & Trips Templates (*.stt)|*.stt|", "Modèles Streets & Trips (*.stt)|*.stt|"},
    {TextId::change, "Change", "Changer"},
    {TextId::nameLabel, "Name :", "Nom :"},
    {TextId::fileLine, "File : %s", "Fichier : %s"},
    {TextId::internalTemplate, "Internal", "Intégré"},
    {TextId::unknownTemplate, "Unknown", "Inconnu"},
    {TextId::unknownFormat, "Unknown file format.", "Format de fichier inconnu."},
    {TextId::xmlErrorAt, "line %s, column %s: %s", "ligne %s, colonne %s : %s"},
    {TextId::xmlUnreadableEncoding, "the encoding %s cannot be read", "l'encodage %s ne peut pas être lu"},
    {TextId::xmlNestedTooDeep, "elements nested deeper than %s levels", "éléments imbriqués sur plus de %s niveaux"},
    {TextId::xmlEntityDeclaration, "entity declarations are not read", "les déclarations d'entités ne sont pas lues"},
    {TextId::truncatedRecord, "truncated record at byte %s", "enregistrement tronqué à l'octet %s"},
    {TextId::unknownDestinationKind, "unknown kind of destination at byte %s", "type de destination inconnu à l'octet %s"},
    {TextId::noMapSourceSignature, "no MapSource signature (MsRcf or MsRcd)", "pas de signature MapSource (MsRcf ou MsRcd)"},
    {TextId::fitFilter, "Garmin FIT course (*.fit)|*.fit|", "Parcours Garmin FIT (*.fit)|*.fit|"},
    {TextId::fitBadFileCrc, "bad file CRC at byte %s", "CRC du fichier incorrect à l'octet %s"},
    {TextId::fitBadHeaderCrc, "bad header CRC at byte %s", "CRC de l'en-tête incorrect à l'octet %s"},
    {TextId::fitUndefinedLocalMessage, "undefined local message %s at byte %s", "message local %s non défini à l'octet %s"},
    {TextId::fitNoHeader, "no FIT header at byte %s", "pas d'en-tête FIT à l'octet %s"},
    {TextId::notAJourneyFile, "The file is neither a compound file nor a flat journey file.",
     "Le fichier n'est ni un fichier composé ni un fichier de trajet simple."},
    {TextId::noJourneyStream, "The compound file has no \"Journey\" stream.", "Le fichier composé n'a pas de flux « Journey »."},
    {TextId::noJourneyPropertySet, "The compound file has no journey property set.",
     "Le fichier composé n'a pas de jeu de propriétés de trajet."},
    {TextId::emptyTemplatePropertySet, "The template's journey property set is empty: it gives no document version.",
     "Le jeu de propriétés de trajet du modèle est vide : il ne donne aucune version de document."},
    {TextId::damagedCompoundFile, "The compound file is damaged.", "Le fichier composé est endommagé."},
    {TextId::noWriterForExtension, "no format writes this extension (see mirovan --formats)",
     "aucun format n'écrit cette extension (voir mirovan --formats)"},
    {TextId::targetNamesAFile, "; it names an existing file: quote the pattern so that the shell does not expand it",
     " ; c'est le nom d'un fichier existant : mettez le motif entre guillemets pour que le shell ne le développe pas"},
    {TextId::splitCountOption, "the option must be a whole number: the split count (0: no split, a negative count: one file)",
     "l'option doit être un nombre entier : le nombre d'étapes par fichier (0 : pas de découpage, un nombre négatif : un seul fichier)"},
    {TextId::checkBoxOption, "the option must be 0 or 1 (%s)", "l'option doit être 0 ou 1 (%s)"},
    {TextId::noOption, "this format takes no option", "ce format n'a pas d'option"},
    {TextId::folderNotListed, "the folder cannot be listed: %s", "impossible de lister le dossier : %s"},
    {TextId::noFileMatches, "no file matches", "aucun fichier ne correspond"},
    {TextId::targetIsASource, "not written: it is one of the files being converted (--force writes it anyway)",
     "non écrit : c'est l'un des fichiers à convertir (--force l'écrit quand même)"},
    {TextId::targetAlreadyWritten, "not written: this run has already written it from another file (--force writes it anyway)",
     "non écrit : déjà écrit à partir d'un autre fichier (--force l'écrit quand même)"},
    {TextId::namedWaypointsDropped, "warning: named waypoints were dropped, as they alone are more than %d",
     "attention : des étapes nommées ont été supprimées, car elles sont à elles seules plus de %d"},
    {TextId::maxWaypointsValue, "--max-waypoints takes a whole number of at least 2 (the first and the last waypoint are always kept)",
     "--max-waypoints demande un nombre entier d'au moins 2 (la première et la dernière étape sont toujours gardées)"},
    {TextId::routeValue, "--route takes a part's number, 1 for the first",
     "--route demande le numéro d'une partie, 1 pour la première"},
    {TextId::noSuchPart, "the route has no part %s", "l'itinéraire n'a pas de partie %s"},
    {TextId::routeOrParts, "--route and --parts do not go together", "--route et --parts ne vont pas ensemble"},
    {TextId::toleranceValue, "--tolerance takes a distance in metres greater than 0", "--tolerance demande une distance en mètres supérieure à 0"},
    {TextId::unknownOption, "unknown option (see mirovan --help)", "option inconnue (voir mirovan --help)"},
    {TextId::simplifyFailed, "the route cannot be simplified: not enough memory", "impossible de simplifier l'itinéraire : mémoire insuffisante"},
    {TextId::usage,
     "Usage: mirovan [LANG_FRENCH|LANG_ENGLISH] [--force] [--quiet] [--max-waypoints N] [--tolerance METRES]\n"
     "               [--route N|--parts] [--output DIR|FILE|-] [--from KEY]\n"
     "               [--elevation DIR [--elevation-replace]] PATTERN EXT [OPTION]\n"
     "       mirovan [LANG_FRENCH|LANG_ENGLISH] --info [--json] [--elevation DIR] PATTERN\n"
     "       mirovan [LANG_FRENCH|LANG_ENGLISH] --devices [--device-root DIR]\n"
     "       mirovan [LANG_FRENCH|LANG_ENGLISH] --to-device [--device NAME] [--device-root DIR]\n"
     "               [--max-waypoints N] [--tolerance METRES] PATTERN\n"
     "       mirovan [LANG_FRENCH|LANG_ENGLISH] [FILE]\n"
     "Converts every file matching PATTERN into the format EXT, beside the original,\n"
     "or onto a plugged-in device in the format and folder it takes, or opens the\n"
     "window (with FILE loaded).\n"
     "\n"
     "  PATTERN  a path whose last part may hold the wildcards * and ?; quote it;\n"
     "           - reads standard input\n"
     "  EXT      a target extension (itn, gpx, rte ...) or a format key (pcx5, ozi,\n"
     "           navigon ...); see --formats. rte alone means PCX5.\n"
     "  OPTION   the writer's option: the split count for itn (0: no split, a negative\n"
     "           count: one file), else 0 or 1 for the export check box (remove commas,\n"
     "           remove accents ...)\n"
     "\n"
     "  --force              write a target even when it is one of the files being\n"
     "                       converted or was already written by this run\n"
     "  --quiet              say nothing of what a written file could not hold (names\n"
     "                       that lost letters or were cut, waypoints beyond a limit)\n"
     "  --max-waypoints N    keep at most N waypoints of each route (N at least 2),\n"
     "                       the first, the last and the named ones first\n"
     "  --tolerance METRES   drop the waypoints the route's shape can do without, to\n"
     "                       within METRES\n"
     "                       With both, at most N and no more than the tolerance needs;\n"
     "                       routes are simplified before a TomTom split. A warning says\n"
     "                       when named waypoints had to go.\n"
     "  --route N            write part N alone (the first is 1) of each route made of\n"
     "                       several (a file's tracks, track segments or routes)\n"
     "  --parts              write each part to a file of its own, NAME_1.EXT ...;\n"
     "                       without either, the parts stay in one file, joined where\n"
     "                       the format holds one route\n"
     "  --output DIR|FILE|-  write the targets into DIR instead of beside their sources;\n"
     "                       with one source, into FILE, or to standard output (-)\n"
     "  --from KEY           the format of standard input (see --formats); without it\n"
     "                       only a reader that finds its format's marks takes it\n"
     "  --elevation DIR      give every point without a height the height of the\n"
     "                       elevation tiles in DIR (.hgt, .hgt.zip; GeoTIFF and VRT\n"
     "                       through GDAL), interpolated; a point outside them is counted\n"
     "  --elevation-replace  with --elevation, replace the heights the file gives too\n"
     "  --info               describe each file matching PATTERN instead of converting\n"
     "                       it: format, route name, parts, waypoints beside the route,\n"
     "                       length, ascent and descent, times, bounds\n"
     "  --json               with --info, one JSON object a line for each file\n"
     "  --devices            list the devices plugged in (a Garmin with\n"
     "                       Garmin/GarminDevice.xml, a TomTom with ttgo.bif, a Garmin\n"
     "                       over MTP), what each takes and in which folder\n"
     "  --to-device          convert into what the device prefers (FIT course, else\n"
     "                       GPX 1.1, else TCX; itn for a TomTom, at most 48 waypoints\n"
     "                       unless --max-waypoints says otherwise), in its folder\n"
     "  --device NAME        the device to write to, by name or root, when several are\n"
     "                       plugged in\n"
     "  --device-root DIR    look for a device in DIR too (repeatable), for one mounted\n"
     "                       where the mount table does not say\n"
     "  --formats  list the formats, their keys and what each can do\n"
     "  --version  print the version\n"
     "  --help     print this help\n"
     "\n"
     "Example: mirovan --max-waypoints 48 'rides/*.gpx' itn\n"
     "Example: mirovan --to-device 'rides/*.gpx'\n"
     "Example: mirovan --elevation ~/srtm 'hikes/*.itn' gpx\n\n"
     "Exit status: 0 every file converted, 1 some failed, 2 nothing could be done.\n",
     "Usage : mirovan [LANG_FRENCH|LANG_ENGLISH] [--force] [--quiet] [--max-waypoints N] [--tolerance METRES]\n"
     "                [--route N|--parts] [--output DOSSIER|FICHIER|-] [--from CLÉ]\n"
     "                [--elevation DOSSIER [--elevation-replace]] MOTIF EXT [OPTION]\n"
     "        mirovan [LANG_FRENCH|LANG_ENGLISH] --info [--json] [--elevation DOSSIER] MOTIF\n"
     "        mirovan [LANG_FRENCH|LANG_ENGLISH] --devices [--device-root DOSSIER]\n"
     "        mirovan [LANG_FRENCH|LANG_ENGLISH] --to-device [--device NOM] [--device-root DOSSIER]\n"
     "                [--max-waypoints N] [--tolerance METRES] MOTIF\n"
     "        mirovan [LANG_FRENCH|LANG_ENGLISH] [FICHIER]\n"
     "Convertit chaque fichier correspondant à MOTIF au format EXT, à côté de l'original,\n"
     "ou sur un appareil branché dans le format et le dossier qu'il prend, ou ouvre la\n"
     "fenêtre (avec FICHIER chargé).\n"
     "\n"
     "  MOTIF    un chemin dont la dernière partie peut contenir les jokers * et ? ;\n"
     "           mettez-le entre guillemets ; - lit l'entrée standard\n"
     "  EXT      une extension cible (itn, gpx, rte ...) ou la clé d'un format (pcx5,\n"
     "           ozi, navigon ...) ; voir --formats. rte seul désigne PCX5.\n"
     "  OPTION   l'option du format : le nombre d'étapes par fichier pour itn (0 : pas\n"
     "           de découpage, un nombre négatif : un seul fichier), sinon 0 ou 1 pour\n"
     "           la case à cocher de l'export (enlever les virgules, les accents ...)\n"
     "\n"
     "  --force              écrire une cible même si c'est l'un des fichiers à\n"
     "                       convertir ou si elle a déjà été écrite par cet appel\n"
     "  --quiet              ne rien dire de ce qu'un fichier écrit n'a pu contenir (noms\n"
     "                       qui ont perdu des lettres ou ont été coupés, points en trop)\n"
     "  --max-waypoints N    garder au plus N étapes par itinéraire (N d'au moins 2),\n"
     "                       la première, la dernière et les étapes nommées d'abord\n"
     "  --tolerance METRES   supprimer les étapes dont la forme de l'itinéraire peut se\n"
     "                       passer, à METRES près\n"
     "                       Avec les deux, au plus N et pas plus que la tolérance ne\n"
     "                       demande ; la simplification précède le découpage TomTom. Un\n"
     "                       avertissement signale les étapes nommées supprimées.\n"
     "  --route N            écrire la partie N seule (la première est 1) de chaque\n"
     "                       itinéraire qui en a plusieurs (traces, segments ou routes\n"
     "                       d'un fichier)\n"
     "  --parts              écrire chaque partie dans un fichier à elle, NOM_1.EXT ... ;\n"
     "                       sans l'une ni l'autre, les parties restent dans un fichier,\n"
     "                       réunies là où le format ne contient qu'un itinéraire\n"
     "  --output DOSSIER|FICHIER|-  écrire les cibles dans DOSSIER plutôt qu'à côté\n"
     "                       de leurs sources ; avec une seule source, dans FICHIER, ou\n"
     "                       sur la sortie standard (-)\n"
     "  --from CLÉ           le format de l'entrée standard (voir --formats) ; sans\n"
     "                       elle, seul un lecteur qui y trouve les marques de son format\n"
     "                       la prend\n"
     "  --elevation DOSSIER  donner à chaque point sans altitude celle des dalles\n"
     "                       d'altitude de DOSSIER (.hgt, .hgt.zip ; GeoTIFF et VRT par\n"
     "                       GDAL), interpolée ; un point hors des dalles est compté\n"
     "  --elevation-replace  avec --elevation, remplacer aussi les altitudes du fichier\n"
     "  --info               décrire chaque fichier correspondant à MOTIF au lieu de le\n"
     "                       convertir : format, nom, parties, points hors de\n"
     "                       l'itinéraire, longueur, dénivelés, heures, emprise\n"
     "  --json               avec --info, un objet JSON par ligne et par fichier\n"
     "  --devices            lister les appareils branchés (un Garmin avec\n"
     "                       Garmin/GarminDevice.xml, un TomTom avec ttgo.bif, un Garmin\n"
     "                       en MTP), ce que chacun prend et dans quel dossier\n"
     "  --to-device          convertir dans ce que l'appareil préfère (parcours FIT,\n"
     "                       sinon GPX 1.1, sinon TCX ; itn pour un TomTom, 48 étapes au\n"
     "                       plus sauf autre --max-waypoints), dans son dossier\n"
     "  --device NOM         l'appareil où écrire, par son nom ou sa racine, quand\n"
     "                       plusieurs sont branchés\n"
     "  --device-root DOSSIER  chercher aussi un appareil dans DOSSIER (répétable), pour\n"
     "                       un appareil monté là où la table des montages ne le dit pas\n"
     "  --formats  lister les formats, leurs clés et ce que chacun sait faire\n"
     "  --version  afficher la version\n"
     "  --help     afficher cette aide\n"
     "\n"
     "Exemple : mirovan --max-waypoints 48 'sorties/*.gpx' itn\n"
     "Exemple : mirovan --to-device 'sorties/*.gpx'\n"
     "Exemple : mirovan --elevation ~/srtm 'randos/*.itn' gpx\n\n"
     "Code de sortie : 0 tout est converti, 1 des fichiers ont échoué, 2 rien n'a pu être fait.\n"},
    {TextId::sameAsAbove, "(same as above)", "(comme ci-dessus)"},
    {TextId::patternMissing, "a pattern and an extension are needed (see mirovan --help)",
     "il faut un motif et une extension (voir mirovan --help)"},
    {TextId::undoPrefix, "Undo", "Annuler"},
    {TextId::redoPrefix, "Redo", "Rétablir"},
    {TextId::move, "Move", "Déplacer"},
    {TextId::rename, "Rename", "Renommer"},
    {TextId::simplify, "Simplify", "Simplifier"},
    {TextId::simplifyMenu, "Simplify…", "Simplifier…"},
    {TextId::routePicture, "Route picture", "Carte de l'itinéraire"},
    {TextId::unexportedQuestion, "The route has changes that were not exported. Export them before closing?",
     "L'itinéraire a des modifications qui n'ont pas été exportées. Les exporter avant de fermer ?"},
    {TextId::discard, "Discard", "Ne pas exporter"},
    {TextId::cancel, "Cancel", "Annuler"},
    {TextId::ok, "OK", nullptr},
    {TextId::othersIgnored, "Files ignored after the first: %d", "Fichiers ignorés après le premier : %d"},
    {TextId::exitKey, "E&xit", "&Quitter"},
    {TextId::openKey, "&Open", "&Ouvrir"},
    {TextId::exportKey, "&Export", "&Exporter"},
    {TextId::changeKey, "C&hange", "C&hanger"},
    {TextId::nameKey, "&Name :", "&Nom :"},
    {TextId::formatKey, "Export file &format :", "&Format d'exportation :"},
    {TextId::tomtom2014, "TomTom (2014 and later)", "TomTom (2014 et après)"},
    {TextId::windowMissing, "the window program %s is not installed; to convert without a window: mirovan PATTERN EXT (see mirovan --help)",
     "le programme de la fenêtre %s n'est pas installé ; pour convertir sans fenêtre : mirovan PATTERN EXT (voir mirovan --help)"},
    {TextId::windowNotStarted, "the window program %s cannot be started", "le programme de la fenêtre %s ne peut pas être lancé"},
    {TextId::noDisplay, "no display to show the window on (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are not set); to convert without a window: mirovan PATTERN EXT (see mirovan --help)",
     "aucun écran où montrer la fenêtre (DISPLAY, WAYLAND_DISPLAY et QT_QPA_PLATFORM ne sont pas définis) ; pour convertir sans fenêtre : mirovan PATTERN EXT (voir mirovan --help)"},
    {TextId::gsfCannotBeLoaded, "libgsf-1 cannot be loaded: %s", "la bibliothèque libgsf-1 ne peut pas être chargée : %s"},
    {TextId::routeLength, "Route: %s km", "Itinéraire : %s km"},
    {TextId::selectedLegLength, "Selected leg: %s km", "Tronçon sélectionné : %s km"},
    {TextId::simplifyTitle, "Simplify", "Simplifier"},
    {TextId::simplifyCountLabel, "Waypoint count:", "Nombre d'étapes :"},
    {TextId::simplifyToleranceLabel, "Tolerance (m):", "Tolérance (m) :"},
    {TextId::simplifyKeptCount, "Waypoints kept: %d", "Étapes conservées : %d"},
    {TextId::simplifyLargestError, "Largest error: %s m", "Écart maximal : %s m"},
    {TextId::simplifyNamedDropped, "Named waypoints exceed the count: some are dropped.", "Les étapes nommées dépassent ce nombre : certaines sont supprimées."},
    {TextId::mapCredit, "Made with Natural Earth", "Réalisé avec Natural Earth"},
    {TextId::mapMenu, "&Map…", "&Carte…"},
    {TextId::mapTitle, "Map", "Carte"},
    {TextId::tileAddressLabel, "Tile address:", "Adresse des tuiles :"},
    {TextId::tileAttributionLabel, "Attribution:", "Attribution :"},
    {TextId::tileMaxZoomLabel, "Maximum zoom:", "Zoom maximal :"},
    {TextId::tileSizeLabel, "Tile size:", "Taille des tuiles :"},
    {TextId::tileCacheSizeLabel, "Cache size (MB):", "Taille du cache (Mo) :"},
    {TextId::clearTileCache, "Clear tile cache", "Vider le cache des tuiles"},
    {TextId::showTiles, "Show online tiles", "Afficher les tuiles en ligne"},
    {TextId::tileAddressProblem, "The address needs {z}, {x} and {y} and starts with http:// or https://.",
     "L'adresse contient {z}, {x} et {y} et commence par http:// ou https://."},
    {TextId::tileAttributionNeeded, "Tiles can be shown once their attribution is given.",
     "Les tuiles peuvent être affichées une fois leur attribution indiquée."},
    {TextId::tilesRefused, "Tiles refused by the server: paused until the next start.",
     "Tuiles refusées par le serveur : en pause jusqu'au prochain lancement."},
    {TextId::tileCacheCleared, "The tile cache is empty.", "Le cache des tuiles est vide."},
    {TextId::tilesOffNote, "The base map is offline; online tiles are shown only from a server you set up here.",
     "Le fond de carte est hors ligne ; les tuiles en ligne ne viennent que d'un serveur indiqué ici."},
    {TextId::kmzFilter, "Google Earth KMZ (*.kmz)|*.kmz|", nullptr},
    {TextId::geojsonFilter, "GeoJSON (*.geojson, *.json)|*.geojson;*.json|", nullptr},
    {TextId::zipUnreadable, "zip archive: %s", "archive zip : %s"},
    {TextId::zipEntryRefused, "the zip entry %s is encrypted, damaged, larger than 2 GiB or inflates more than 200 times its size",
     "l'entrée zip %s est chiffrée, endommagée, dépasse 2 Gio ou se décompresse à plus de 200 fois sa taille"},
    {TextId::jsonError, "JSON: %s", "JSON : %s"},
    {TextId::noDeviceFound, "No device found", "Aucun appareil trouvé"},
    {TextId::mtpNote, "Garmin units that connect over MTP are found switched on and plugged in, through the desktop's MTP service (gvfs) or directly; a unit KDE's service holds, and Wahoo's, take the file through the file manager.",
     "Les Garmin qui se connectent en MTP sont trouvés allumés et branchés, par le service MTP du bureau (gvfs) ou directement ; un appareil que tient le service de KDE, et les Wahoo, prennent le fichier par le gestionnaire de fichiers."},
    {TextId::deviceTakes, "takes", "prend"},
    {TextId::deviceFolderIn, "in", "dans"},
    {TextId::devicePreferred, "preferred", "préféré"},
    {TextId::deviceTakesNothing, "takes nothing that can be sent to it", "ne prend rien qui puisse lui être envoyé"},
    {TextId::deviceUnusable, "nothing is written to it: %s", "rien n'y est écrit : %s"},
    {TextId::severalDevices, "several devices are plugged in; choose one with --device NAME:", "plusieurs appareils sont branchés ; choisissez-en un avec --device NOM :"},
    {TextId::noSuchDevice, "no device found is called %s", "aucun appareil trouvé ne s'appelle %s"},
    {TextId::deviceFormatMissing, "the device takes %s, which this build cannot write", "l'appareil prend %s, que cette version ne sait pas écrire"},
    {TextId::writtenToDevice, "Written to %s", "Écrit sur %s"},
    {TextId::ejectBeforeUnplugging, "Eject the device before unplugging it.", "Éjectez l'appareil avant de le débrancher."},
    {TextId::outputFileNeedsOneSource, "--output names one file: give one source, or a folder", "--output nomme un seul fichier : donnez une seule source, ou un dossier"},
    {TextId::inputNeedsFileOutput, "standard input is written to --output FILE or to standard output, not into a folder",
     "l'entrée standard s'écrit dans --output FICHIER ou sur la sortie standard, pas dans un dossier"},
    {TextId::noReaderRecognisesInput, "no reader recognises this text by the marks of its format: give --from KEY to read it as the format KEY (mirovan --formats lists the keys)",
     "aucun lecteur ne reconnaît ce texte aux marques de son format : donnez --from CLÉ pour le lire dans le format CLÉ (mirovan --formats donne les clés)"},
    {TextId::unknownFromKey, "--from: no format reads this key (see --formats)", "--from : aucun format ne lit cette clé (voir --formats)"},
    {TextId::optionNeedsValue, "%s takes a value", "%s attend une valeur"},
    {TextId::splitToStandardOutput, "a split into several files cannot go to standard output", "un découpage en plusieurs fichiers ne peut pas aller sur la sortie standard"},
    {TextId::standardInput, "standard input", "entrée standard"},
    {TextId::toDeviceNeedsPattern, "--to-device takes one PATTERN and no extension", "--to-device prend un MOTIF et pas d'extension"},
    {TextId::standardOutput, "standard output", "sortie standard"},
    {TextId::gpx11Filter, "GPS eXchange 1.1, track or route (*.gpx)|*.gpx|", "GPS eXchange 1.1, trace ou route (*.gpx)|*.gpx|"},
    {TextId::routeInsteadOfTrack, "Route instead of track", "Route au lieu d'une trace"},
    {TextId::gpxRouteTooLong, "The route has more than 250 points: Garmin handhelds and car units take at most 250 (write a track, or simplify the route).",
     "La route a plus de 250 points : les GPS Garmin de randonnée et de voiture n'en prennent que 250 (écrivez une trace, ou simplifiez l'itinéraire)."},
    {TextId::tcxFilter, "Garmin Training Center course (*.tcx)|*.tcx|", "Parcours Garmin Training Center (*.tcx)|*.tcx|"},
    {TextId::sendToDeviceMenu, "Send to device…", "Envoyer vers l'appareil…"},
    {TextId::sendToDeviceTitle, "Send to device", "Envoyer vers l'appareil"},
    {TextId::sendKey, "&Send", "&Envoyer"},
    {TextId::refreshKey, "&Refresh", "&Actualiser"},
    {TextId::devicesFoundLabel, "Devices plugged in, with what each takes:", "Appareils branchés, avec ce que chacun prend :"},
    {TextId::deviceListFollowsMounts, "The list is looked at again every two seconds while this window is open.",
     "La liste est relue toutes les deux secondes tant que cette fenêtre est ouverte."},
    {TextId::keepFittedRoute, "The route was fitted to the %d waypoints the device takes. Keep the simplified route in the list?",
     "L'itinéraire a été réduit aux %d étapes que prend l'appareil. Garder l'itinéraire simplifié dans la liste ?"},
    {TextId::keepKey, "&Keep", "&Garder"},
    {TextId::leaveListKey, "&Leave the list as it was", "&Laisser la liste telle quelle"},
    {TextId::moveWaypointOnMap, "Move waypoint", "Déplacer le point"},
    {TextId::insertWaypointOnMap, "Insert waypoint", "Ajouter un point"},
    {TextId::removeWaypointOnMap, "Remove waypoint", "Supprimer le point"},
    {TextId::zipCannotBeLoaded, "libzip cannot be loaded: %s", "la bibliothèque libzip ne peut pas être chargée : %s"},
    {TextId::geoJsonModuleCannotBeLoaded, "the GeoJSON reader cannot be loaded: %s", "le lecteur GeoJSON ne peut pas être chargé : %s"},
    {TextId::deviceFolderOutside, "the device's folder %s leads outside the device", "le dossier %s de l'appareil mène hors de l'appareil"},
    {TextId::outputStreamNeedsOneSource, "--output - writes one route to standard output: give one source", "--output - écrit un seul itinéraire sur la sortie standard : donnez une seule source"},
    {TextId::devicePathLeaves, "the folder %s leaves the device", "le dossier %s sort de l'appareil"},
    {TextId::overMtp, "over MTP", "en MTP"},
    {TextId::mtpDeviceHeld, "another program holds it (%s): the desktop's MTP service (KDE's kiod) or a file manager; close the device there and look again, or copy the file with the file manager",
     "un autre programme le tient (%s) : le service MTP du bureau (kiod de KDE) ou un gestionnaire de fichiers ; fermez-y l'appareil et cherchez à nouveau, ou copiez le fichier avec le gestionnaire de fichiers"},
    {TextId::mtpNoDescription, "no storage of it holds GARMIN/GarminDevice.xml", "aucun de ses stockages ne contient GARMIN/GarminDevice.xml"},
    {TextId::mtpFolderMissing, "the device has no folder %s (none is created on it)", "l'appareil n'a pas de dossier %s (aucun n'y est créé)"},
    {TextId::mtpStorageFull, "no room left on the device's storage %s", "plus de place sur le stockage %s de l'appareil"},
    {TextId::mtpDeviceGone, "the device is no longer plugged in", "l'appareil n'est plus branché"},
    {TextId::nameLostLetters, "%1 name lost letters: %3 holds Windows-1252 only", "%1 nom a perdu des lettres : %3 ne contient que du Windows-1252"},
    {TextId::namesLostLetters, "%1 names lost letters: %3 holds Windows-1252 only", "%1 noms ont perdu des lettres : %3 ne contient que du Windows-1252"},
    {TextId::nameCutToBytes, "%1 name cut to %2 bytes: %3 holds no more", "%1 nom coupé à %2 octets : %3 n'en contient pas plus"},
    {TextId::namesCutToBytes, "%1 names cut to %2 bytes: %3 holds no more", "%1 noms coupés à %2 octets : %3 n'en contient pas plus"},
    {TextId::nameCutToCharacters, "%1 name cut to %2 characters: %3 holds no more", "%1 nom coupé à %2 caractères : %3 n'en contient pas plus"},
    {TextId::namesCutToCharacters, "%1 names cut to %2 characters: %3 holds no more", "%1 noms coupés à %2 caractères : %3 n'en contient pas plus"},
    {TextId::waypointBeyondLimit, "%1 waypoint beyond %2: %3", "%1 point au-delà de %2 : %3"},
    {TextId::waypointsBeyondLimit, "%1 waypoints beyond %2: %3", "%1 points au-delà de %2 : %3"},
    {TextId::gpxRouteLimitReason, "Garmin handhelds and car units take at most %s points in a route (write a track, or simplify the route)",
     "les GPS Garmin de randonnée et de voiture ne prennent que %s points par route (écrivez une trace, ou simplifiez l'itinéraire)"},
    {TextId::heightLeftOut, "%1 height left out: %3 holds none", "%1 altitude laissée de côté : %3 n'en contient pas"},
    {TextId::heightsLeftOut, "%1 heights left out: %3 holds none", "%1 altitudes laissées de côté : %3 n'en contient pas"},
    {TextId::timeLeftOut, "%1 time left out: %3 holds none", "%1 horodatage laissé de côté : %3 n'en contient pas"},
    {TextId::timesLeftOut, "%1 times left out: %3 holds none", "%1 horodatages laissés de côté : %3 n'en contient pas"},
    {TextId::partJoined, "%1 part joined to the route before it: %3 holds one route", "%1 partie jointe à l'itinéraire qui la précède : %3 ne contient qu'un itinéraire"},
    {TextId::partsJoined, "%1 parts joined into one route: %3 holds one route", "%1 parties réunies en un seul itinéraire : %3 ne contient qu'un itinéraire"},
    {TextId::sideWaypointLeftOut, "%1 waypoint beside the route left out: %3 holds none", "%1 point hors de l'itinéraire laissé de côté : %3 n'en contient pas"},
    {TextId::sideWaypointsLeftOut, "%1 waypoints beside the route left out: %3 holds none", "%1 points hors de l'itinéraire laissés de côté : %3 n'en contient pas"},
    {TextId::elevationTileSkipped, "elevation tile skipped: %s", "dalle d'altitude ignorée : %s"},
    {TextId::tileNameNotATile, "its name is no tile's (such as N45E006.hgt)", "son nom n'est pas celui d'une dalle (comme N45E006.hgt)"},
    {TextId::tileWrongSize, "%s bytes: neither 1201 x 1201 nor 3601 x 3601 heights", "%s octets : ni 1201 x 1201 ni 3601 x 3601 altitudes"},
    {TextId::tileZipWithoutHgt, "the archive holds no .hgt file", "l'archive ne contient aucun fichier .hgt"},
    {TextId::tileZipDamaged, "the archive is damaged (%s)", "l'archive est endommagée (%s)"},
    {TextId::tileNotGeographic, "not in longitude and latitude on WGS 84 (EPSG:4326)", "pas en longitude et latitude WGS 84 (EPSG:4326)"},
    {TextId::tileDamaged, "GDAL cannot read it (%s)", "GDAL ne peut pas la lire (%s)"},
    {TextId::gdalCannotBeLoaded, "GDAL cannot be loaded (%s)", "GDAL ne peut pas être chargé (%s)"},
    {TextId::tileNotNorthUp, "no grid of heights with north up", "pas une grille d'altitudes orientée au nord"},
    {TextId::tileUnreadable, "cannot be read (%s)", "illisible (%s)"},
    {TextId::tileSameDegree, "an earlier tile covers the same degree", "une dalle précédente couvre le même degré"},
    {TextId::tileMosaicReachesOut, "the mosaic names a network or virtual file, which is not opened", "la mosaïque désigne un fichier réseau ou virtuel, qui n'est pas ouvert"},
    {TextId::elevationFolderNotListed, "the elevation tiles' folder cannot be listed (%s)", "le dossier des dalles d'altitude ne peut pas être lu (%s)"},
    {TextId::noElevationTiles, "no elevation tile in this folder", "aucune dalle d'altitude dans ce dossier"},
    {TextId::pointOutsideTiles, "%1 point outside the elevation tiles", "%1 point hors des dalles d'altitude"},
    {TextId::pointsOutsideTiles, "%1 points outside the elevation tiles", "%1 points hors des dalles d'altitude"},
    {TextId::infoFormat, "Format: %s", "Format : %s"},
    {TextId::infoRouteName, "Route: %s", "Itinéraire : %s"},
    {TextId::infoParts, "Parts: %s", "Parties : %s"},
    {TextId::infoPartLine, "%1. %2: %3 points", "%1. %2 : %3 points"},
    {TextId::infoUnnamed, "(no name)", "(sans nom)"},
    {TextId::infoSideWaypoints, "Waypoints beside the route: %s", "Points hors de l'itinéraire : %s"},
    {TextId::infoLength, "Length: %s km", "Longueur : %s km"},
    {TextId::infoAscent, "Ascent: %s m", "Dénivelé positif : %s m"},
    {TextId::infoDescent, "Descent: %s m", "Dénivelé négatif : %s m"},
    {TextId::infoHighest, "Highest: %s m", "Point le plus haut : %s m"},
    {TextId::infoLowest, "Lowest: %s m", "Point le plus bas : %s m"},
    {TextId::infoFirstTime, "First time: %s", "Première heure : %s"},
    {TextId::infoLastTime, "Last time: %s", "Dernière heure : %s"},
    {TextId::infoDuration, "Duration: %s", "Durée : %s"},
    {TextId::infoLatitudes, "Latitudes: %1 to %2", "Latitudes : de %1 à %2"},
    {TextId::infoLongitudes, "Longitudes: %1 to %2", "Longitudes : de %1 à %2"},
    {TextId::infoNeedsPattern, "--info takes one PATTERN", "--info prend un seul MOTIF"},
    {TextId::infoPoints, "Points: %s", "Points : %s"},
    {TextId::mapFilesLabel, "Map files (the first on top):", "Fichiers de carte (le premier au-dessus) :"},
    {TextId::addMapFile, "Add map file…", "Ajouter un fichier de carte…"},
    {TextId::addTileFolder, "Add tile folder…", "Ajouter un dossier de tuiles…"},
    {TextId::removeMapFile, "Remove", "Retirer"},
    {TextId::moveMapFileUp, "Up", "Monter"},
    {TextId::moveMapFileDown, "Down", "Descendre"},
    {TextId::mapFileFilter, "MBTiles archives (*.mbtiles)|*.mbtiles|All files (*)|*|", "Archives MBTiles (*.mbtiles)|*.mbtiles|Tous les fichiers (*)|*|"},
    {TextId::mapFileRefused, "Map file refused: %s", "Fichier de carte refusé : %s"},
    {TextId::mapFileUnreadable, "it cannot be read (%s)", "il ne peut pas être lu (%s)"},
    {TextId::mapFileNotArchive, "it is not an MBTiles archive (not an SQLite database)", "ce n'est pas une archive MBTiles (pas une base SQLite)"},
    {TextId::mapFileNotMbtiles, "it is an SQLite database without the MBTiles tables (metadata, tiles)",
     "c'est une base SQLite sans les tables MBTiles (metadata, tiles)"},
    {TextId::mapFileDamaged, "the archive is damaged (%s)", "l'archive est endommagée (%s)"},
    {TextId::mapFileVectorTiles, "it holds vector tiles (pbf), which are not drawn here: use a raster archive (PNG, JPEG or WebP)",
     "elle contient des tuiles vectorielles (pbf), qui ne sont pas dessinées ici : prenez une archive raster (PNG, JPEG ou WebP)"},
    {TextId::mapFileUnknownFormat, "its tile format is none of PNG, JPEG and WebP", "son format de tuiles n'est ni PNG, ni JPEG, ni WebP"},
    {TextId::mapFileBadMetadata, "its metadata give a zoom or bounds that are not numbers in their range",
     "ses métadonnées donnent un zoom ou des limites qui ne sont pas des nombres dans leur plage"},
    {TextId::mapFileNoTiles, "it holds no tile", "il ne contient aucune tuile"},
    {TextId::mapFileUndecodable, "its tiles cannot be decoded as PNG, JPEG or WebP pictures",
     "ses tuiles ne se décodent pas en images PNG, JPEG ou WebP"},
    {TextId::tileProviderLabel, "Tile server:", "Serveur de tuiles :"},
    {TextId::ownTileServer, "Own address", "Adresse personnelle"},
    {TextId::tileKeyLabel, "Your key:", "Votre clé :"},
    {TextId::tileTermsLink, "<a href=\"%s\">Terms of use</a> (an account with the provider gives the key)",
     "<a href=\"%s\">Conditions d'utilisation</a> (un compte chez le fournisseur donne la clé)"},
    {TextId::tileKeyNeeded, "Tiles can be shown once your key is given.", "Les tuiles peuvent être affichées une fois votre clé indiquée."},
    {TextId::tileKeyKept, "The key is kept in a file only you can read.", "La clé est gardée dans un fichier que vous seul pouvez lire."},
    {TextId::savePictureMenu, "Save picture…", "Enregistrer l'image…"},
    {TextId::pictureSizeTitle, "Save picture", "Enregistrer l'image"},
    {TextId::pictureSizeLabel, "Size:", "Taille :"},
    {TextId::pictureViewSize, "The view's size (%s)", "La taille de la vue (%s)"},
    {TextId::pictureDoubleSize, "Twice the view's size (%s)", "Deux fois la taille de la vue (%s)"},
    {TextId::pictureFilter, "PNG pictures (*.png)|*.png|", "Images PNG (*.png)|*.png|"},
    {TextId::pictureNotWritten, "The picture could not be written: %s", "L'image n'a pas pu être écrite : %s"},
    {TextId::sideWaypointTooFar, "%1 waypoint beside the route left out: %3 holds course points within %2 m of the route only", "%1 point hors de l'itinéraire laissé de côté : %3 ne contient de points de parcours qu'à moins de %2 m de l'itinéraire"},
    {TextId::sideWaypointsTooFar, "%1 waypoints beside the route left out: %3 holds course points within %2 m of the route only", "%1 points hors de l'itinéraire laissés de côté : %3 ne contient de points de parcours qu'à moins de %2 m de l'itinéraire"},
    {TextId::pointTypeLeftOut, "%1 course-point type left out: %3 holds none of it", "%1 type de point de parcours laissé de côté : %3 ne le contient pas"},
    {TextId::pointTypesLeftOut, "%1 course-point types left out: %3 holds none of them", "%1 types de point de parcours laissés de côté : %3 ne les contient pas"},
    {TextId::heightColumn, "Height (m)", "Altitude (m)"},
    {TextId::partColumn, "Part", "Partie"},
    {TextId::appendFileMenu, "Append a file…", "Ajouter un fichier à la suite…"},
    {TextId::appendFile, "Append a file", "Ajout d'un fichier"},
    {TextId::splitHere, "Split here", "Couper ici"},
    {TextId::heightRange, "Height must be a number of metres between %d and %d, or blank for none.",
     "L'altitude doit être un nombre de mètres compris entre %d et %d, ou vide pour aucune."},
    {TextId::elevationFolderMenu, "Elevation tiles folder…", "Dossier des dalles d'altitude…"},
    {TextId::elevationFolderTitle, "Elevation tiles folder", "Dossier des dalles d'altitude"},
    {TextId::fillHeights, "Fill heights", "Compléter les altitudes"},
    {TextId::heightsFilledCount, "Points given a height: %s", "Points ayant reçu une altitude : %s"},
    {TextId::heightsOutsideCount, "Points outside the elevation tiles: %s", "Points hors des dalles d'altitude : %s"},
};

// How many rows the table has for `id`.
constexpr int rowsFor(TextId id) {
    int count = 0;
    for (const TextEntry& entry : textTable) count += entry.id == id ? 1 : 0;
    return count;
}

// Every id of the list in texts.h has exactly one row, and every row an id of the list.
constexpr bool everyIdHasOneRow() {
    for (TextId id : allTextIds)
        if (rowsFor(id) != 1) return false;
    return std::size(textTable) == std::size(allTextIds);
}
static_assert(everyIdHasOneRow(), "an id of MIROVAN_TEXT_IDS has no row in textTable, or two");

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

const char* text(TextId id, Language language) {
    for (const TextEntry& entry : textTable)
        if (entry.id == id) return language == Language::French && entry.french ? entry.french : entry.english;
    return "";
}

const char* text(TextId id) { return text(id, activeLanguage); }

std::string textWith(TextId id, const std::string& argument) { return fillPlaceholder(text(id), argument); }

std::string textWith(TextId id, long long argument) { return fillPlaceholder(text(id), std::to_string(argument)); }

}  // namespace mirovan
