// The GeoJSON walk's module (geojson_walk.h), loaded when the first GeoJSON file is read
// rather than at every start: simdjson and the module then cost only the conversions of GeoJSON.
//
// The module is looked for in the program's own library search path: the build gives each
// program of the build tree the folder where the module is built, and the installed programs
// the folder it is installed in, relative to the program ($ORIGIN/../lib/mirovan/modules), so
// that an installed tree may be moved whole.
#pragma once

#include <string>

#include "formats/text/geojson_walk.h"

namespace mirovan {

// The module's walk, loaded and resolved on the first call and kept for the life of the
// process. Null when the module cannot be loaded or lacks its entry point; then `failure`, when
// given, receives the loader's reason (dlerror), and the next call tries again.
geojson::WalkFunction geoJsonWalk(std::string* failure = nullptr);

// For tests: the module is looked for under `fileName` instead of its own (nullptr returns to
// it), and the next geoJsonWalk call loads it afresh. Not to be used while another thread reads.
void useGeoJsonModuleForTesting(const char* fileName);

}  // namespace mirovan
