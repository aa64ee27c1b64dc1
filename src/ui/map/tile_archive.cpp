#include "ui/map/tile_archive.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "core/file_frame.h"

namespace mirovan::map {
namespace {

// SQLite's virtual machine calls the progress handler every this many instructions; a query
// that runs past its budget of calls is interrupted. A tile's look-up takes a few hundred
// instructions; the checks at opening may scan the tiles' index once.
constexpr int progressStep = 1000;
constexpr int64_t openingBudget = 200000;  // 2e8 instructions
constexpr int64_t tileBudget = 2000;       // 2e6 instructions

std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// A whole number, blanks around it allowed; nullopt for anything else.
std::optional<int> wholeNumber(std::string_view text) {
    const std::string value = trimmed(text);
    int number = 0;
    const char* end = value.data() + value.size();
    const auto [at, error] = std::from_chars(value.data(), end, number);
    if (value.empty() || error != std::errc() || at != end) return std::nullopt;
    return number;
}

std::optional<double> decimalNumber(std::string_view text) {
    const std::string value = trimmed(text);
    double number = 0;
    const char* begin = value.data();
    if (!value.empty() && value.front() == '+') ++begin;
    const char* end = value.data() + value.size();
    const auto [at, error] = std::from_chars(begin, end, number);
    if (begin == end || error != std::errc() || at != end || !std::isfinite(number)) return std::nullopt;
    return number;
}

// "left,bottom,right,top" in degrees: west, south, east, north.
bool readBounds(std::string_view text, MapFileInfo& info) {
    double values[4];
    for (int i = 0; i < 4; ++i) {
        const size_t comma = i < 3 ? text.find(',') : text.size();
        if (comma == std::string_view::npos) return false;
        const std::optional<double> value = decimalNumber(text.substr(0, comma));
        if (!value) return false;
        values[i] = *value;
        text.remove_prefix(std::min(text.size(), comma + 1));
    }
    const bool inRange = std::abs(values[0]) <= 180 && std::abs(values[2]) <= 180 && std::abs(values[1]) <= 90 &&
                         std::abs(values[3]) <= 90 && values[1] <= values[3];
    if (!inRange) return false;
    info.hasBounds = true;
    info.west = values[0], info.south = values[1], info.east = values[2], info.north = values[3];
    return true;
}

// The metadata's format, as this program names it; a problem for vector and unknown ones.
MapFileProblem readFormat(const std::string& text, MapFileInfo& info) {
    const std::string format = lowered(trimmed(text));
    if (format == "png" || format == "webp" || format == "jpg") info.format = format;
    else if (format == "jpeg") info.format = "jpg";
    else if (format == "pbf" || format == "mvt") return MapFileProblem::vectorTiles;
    else if (!format.empty()) return MapFileProblem::unknownFormat;
    return MapFileProblem::none;
}

MapFileProblem problemOfCode(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB: return MapFileProblem::notArchive;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH: return MapFileProblem::unreadable;
        default: return MapFileProblem::damaged;
    }
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { code_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool prepared() const { return code_ == SQLITE_OK && statement_; }
    int code() const { return code_; }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
    int code_ = SQLITE_OK;
};

std::string columnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(statement, column))) : std::string();
}

class MbtilesSource : public TileSource {
public:
    ~MbtilesSource() override { sqlite3_close_v2(db_); }

    // Takes `db` (closed here whatever the result).
    static OpenedMapFile open(sqlite3* db, const std::string& fallbackName) {
        auto source = std::unique_ptr<MbtilesSource>(new MbtilesSource(db));
        OpenedMapFile opened;
        opened.problem = source->check(fallbackName);
        if (opened.problem == MapFileProblem::none)
            opened.source = std::move(source);
        else
            opened.detail = source->lastError_;
        return opened;
    }

    std::optional<std::string> tile(int z, int x, int y) const override {
        if (z < 0 || z > largestArchiveZoom || x < 0 || y < 0 || x >= (1 << z) || y >= (1 << z)) return std::nullopt;
        return readOne(tileStatement_, tileBudget, [&](sqlite3_stmt* statement) {
            sqlite3_bind_int(statement, 1, z);
            sqlite3_bind_int(statement, 2, x);
            sqlite3_bind_int(statement, 3, flippedRow(z, y));
        });
    }

    std::optional<std::string> firstTile() const override {
        if (std::optional<std::string> bytes = readOne(firstStatement_, openingBudget, [&](sqlite3_stmt* statement) {
                sqlite3_bind_int(statement, 1, info_.minZoom);
            }))
            return bytes;
        return readOne(anyStatement_, openingBudget, [](sqlite3_stmt*) {});
    }

private:
    explicit MbtilesSource(sqlite3* db) : db_(db) {
        // The file is outside input: no triggers, no schema that calls functions with side
        // effects, nothing that changes the file, no statement that runs for ever.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, int(largestTileBytes));
        sqlite3_limit(db_, SQLITE_LIMIT_SQL_LENGTH, 4096);
        sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_progress_handler(db_, progressStep, &MbtilesSource::progress, this);
        sqlite3_busy_timeout(db_, 200);
    }

    static int progress(void* self) {
        auto* source = static_cast<MbtilesSource*>(self);
        return ++source->steps_ > source->budget_ ? 1 : 0;
    }

    // Runs one query with `budget`; the blob or text of the first row's first column.
    template <typename Bind>
    std::optional<std::string> readOne(const std::unique_ptr<Statement>& statement, int64_t budget, Bind&& bind) const {
        if (!statement || !statement->prepared()) return std::nullopt;
        sqlite3_stmt* s = statement->get();
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        bind(s);
        steps_ = 0;
        budget_ = budget;
        std::optional<std::string> bytes;
        try {
            if (sqlite3_step(s) == SQLITE_ROW) {
                const void* blob = sqlite3_column_blob(s, 0);
                const int size = sqlite3_column_bytes(s, 0);
                if (blob && size > 0) bytes.emplace(static_cast<const char*>(blob), size_t(size));
            }
        } catch (const std::bad_alloc&) {
            bytes.reset();
        }
        sqlite3_reset(s);
        return bytes;
    }

    MapFileProblem failed(int code) {
        lastError_ = sqlite3_errmsg(db_);
        return problemOfCode(code);
    }

    MapFileProblem check(const std::string& fallbackName) {
        steps_ = 0;
        budget_ = openingBudget;
        // The header is read first: a file that is no database says so here.
        int code = sqlite3_exec(db_, "PRAGMA schema_version", nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) return failed(code);
        bool hasMetadata = false, hasTiles = false;
        {
            Statement tables(db_, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')");
            if (!tables.prepared()) return failed(tables.code());
            while ((code = sqlite3_step(tables.get())) == SQLITE_ROW) {
                const std::string name = lowered(columnText(tables.get(), 0));
                hasMetadata = hasMetadata || name == "metadata";
                hasTiles = hasTiles || name == "tiles";
            }
            if (code != SQLITE_DONE) return failed(code);
        }
        if (!hasMetadata || !hasTiles) return MapFileProblem::notMbtiles;

        info_.name = fallbackName;
        bool hasMinZoom = false, hasMaxZoom = false;
        {
            Statement metadata(db_, "SELECT name, value FROM metadata");
            if (!metadata.prepared()) return metadata.code() == SQLITE_ERROR ? MapFileProblem::notMbtiles : failed(metadata.code());
            while ((code = sqlite3_step(metadata.get())) == SQLITE_ROW) {
                const std::string key = lowered(trimmed(columnText(metadata.get(), 0)));
                const std::string value = columnText(metadata.get(), 1);
                if (key == "name" && !trimmed(value).empty()) info_.name = trimmed(value);
                else if (key == "attribution") info_.attribution = trimmed(value);
                else if (key == "format") {
                    if (const MapFileProblem problem = readFormat(value, info_); problem != MapFileProblem::none) return problem;
                } else if (key == "bounds") {
                    if (!readBounds(value, info_)) return MapFileProblem::badMetadata;
                } else if (key == "minzoom" || key == "maxzoom") {
                    const std::optional<int> zoom = wholeNumber(value);
                    if (!zoom || *zoom < 0 || *zoom > largestArchiveZoom) return MapFileProblem::badMetadata;
                    (key == "minzoom" ? info_.minZoom : info_.maxZoom) = *zoom;
                    (key == "minzoom" ? hasMinZoom : hasMaxZoom) = true;
                }
            }
            if (code != SQLITE_DONE) return failed(code);
        }
        tileStatement_ = std::make_unique<Statement>(
            db_, "SELECT tile_data FROM tiles WHERE zoom_level = ?1 AND tile_column = ?2 AND tile_row = ?3");
        if (!tileStatement_->prepared()) return tileStatement_->code() == SQLITE_ERROR ? MapFileProblem::notMbtiles : failed(tileStatement_->code());
        firstStatement_ = std::make_unique<Statement>(db_, "SELECT tile_data FROM tiles WHERE zoom_level = ?1 LIMIT 1");
        anyStatement_ = std::make_unique<Statement>(db_, "SELECT tile_data FROM tiles LIMIT 1");
        // The zooms the metadata leaves out are those the tiles hold.
        if (!hasMinZoom || !hasMaxZoom) {
            Statement zooms(db_, "SELECT MIN(zoom_level), MAX(zoom_level) FROM tiles");
            if (!zooms.prepared()) return failed(zooms.code());
            steps_ = 0;
            code = sqlite3_step(zooms.get());
            if (code != SQLITE_ROW) return failed(code);
            if (sqlite3_column_type(zooms.get(), 0) == SQLITE_NULL) return MapFileProblem::noTiles;
            const sqlite3_int64 low = sqlite3_column_int64(zooms.get(), 0), high = sqlite3_column_int64(zooms.get(), 1);
            if (!hasMinZoom) info_.minZoom = int(std::clamp<sqlite3_int64>(low, 0, largestArchiveZoom));
            if (!hasMaxZoom) info_.maxZoom = int(std::clamp<sqlite3_int64>(high, 0, largestArchiveZoom));
        }
        if (info_.minZoom > info_.maxZoom) return MapFileProblem::badMetadata;
        steps_ = 0;
        budget_ = openingBudget;
        // A damaged page shows when the first tile is read.
        if (!firstTile()) {
            const int error = sqlite3_errcode(db_);
            if (error != SQLITE_OK && error != SQLITE_DONE && error != SQLITE_ROW) return failed(error);
            return MapFileProblem::noTiles;
        }
        return MapFileProblem::none;
    }

    sqlite3* db_;
    std::unique_ptr<Statement> tileStatement_, firstStatement_, anyStatement_;
    mutable int64_t steps_ = 0;
    mutable int64_t budget_ = openingBudget;
    std::string lastError_;
};

// `file:` URI of `path`: every byte but the unreserved ones percent-encoded, so that no "?"
// or "#" in a file's name becomes a URI parameter.
std::string fileUri(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    const std::string absolute = path.empty() || path.front() != '/' ? std::filesystem::absolute(path).string() : path;
    for (const unsigned char c : absolute) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) uri += char(c);
        else uri += {'%', hex[c >> 4], hex[c & 15]};
    }
    return uri + "?mode=ro";
}

std::string lastPart(const std::string& path) {
    std::string name = std::filesystem::path(path).lexically_normal().filename().string();
    if (name.empty()) name = std::filesystem::path(path).lexically_normal().parent_path().filename().string();
    return name;
}

// A folder of tiles Z/X/Y.EXT.
class FolderSource : public TileSource {
public:
    static OpenedMapFile open(const std::string& folder) {
        OpenedMapFile opened;
        auto source = std::unique_ptr<FolderSource>(new FolderSource(folder));
        std::error_code error;
        std::vector<int> zooms;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::optional<int> zoom = wholeNumber(entry.path().filename().string());
            if (zoom && *zoom >= 0 && *zoom <= largestArchiveZoom && entry.is_directory(error)) zooms.push_back(*zoom);
        }
        if (error) {
            opened.problem = MapFileProblem::unreadable;
            opened.detail = error.message();
            return opened;
        }
        std::sort(zooms.begin(), zooms.end());
        // The extension is that of the first tile found, lowest zoom first.
        for (const int zoom : zooms) {
            if (source->findFirst(zoom)) break;
        }
        if (source->first_.empty()) {
            opened.problem = MapFileProblem::noTiles;
            return opened;
        }
        source->info_.name = lastPart(folder);
        source->info_.minZoom = zooms.front();
        source->info_.maxZoom = zooms.back();
        opened.source = std::move(source);
        return opened;
    }

    std::optional<std::string> tile(int z, int x, int y) const override {
        if (z < 0 || z > largestArchiveZoom || x < 0 || y < 0 || x >= (1 << z) || y >= (1 << z)) return std::nullopt;
        return readTile(folder_ + "/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + "." + extension_);
    }
    std::optional<std::string> firstTile() const override { return readTile(first_); }

private:
    explicit FolderSource(std::string folder) : folder_(std::move(folder)) {}

    static std::optional<std::string> readTile(const std::string& path) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > largestTileBytes) return std::nullopt;
        std::string bytes;
        if (!readWholeFile(path, bytes)) return std::nullopt;
        return bytes;
    }

    bool findFirst(int zoom) {
        std::error_code error;
        const std::string zoomFolder = folder_ + "/" + std::to_string(zoom);
        for (const auto& column : std::filesystem::directory_iterator(zoomFolder, error)) {
            if (!wholeNumber(column.path().filename().string()) || !column.is_directory(error)) continue;
            for (const auto& file : std::filesystem::directory_iterator(column.path(), error)) {
                const std::filesystem::path name = file.path().filename();
                const std::string extension = lowered(name.extension().string());
                const bool raster = extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".webp";
                if (!raster || !wholeNumber(name.stem().string()) || !file.is_regular_file(error)) continue;
                extension_ = name.extension().string().substr(1);
                info_.format = extension == ".jpeg" ? "jpg" : extension.substr(1);
                first_ = file.path().string();
                return true;
            }
        }
        return false;
    }

    std::string folder_;
    std::string extension_;
    std::string first_;
};

}  // namespace

OpenedMapFile openMapFile(const std::string& path) {
    OpenedMapFile opened;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        opened.problem = MapFileProblem::unreadable;
        opened.detail = std::strerror(errno);
        return opened;
    }
    if (S_ISDIR(status.st_mode)) return FolderSource::open(path);
    if (!S_ISREG(status.st_mode)) {
        opened.problem = MapFileProblem::notArchive;
        return opened;
    }
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(fileUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        opened.problem = problemOfCode(code);
        opened.detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close_v2(db);
        return opened;
    }
    return MbtilesSource::open(db, std::filesystem::path(path).stem().string());
}

OpenedMapFile openMapArchiveBytes(std::string_view bytes, const std::string& name) {
    OpenedMapFile opened;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK || bytes.empty()) {
        sqlite3_close_v2(db);
        opened.problem = MapFileProblem::notArchive;
        return opened;
    }
    // SQLite takes a buffer of its own (freed with the database), read-only.
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
    if (!copy) {
        sqlite3_close_v2(db);
        opened.problem = MapFileProblem::unreadable;
        return opened;
    }
    std::memcpy(copy, bytes.data(), bytes.size());
    const int code = sqlite3_deserialize(db, "main", copy, sqlite3_int64(bytes.size()), sqlite3_int64(bytes.size()),
                                         SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
    if (code != SQLITE_OK) {
        sqlite3_close_v2(db);
        opened.problem = problemOfCode(code);
        return opened;
    }
    return MbtilesSource::open(db, name);
}

}  // namespace mirovan::map
