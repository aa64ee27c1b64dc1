// GeoTIFF tiles and VRT mosaics through GDAL, loaded on first use (core/library_loader.h): a
// conversion that never reads such a tile never loads GDAL and the dozens of libraries it
// needs. gdal.h gives the types and the signatures; every call goes through the table.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/texts.h"

namespace mirovan {

// One raster of heights in longitude and latitude on WGS 84 (EPSG:4326), north up, band 1
// read block by block as points ask for it, each block once.
class GdalRaster {
public:
    virtual ~GdalRaster() = default;
    // The bilinear height between the centres of the four pixels around the point; none outside
    // the raster or on a no-data value.
    virtual std::optional<double> heightAt(double longitude, double latitude) = 0;
};

// Opens the file as a height raster; null with the reason (and its detail) when GDAL cannot be
// loaded, the file is damaged, in another projection, or no north-up grid.
std::unique_ptr<GdalRaster> openGdalRaster(const std::string& path, TextId& reason, std::string& detail);

// For tests: GDAL is looked for under `soname` (nullptr: the one found at build time).
void useGdalSonameForTesting(const char* soname);

}  // namespace mirovan
