// Interface texts in English and French, UTF-8, shared by the batch converter and the window,
// each named by a TextId. The language is chosen once at start-up.
#pragma once

#include <cstdint>
#include <string>

namespace mirovan {

enum class Language { English, French };

// Every interface text by name; the numbers are the table's ids. 101 to 199: the window's
// texts and the readers' and the batch's messages; 200 to 259: editing, the window's keys and
// launch, the route picture and the simplification; 260 to 299: the window's document and the
// new formats' filters and reasons; 300 to 339: devices and the command line's device, output
// and standard-input options; 340 to 369: the map; 370 to 419: online tiles and map editing;
// 420 to 439: the window's Send to device; 440 to 459: what a write gave up.
enum class TextId : uint32_t {
    none = 0,
    aboutMenu = 101,
    longitude = 102,
    latitude = 103,
    comment = 104,
    allFormatsFilter = 105,
    tomtomFilter = 106,
    gpxFilter = 107,
    readFailed = 108,
    writeFailed = 109,
    noItinerary = 110,
    pcx5Filter = 111,
    exportButton = 112,
    openButton = 113,
    exitButton = 114,
    autorouteFilter = 115,
    csvFilter = 116,
    kmlFilter = 117,
    windowTitle = 118,
    exportFormatLabel = 119,
    removeCommas = 120,
    split = 121,
    removeAccents = 123,
    noSplit = 124,
    tomtom3 = 125,
    tomtom5 = 126,
    manualSplit = 127,
    options = 128,
    destinatorFilter = 130,
    navigonFilter = 131,
    homeAddress = 132,
    donationAddress = 133,
    rdnFilter = 134,
    bcrFilter = 135,
    autorouteGbFilter = 136,
    mappointFilter = 137,
    streetsTripsFilter = 138,
    mapsourceFilter = 139,
    allFilesFilter = 140,
    up = 141,
    down = 142,
    insert = 143,
    remove = 144,
    modify = 145,
    latitudeRange = 146,
    longitudeRange = 147,
    waypointCount = 148,
    oziFilter = 149,
    oziCeFilter = 150,
    invert = 151,
    magellanFilter = 152,
    explorist = 153,
    autorouteTemplateFilter = 155,
    mappointTemplateFilter = 156,
    streetsTripsTemplateFilter = 157,
    change = 158,
    nameLabel = 160,
    fileLine = 161,
    internalTemplate = 162,
    unknownTemplate = 163,
    unknownFormat = 164,
    xmlErrorAt = 165,
    xmlUnreadableEncoding = 166,
    xmlNestedTooDeep = 167,
    xmlEntityDeclaration = 168,
    truncatedRecord = 170,         // a reader's reason: "... at byte %s"
    unknownDestinationKind = 171,  // a reader's reason: "... at byte %s"
    noMapSourceSignature = 172,    // a reader's reason
    notAJourneyFile = 175,
    noJourneyStream = 176,
    noJourneyPropertySet = 177,
    emptyTemplatePropertySet = 178,
    damagedCompoundFile = 179,
    noWriterForExtension = 180,
    targetNamesAFile = 181,
    splitCountOption = 182,
    checkBoxOption = 183,
    noOption = 184,
    folderNotListed = 185,
    noFileMatches = 186,
    targetIsASource = 187,
    targetAlreadyWritten = 188,
    namedWaypointsDropped = 189,
    maxWaypointsValue = 190,
    toleranceValue = 191,
    unknownOption = 192,
    simplifyFailed = 193,
    usage = 194,
    sameAsAbove = 195,
    patternMissing = 196,
    undoPrefix = 200,
    redoPrefix = 201,
    move = 202,
    rename = 203,
    simplify = 204,
    simplifyMenu = 205,
    routePicture = 206,
    unexportedQuestion = 207,
    discard = 208,
    cancel = 209,
    othersIgnored = 210,
    exitKey = 211,
    openKey = 212,
    exportKey = 213,
    changeKey = 214,
    nameKey = 215,
    formatKey = 216,
    tomtom2014 = 217,
    windowMissing = 240,
    windowNotStarted = 241,
    noDisplay = 242,
    gsfCannotBeLoaded = 250,
    zipCannotBeLoaded = 251,  // a reader's reason: the loader's "%s"
    geoJsonModuleCannotBeLoaded = 256,  // a reader's reason: the loader's "%s"
    routeLength = 230,
    selectedLegLength = 231,
    simplifyTitle = 232,
    simplifyCountLabel = 233,
    simplifyToleranceLabel = 234,
    simplifyKeptCount = 235,
    simplifyLargestError = 236,
    cancelButton = 237,
    simplifyNamedDropped = 238,
    mapCredit = 340,
    mapMenu = 370,
    mapTitle = 371,
    tileAddressLabel = 372,
    tileAttributionLabel = 373,
    tileMaxZoomLabel = 374,
    tileSizeLabel = 375,
    tileCacheSizeLabel = 376,
    clearTileCache = 377,
    showTiles = 378,
    tileAddressProblem = 379,
    tileAttributionNeeded = 380,
    tilesRefused = 381,
    tileCacheCleared = 382,
    tilesOffNote = 383,
    kmzFilter = 290,
    geojsonFilter = 291,
    zipUnreadable = 292,    // a reader's reason: libzip's "%s"
    zipEntryRefused = 293,  // a reader's reason: the entry's name "%s"
    jsonError = 294,        // a reader's reason: the JSON parser's "%s"
    noDeviceFound = 300,
    mtpNote = 301,
    deviceTakes = 302,
    deviceFolderIn = 303,
    devicePreferred = 304,
    deviceTakesNothing = 305,
    deviceUnusable = 306,
    severalDevices = 307,
    noSuchDevice = 308,
    deviceFormatMissing = 309,
    writtenToDevice = 310,
    ejectBeforeUnplugging = 311,
    outputFileNeedsOneSource = 312,
    inputNeedsFileOutput = 313,
    noReaderRecognisesInput = 314,
    unknownFromKey = 315,
    optionNeedsValue = 316,
    splitToStandardOutput = 317,
    standardInput = 318,
    toDeviceNeedsPattern = 319,
    standardOutput = 320,
    deviceFolderOutside = 321,       // "%s": the folder as the device spells it
    outputStreamNeedsOneSource = 322,
    devicePathLeaves = 323,          // a GarminDevice.xml reason: "%s", the Path as written
    gpx11Filter = 280,
    routeInsteadOfTrack = 281,
    gpxRouteTooLong = 282,  // a writer's warning
    tcxFilter = 283,
    sendToDeviceMenu = 420,
    sendToDeviceTitle = 421,
    sendKey = 422,
    refreshKey = 423,
    devicesFoundLabel = 424,
    deviceListFollowsMounts = 425,
    keepFittedRoute = 426,  // "%d": the device's waypoint budget
    keepKey = 427,
    leaveListKey = 428,
    // What a write gave up (loss_report.h): "%1" the count, "%2" the limit, "%3" the format or why.
    nameLostLetters = 440,
    namesLostLetters = 441,
    nameCutToBytes = 442,
    namesCutToBytes = 443,
    nameCutToCharacters = 444,
    namesCutToCharacters = 445,
    waypointBeyondLimit = 446,
    waypointsBeyondLimit = 447,
    gpxRouteLimitReason = 448,  // "%s": the limit
    fitFilter = 295,
    fitBadFileCrc = 296,             // a reader's reason: "... at byte %s"
    fitBadHeaderCrc = 297,           // a reader's reason: "... at byte %s"
    fitUndefinedLocalMessage = 298,  // a reader's reason: local type, then byte
    fitNoHeader = 299,               // a reader's reason: "... at byte %s"
    moveWaypointOnMap = 400,    // a dot dragged; also the command's name in the history
    insertWaypointOnMap = 401,  // a click on a leg
    removeWaypointOnMap = 402,  // the picture's context menu entry, and Delete there
};


void setLanguage(Language language);
Language currentLanguage();

// The text of `id` in the current language; "" for an id the table lacks.
const char* text(uint32_t id);
const char* text(uint32_t id, Language language);
// The text with its one "%s" or "%d" filled in.
std::string textWith(uint32_t id, const std::string& argument);
std::string textWith(uint32_t id, long long argument);
inline const char* text(TextId id) { return text(uint32_t(id)); }
inline const char* text(TextId id, Language language) { return text(uint32_t(id), language); }
inline std::string textWith(TextId id, const std::string& argument) { return textWith(uint32_t(id), argument); }
inline std::string textWith(TextId id, long long argument) { return textWith(uint32_t(id), argument); }

// Program version shown in the title (text 118).
inline constexpr const char* programVersion = MIROVAN_VERSION;  // the project version, from CMake

}  // namespace mirovan
