// Interface texts in English and French, UTF-8, shared by the batch converter and the window,
// each named by a TextId. The language is chosen once at start-up.
#pragma once

#include <cstdint>
#include <string>

namespace mirovan {

enum class Language { English, French };

// Every interface text by name, with its number (the ids are grouped by number: 101 to 199:
// the window's texts and the readers' and the batch's messages; 200 to 259: editing, the
// window's keys and launch, the route picture and the simplification; 260 to 299: the window's
// document and the new formats' filters and reasons; 300 to 339: devices and the command line's
// device, output and standard-input options; 340 to 369: the map; 370 to 419: online tiles and
// map editing; 420 to 439: the window's Send to device; 440 to 499: the loss report and the
// route's parts in the window; 600 to 649: elevation tiles and --info; 700 to 749: map files,
// tile providers and the saved picture). The one list makes both the enum and
// allTextIds, against which texts.cpp checks at build time that every id has its row.
#define MIROVAN_TEXT_IDS(X) \
    X(aboutMenu, 101) \
    X(longitude, 102) \
    X(latitude, 103) \
    X(comment, 104) \
    X(allFormatsFilter, 105) \
    X(tomtomFilter, 106) \
    X(gpxFilter, 107) \
    X(readFailed, 108) \
    X(writeFailed, 109) \
    X(noItinerary, 110) \
    X(pcx5Filter, 111) \
    X(exportButton, 112) \
    X(openButton, 113) \
    X(exitButton, 114) \
    X(autorouteFilter, 115) \
    X(csvFilter, 116) \
    X(kmlFilter, 117) \
    X(windowTitle, 118) \
    X(exportFormatLabel, 119) \
    X(removeCommas, 120) \
    X(split, 121) \
    X(removeAccents, 123) \
    X(noSplit, 124) \
    X(tomtom3, 125) \
    X(tomtom5, 126) \
    X(manualSplit, 127) \
    X(options, 128) \
    X(destinatorFilter, 130) \
    X(navigonFilter, 131) \
    X(homeAddress, 132) \
    X(donationAddress, 133) \
    X(rdnFilter, 134) \
    X(bcrFilter, 135) \
    X(autorouteGbFilter, 136) \
    X(mappointFilter, 137) \
    X(streetsTripsFilter, 138) \
    X(mapsourceFilter, 139) \
    X(allFilesFilter, 140) \
    X(up, 141) \
    X(down, 142) \
    X(insert, 143) \
    X(remove, 144) \
    X(modify, 145) \
    X(latitudeRange, 146) \
    X(longitudeRange, 147) \
    X(waypointCount, 148) \
    X(oziFilter, 149) \
    X(oziCeFilter, 150) \
    X(invert, 151) \
    X(magellanFilter, 152) \
    X(explorist, 153) \
    X(autorouteTemplateFilter, 155) \
    X(mappointTemplateFilter, 156) \
    X(streetsTripsTemplateFilter, 157) \
    X(change, 158) \
    X(nameLabel, 160) \
    X(fileLine, 161) \
    X(internalTemplate, 162) \
    X(unknownTemplate, 163) \
    X(unknownFormat, 164) \
    X(xmlErrorAt, 165) \
    X(xmlUnreadableEncoding, 166) \
    X(xmlNestedTooDeep, 167) \
    X(xmlEntityDeclaration, 168) \
    X(truncatedRecord, 170)  /* a reader's reason: "... at byte %s" */ \
    X(unknownDestinationKind, 171)  /* a reader's reason: "... at byte %s" */ \
    X(noMapSourceSignature, 172)  /* a reader's reason */ \
    X(notAJourneyFile, 175) \
    X(noJourneyStream, 176) \
    X(noJourneyPropertySet, 177) \
    X(emptyTemplatePropertySet, 178) \
    X(damagedCompoundFile, 179) \
    X(noWriterForExtension, 180) \
    X(targetNamesAFile, 181) \
    X(splitCountOption, 182) \
    X(checkBoxOption, 183) \
    X(noOption, 184) \
    X(folderNotListed, 185) \
    X(noFileMatches, 186) \
    X(targetIsASource, 187) \
    X(targetAlreadyWritten, 188) \
    X(namedWaypointsDropped, 189) \
    X(maxWaypointsValue, 190) \
    X(toleranceValue, 191) \
    X(unknownOption, 192) \
    X(simplifyFailed, 193) \
    X(usage, 194) \
    X(sameAsAbove, 195) \
    X(patternMissing, 196) \
    X(undoPrefix, 200) \
    X(redoPrefix, 201) \
    X(move, 202) \
    X(rename, 203) \
    X(simplify, 204) \
    X(simplifyMenu, 205) \
    X(routePicture, 206) \
    X(unexportedQuestion, 207) \
    X(discard, 208) \
    X(cancel, 209) \
    X(ok, 239)  /* the one OK and Cancel pair of every dialog */ \
    X(othersIgnored, 210) \
    X(exitKey, 211) \
    X(openKey, 212) \
    X(exportKey, 213) \
    X(changeKey, 214) \
    X(nameKey, 215) \
    X(formatKey, 216) \
    X(tomtom2014, 217) \
    X(windowMissing, 240) \
    X(windowNotStarted, 241) \
    X(noDisplay, 242) \
    X(gsfCannotBeLoaded, 250) \
    X(routeLength, 230) \
    X(selectedLegLength, 231) \
    X(simplifyTitle, 232) \
    X(simplifyCountLabel, 233) \
    X(simplifyToleranceLabel, 234) \
    X(simplifyKeptCount, 235) \
    X(simplifyLargestError, 236) \
    X(simplifyNamedDropped, 238) \
    X(mapCredit, 340) \
    X(mapMenu, 370) \
    X(mapTitle, 371) \
    X(tileAddressLabel, 372) \
    X(tileAttributionLabel, 373) \
    X(tileMaxZoomLabel, 374) \
    X(tileSizeLabel, 375) \
    X(tileCacheSizeLabel, 376) \
    X(clearTileCache, 377) \
    X(showTiles, 378) \
    X(tileAddressProblem, 379) \
    X(tileAttributionNeeded, 380) \
    X(tilesRefused, 381) \
    X(tileCacheCleared, 382) \
    X(tilesOffNote, 383) \
    X(kmzFilter, 290) \
    X(geojsonFilter, 291) \
    X(zipUnreadable, 292)  /* a reader's reason: libzip's "%s" */ \
    X(zipEntryRefused, 293)  /* a reader's reason: the entry's name "%s" */ \
    X(jsonError, 294)  /* a reader's reason: the JSON parser's "%s" */ \
    X(noDeviceFound, 300) \
    X(mtpNote, 301) \
    X(deviceTakes, 302) \
    X(deviceFolderIn, 303) \
    X(devicePreferred, 304) \
    X(deviceTakesNothing, 305) \
    X(deviceUnusable, 306) \
    X(severalDevices, 307) \
    X(noSuchDevice, 308) \
    X(deviceFormatMissing, 309) \
    X(writtenToDevice, 310) \
    X(ejectBeforeUnplugging, 311) \
    X(outputFileNeedsOneSource, 312) \
    X(inputNeedsFileOutput, 313) \
    X(noReaderRecognisesInput, 314) \
    X(unknownFromKey, 315) \
    X(optionNeedsValue, 316) \
    X(splitToStandardOutput, 317) \
    X(standardInput, 318) \
    X(toDeviceNeedsPattern, 319) \
    X(standardOutput, 320) \
    X(gpx11Filter, 280) \
    X(routeInsteadOfTrack, 281) \
    X(gpxRouteTooLong, 282)  /* a writer's warning */ \
    X(tcxFilter, 283) \
    X(sendToDeviceMenu, 420) \
    X(sendToDeviceTitle, 421) \
    X(sendKey, 422) \
    X(refreshKey, 423) \
    X(devicesFoundLabel, 424) \
    X(deviceListFollowsMounts, 425) \
    X(keepFittedRoute, 426)  /* "%d": the device's waypoint budget */ \
    X(keepKey, 427) \
    X(leaveListKey, 428) \
    X(fitFilter, 295) \
    X(fitBadFileCrc, 296)  /* a reader's reason: "... at byte %s" */ \
    X(fitBadHeaderCrc, 297)  /* a reader's reason: "... at byte %s" */ \
    X(fitUndefinedLocalMessage, 298)  /* a reader's reason: local type, then byte */ \
    X(fitNoHeader, 299)  /* a reader's reason: "... at byte %s" */ \
    X(moveWaypointOnMap, 400)  /* a dot dragged; also the command's name in the history */ \
    X(insertWaypointOnMap, 401)  /* a click on a leg */ \
    X(removeWaypointOnMap, 402)  /* the picture's context menu entry, and Delete there */ \
    X(zipCannotBeLoaded, 251)  /* a reader's reason: the loader's "%s" */ \
    X(geoJsonModuleCannotBeLoaded, 256)  /* a reader's reason: the loader's "%s" */ \
    X(deviceFolderOutside, 321)  /* "%s": the folder as the device spells it */ \
    X(outputStreamNeedsOneSource, 322) \
    X(devicePathLeaves, 323)  /* a GarminDevice.xml reason: "%s", the Path as written */ \
    X(overMtp, 324)  /* in a device's line, after its root */ \
    X(mtpDeviceHeld, 325)  /* "%s": libmtp's reason */ \
    X(mtpNoDescription, 326) \
    X(mtpFolderMissing, 327)  /* "%s": the folder of the description */ \
    X(mtpStorageFull, 328)  /* "%s": the storage's name */ \
    X(mtpDeviceGone, 329) \
    X(nameLostLetters, 440) \
    X(namesLostLetters, 441) \
    X(nameCutToBytes, 442) \
    X(namesCutToBytes, 443) \
    X(nameCutToCharacters, 444) \
    X(namesCutToCharacters, 445) \
    X(waypointBeyondLimit, 446) \
    X(waypointsBeyondLimit, 447) \
    X(gpxRouteLimitReason, 448)  /* "%s": the limit */ \
    X(heightLeftOut, 449) \
    X(heightsLeftOut, 450) \
    X(timeLeftOut, 451) \
    X(timesLeftOut, 452) \
    X(partJoined, 453) \
    X(partsJoined, 454) \
    X(sideWaypointLeftOut, 455) \
    X(sideWaypointsLeftOut, 456) \
    X(elevationTileSkipped, 600)  /* "%s": why, one of the tile reasons below */ \
    X(tileNameNotATile, 601) \
    X(tileWrongSize, 602)  /* "%s": the size in bytes */ \
    X(tileZipWithoutHgt, 603) \
    X(tileZipDamaged, 604)  /* "%s": libzip's reason */ \
    X(tileNotGeographic, 605) \
    X(tileDamaged, 606)  /* "%s": GDAL's reason */ \
    X(gdalCannotBeLoaded, 607)  /* "%s": the loader's reason */ \
    X(tileNotNorthUp, 608) \
    X(tileUnreadable, 609)  /* "%s": the system's reason */ \
    X(tileSameDegree, 610) \
    X(tileMosaicReachesOut, 611) \
    X(elevationFolderNotListed, 612)  /* "%s": the system's reason */ \
    X(noElevationTiles, 613) \
    X(pointOutsideTiles, 614) \
    X(pointsOutsideTiles, 615) \
    X(infoFormat, 616) \
    X(infoRouteName, 617) \
    X(infoParts, 618) \
    X(infoPartLine, 619)  /* %1 number, %2 name, %3 points */ \
    X(infoUnnamed, 620) \
    X(infoSideWaypoints, 621) \
    X(infoLength, 622) \
    X(infoAscent, 623) \
    X(infoDescent, 624) \
    X(infoHighest, 625) \
    X(infoLowest, 626) \
    X(infoFirstTime, 627) \
    X(infoLastTime, 628) \
    X(infoDuration, 629) \
    X(infoLatitudes, 630) \
    X(infoLongitudes, 631) \
    X(infoNeedsPattern, 632) \
    X(infoPoints, 633) \
    X(mapFilesLabel, 700) \
    X(addMapFile, 701) \
    X(addTileFolder, 702) \
    X(removeMapFile, 703) \
    X(moveMapFileUp, 704) \
    X(moveMapFileDown, 705) \
    X(mapFileFilter, 706) \
    X(mapFileRefused, 707)  /* "%s": the file's name, then ": " and the reason */ \
    X(mapFileUnreadable, 708)  /* "%s": the system's reason */ \
    X(mapFileNotArchive, 709) \
    X(mapFileNotMbtiles, 710) \
    X(mapFileDamaged, 711)  /* "%s": SQLite's words */ \
    X(mapFileVectorTiles, 712) \
    X(mapFileUnknownFormat, 713) \
    X(mapFileBadMetadata, 714) \
    X(mapFileNoTiles, 715) \
    X(mapFileUndecodable, 716) \
    X(tileProviderLabel, 717) \
    X(ownTileServer, 718) \
    X(tileKeyLabel, 719) \
    X(tileTermsLink, 720)  /* "%s": the terms' address */ \
    X(tileKeyNeeded, 721) \
    X(tileKeyKept, 722) \
    X(savePictureMenu, 723) \
    X(pictureSizeTitle, 724) \
    X(pictureSizeLabel, 725) \
    X(pictureViewSize, 726)  /* "%s": width x height */ \
    X(pictureDoubleSize, 727)  /* "%s": width x height */ \
    X(pictureFilter, 728) \
    X(pictureNotWritten, 729)  /* "%s": the system's reason */ \
    X(routeValue, 457) \
    X(noSuchPart, 458)  /* a batch message: "%s", the part's number */ \
    X(routeOrParts, 459) \
    X(sideWaypointTooFar, 470) \
    X(sideWaypointsTooFar, 471) \
    X(pointTypeLeftOut, 472) \
    X(pointTypesLeftOut, 473) \
    X(heightColumn, 460)  /* the list's column and the waypoint dialog's label */ \
    X(partColumn, 461) \
    X(appendFileMenu, 462) \
    X(appendFile, 463)  /* the command's name in the history */ \
    X(splitHere, 464)  /* the menu entry and the command's name */ \
    X(heightRange, 465)  /* "%d" twice: the lowest and highest height */ \
    X(elevationFolderMenu, 480) \
    X(elevationFolderTitle, 481)  /* the folder chooser's title */ \
    X(fillHeights, 482)  /* the menu entry and the command's name */ \
    X(heightsFilledCount, 483)  /* "%s": a number of points */ \
    X(heightsOutsideCount, 484)  /* "%s": a number of points */

enum class TextId : uint32_t {
    none = 0,
#define MIROVAN_TEXT_ENUMERATOR(name, number) name = number,
    MIROVAN_TEXT_IDS(MIROVAN_TEXT_ENUMERATOR)
#undef MIROVAN_TEXT_ENUMERATOR
};

// Every id but none, in the list's order.
inline constexpr TextId allTextIds[] = {
#define MIROVAN_TEXT_ID_ITEM(name, number) TextId::name,
    MIROVAN_TEXT_IDS(MIROVAN_TEXT_ID_ITEM)
#undef MIROVAN_TEXT_ID_ITEM
};


void setLanguage(Language language);
Language currentLanguage();

// The text of `id` in the current language; "" for none.
const char* text(TextId id);
const char* text(TextId id, Language language);
// The text with its one "%s" or "%d" filled in.
std::string textWith(TextId id, const std::string& argument);
std::string textWith(TextId id, long long argument);

// Program version shown in the title (TextId::windowTitle).
inline constexpr const char* programVersion = MIROVAN_VERSION;  // the project version, from CMake

}  // namespace mirovan
