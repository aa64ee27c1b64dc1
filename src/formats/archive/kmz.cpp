#include "formats/archive/kmz.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "core/clock.h"
#include "core/file_frame.h"
#include "core/file_names.h"
#include "core/format_registry.h"
#include "core/output_file.h"
#include "formats/archive/zip_archive.h"
#include "formats/xml/kml.h"

namespace mirovan {
namespace {

bool endsWithKml(std::string_view name) {
    return name.size() > 4 && equalsIgnoringCase(name.substr(name.size() - 4), ".kml");
}

}  // namespace

int64_t kmlEntryOf(const std::vector<std::string>& names) {
    int64_t firstRoot = -1, firstNested = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (!endsWithKml(name)) continue;
        const bool atRoot = name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
        if (atRoot && equalsIgnoringCase(name, "doc.kml")) return int64_t(i);
        if (atRoot && firstRoot < 0) firstRoot = int64_t(i);
        if (!atRoot && firstNested < 0) firstNested = int64_t(i);
    }
    return firstRoot >= 0 ? firstRoot : firstNested;
}

int32_t parseKmz(std::string_view bytes, Itinerary& itinerary) {
    if (!hasZipSignature(bytes)) return 1;
    bool found = false;
    return readZipEntry(
        bytes, kmlEntryOf, [&](const ZipEntryPieces& pieces) { return parseKmlPieces(pieces, itinerary); }, found);
}

std::string kmzBytes(const Itinerary& itinerary, int32_t option) {
    try {
        const std::string document = kmlText(itinerary, option);
        const ZipMember members[] = {{"doc.kml", document, false}};
        std::string archive;
        buildZipArchive(members, currentTime(), archive);
        return archive;
    } catch (const std::bad_alloc&) {
        setFailureReason(std::strerror(ENOMEM));
        return {};
    }
}

int32_t writeKmz(const std::string& path, const Itinerary& itinerary, int32_t option) {
    const std::string archive = kmzBytes(itinerary, option);
    // Why is said already: libzip could not be loaded (zipCannotBeLoaded), or memory ran out.
    if (archive.empty()) return writerFailed;
    return writeWholeFile(path, archive);
}

}  // namespace mirovan
