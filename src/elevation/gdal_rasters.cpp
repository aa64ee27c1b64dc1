#include "elevation/gdal_rasters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include "core/library_loader.h"

namespace mirovan {
namespace {

// The functions of GDAL that the rasters call.
struct GdalLibrary {
    decltype(&GDALAllRegister) allRegister;
    decltype(&GDALOpenEx) open;
    decltype(&GDALClose) close;
    decltype(&GDALGetRasterXSize) width;
    decltype(&GDALGetRasterYSize) height;
    decltype(&GDALGetRasterCount) bandCount;
    decltype(&GDALGetGeoTransform) geoTransform;
    decltype(&GDALGetSpatialRef) spatialReference;
    decltype(&GDALGetRasterBand) band;
    decltype(&GDALGetRasterNoDataValue) noData;
    decltype(&GDALGetBlockSize) blockSize;
    decltype(&GDALRasterIO) rasterIo;
    decltype(&OSRIsGeographic) isGeographic;
    decltype(&OSRGetAuthorityName) authorityName;
    decltype(&OSRGetAuthorityCode) authorityCode;
    decltype(&CPLGetLastErrorMsg) lastErrorMessage;
    decltype(&CPLErrorReset) errorReset;
    decltype(&CPLPushErrorHandler) pushErrorHandler;
    decltype(&CPLQuietErrorHandler) quietErrorHandler;
    decltype(&CPLSetConfigOption) setConfigOption;
};

bool resolveGdal(void* handle, GdalLibrary& table) {
    const bool all = resolveFunction(handle, "GDALAllRegister", table.allRegister) &&
                     resolveFunction(handle, "GDALOpenEx", table.open) && resolveFunction(handle, "GDALClose", table.close) &&
                     resolveFunction(handle, "GDALGetRasterXSize", table.width) &&
                     resolveFunction(handle, "GDALGetRasterYSize", table.height) &&
                     resolveFunction(handle, "GDALGetRasterCount", table.bandCount) &&
                     resolveFunction(handle, "GDALGetGeoTransform", table.geoTransform) &&
                     resolveFunction(handle, "GDALGetSpatialRef", table.spatialReference) &&
                     resolveFunction(handle, "GDALGetRasterBand", table.band) &&
                     resolveFunction(handle, "GDALGetRasterNoDataValue", table.noData) &&
                     resolveFunction(handle, "GDALGetBlockSize", table.blockSize) &&
                     resolveFunction(handle, "GDALRasterIO", table.rasterIo) &&
                     resolveFunction(handle, "OSRIsGeographic", table.isGeographic) &&
                     resolveFunction(handle, "OSRGetAuthorityName", table.authorityName) &&
                     resolveFunction(handle, "OSRGetAuthorityCode", table.authorityCode) &&
                     resolveFunction(handle, "CPLGetLastErrorMsg", table.lastErrorMessage) &&
                     resolveFunction(handle, "CPLErrorReset", table.errorReset) &&
                     resolveFunction(handle, "CPLPushErrorHandler", table.pushErrorHandler) &&
                     resolveFunction(handle, "CPLQuietErrorHandler", table.quietErrorHandler) &&
                     resolveFunction(handle, "CPLSetConfigOption", table.setConfigOption);
    if (!all) return false;
    // GDAL's messages become the reasons said here, not lines of its own on standard error; a
    // mosaic runs no code of its own, and a folder is not listed for side files at each open.
    table.pushErrorHandler(table.quietErrorHandler);
    table.setConfigOption("GDAL_VRT_ENABLE_PYTHON", "NO");
    table.setConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "EMPTY_DIR");
    table.allRegister();
    return true;
}

LibraryOnFirstUse<GdalLibrary>& gdal() {
    static LibraryOnFirstUse<GdalLibrary> library(MIROVAN_GDAL_SONAME, resolveGdal);
    return library;
}

// Blocks of band 1 kept as they were read; past this many values a raster lets all go at once.
constexpr size_t cachedValueLimit = size_t(16) << 20;  // 64 MB: a whole 1-arc-second tile
// The most values read at once (16 MB).
constexpr size_t largestBlockValues = size_t(1) << 22;

class BlockRaster final : public GdalRaster {
public:
    BlockRaster(const GdalLibrary& library, GDALDatasetH dataset) : gdal_(library), dataset_(dataset) {}
    ~BlockRaster() override { gdal_.close(dataset_); }
    BlockRaster(const BlockRaster&) = delete;
    BlockRaster& operator=(const BlockRaster&) = delete;

    // False with the reason when the dataset is no north-up grid of heights.
    bool prepare(TextId& reason) {
        width_ = gdal_.width(dataset_);
        height_ = gdal_.height(dataset_);
        band_ = gdal_.bandCount(dataset_) >= 1 ? gdal_.band(dataset_, 1) : nullptr;
        if (!band_ || width_ < 1 || height_ < 1 || gdal_.geoTransform(dataset_, transform_) != CE_None ||
            transform_[2] != 0 || transform_[4] != 0 || !(transform_[1] > 0) || !(transform_[5] < 0)) {
            reason = TextId::tileNotNorthUp;
            return false;
        }
        int hasNoData = 0;
        const double noData = gdal_.noData(band_, &hasNoData);
        if (hasNoData) noData_ = noData;
        gdal_.blockSize(band_, &blockWidth_, &blockHeight_);
        blockWidth_ = std::clamp(blockWidth_, 1, width_);
        blockHeight_ = std::clamp(blockHeight_, 1, height_);
        // A striped file gives blocks of one row the whole width: take a few hundred rows at once.
        if (blockHeight_ < 64 && size_t(blockWidth_) * 256 <= largestBlockValues) blockHeight_ = std::min(height_, 256);
        // A block the file declares larger than that is read in windows of our own.
        if (size_t(blockWidth_) * size_t(blockHeight_) > largestBlockValues) {
            blockWidth_ = std::min(width_, 512);
            blockHeight_ = std::min(height_, 512);
        }
        return true;
    }

    std::optional<double> heightAt(double longitude, double latitude) override {
        // The value of pixel i lies at its centre, transform[0] + (i + 0.5) * transform[1].
        const double x = (longitude - transform_[0]) / transform_[1] - 0.5;
        const double y = (latitude - transform_[3]) / transform_[5] - 0.5;
        if (!(x >= -0.5 && x <= width_ - 0.5 && y >= -0.5 && y <= height_ - 0.5)) return std::nullopt;
        // Within half a pixel of the edge, the edge's pixels.
        const double cx = std::clamp(x, 0.0, double(width_ - 1)), cy = std::clamp(y, 0.0, double(height_ - 1));
        const int column = std::min(int(cx), std::max(width_ - 2, 0));
        const int row = std::min(int(cy), std::max(height_ - 2, 0));
        const double fx = cx - column, fy = cy - row;
        const double weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
        const int columns[4] = {column, column + 1, column, column + 1};
        const int rows[4] = {row, row, row + 1, row + 1};
        double sum = 0;
        for (int k = 0; k < 4; ++k) {
            if (weights[k] == 0) continue;
            const std::optional<float> value = pixel(columns[k], rows[k]);
            if (!value) return std::nullopt;
            sum += weights[k] * double(*value);
        }
        return sum;
    }

private:
    std::optional<float> pixel(int column, int row) {
        if (column >= width_ || row >= height_) return std::nullopt;
        const int blockColumn = column / blockWidth_, blockRow = row / blockHeight_;
        const int64_t key = int64_t(blockRow) * (int64_t(width_) / blockWidth_ + 1) + blockColumn;
        if (key != lastKey_) {
            auto found = blocks_.find(key);
            if (found == blocks_.end()) found = readBlock(key, blockColumn, blockRow);
            lastKey_ = key;
            last_ = &found->second;
        }
        if (last_->empty()) return std::nullopt;  // a block GDAL could not read
        const int blockX = blockColumn * blockWidth_, blockY = blockRow * blockHeight_;
        const int w = std::min(blockWidth_, width_ - blockX);
        const float value = (*last_)[size_t(row - blockY) * size_t(w) + size_t(column - blockX)];
        if (std::isnan(value) || (noData_ && double(value) == *noData_)) return std::nullopt;
        return value;
    }

    std::unordered_map<int64_t, std::vector<float>>::iterator readBlock(int64_t key, int blockColumn, int blockRow) {
        const int x = blockColumn * blockWidth_, y = blockRow * blockHeight_;
        const int w = std::min(blockWidth_, width_ - x), h = std::min(blockHeight_, height_ - y);
        if (cachedValues_ + size_t(w) * size_t(h) > cachedValueLimit) {
            blocks_.clear();
            cachedValues_ = 0;
        }
        std::vector<float> values;
        try {
            values.resize(size_t(w) * size_t(h));
        } catch (const std::bad_alloc&) {
            values.clear();  // read as a block GDAL could not give: no heights there
        }
        if (!values.empty() && gdal_.rasterIo(band_, GF_Read, x, y, w, h, values.data(), w, h, GDT_Float32, 0, 0) != CE_None)
            values.clear();
        cachedValues_ += values.size();
        return blocks_.emplace(key, std::move(values)).first;
    }

    const GdalLibrary& gdal_;
    GDALDatasetH dataset_;
    GDALRasterBandH band_ = nullptr;
    int width_ = 0, height_ = 0, blockWidth_ = 1, blockHeight_ = 1;
    double transform_[6] = {};
    std::optional<double> noData_;
    std::unordered_map<int64_t, std::vector<float>> blocks_;
    size_t cachedValues_ = 0;
    int64_t lastKey_ = -1;
    const std::vector<float>* last_ = nullptr;
};

bool isWgs84Geographic(const GdalLibrary& library, OGRSpatialReferenceH reference) {
    if (!reference || !library.isGeographic(reference)) return false;
    const char* name = library.authorityName(reference, nullptr);
    const char* code = library.authorityCode(reference, nullptr);
    return name && code && std::strcmp(name, "EPSG") == 0 && std::strcmp(code, "4326") == 0;
}

}  // namespace

std::unique_ptr<GdalRaster> openGdalRaster(const std::string& path, TextId& reason, std::string& detail) {
    std::string failure;
    const GdalLibrary* library = gdal().get(&failure);
    if (!library) {
        reason = TextId::gdalCannotBeLoaded;
        detail = failure;
        return nullptr;
    }
    static const char* const drivers[] = {"GTiff", "VRT", nullptr};
    library->errorReset();
    GDALDatasetH dataset = library->open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    if (!dataset) {
        reason = TextId::tileDamaged;
        detail = library->lastErrorMessage();
        return nullptr;
    }
    auto raster = std::make_unique<BlockRaster>(*library, dataset);
    if (!isWgs84Geographic(*library, library->spatialReference(dataset))) {
        reason = TextId::tileNotGeographic;
        return nullptr;
    }
    if (!raster->prepare(reason)) return nullptr;
    return raster;
}

void useGdalSonameForTesting(const char* soname) { gdal().useSoname(soname); }

}  // namespace mirovan
