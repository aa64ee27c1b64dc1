// Zip archives held in memory, through libzip (loaded on first use, see zip_library.h): an
// archive's bytes are opened as a buffer (its central directory checked against the local
// headers), one entry is inflated piece by piece into its reader under guards of our own, and
// new archives are built into a buffer that the caller hands to the safe writer. Nothing is
// ever extracted to disk, and libzip never writes a file itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirovan {

// The guards against an entry that inflates without end (a zip bomb), which hold whatever the
// reader keeps of the bytes: an entry may declare at most zipEntryByteLimit bytes, and beyond
// zipRatioFreeBytes at most zipInflationRatioLimit times its compressed size; it is inflated no
// further than it declares. Mirovan's KML of a million points is about 220 MB and inflates 22
// times, GPSBabel's of 100,000 waypoints 35 times; deflate's utmost, which bombs reach, is 1032.
inline constexpr uint64_t zipEntryByteLimit = uint64_t(2) << 30;
inline constexpr uint64_t zipInflationRatioLimit = 200;
inline constexpr uint64_t zipRatioFreeBytes = uint64_t(16) << 20;
// The most entries an archive may list for its names to be looked at.
inline constexpr uint64_t zipEntryCountLimit = 65536;

// True when the bytes begin with a local file header ("PK\3\4").
bool hasZipSignature(std::string_view bytes);

// Picks the entry to read from the archive's names, in central-directory order: its index, or
// -1 for none.
using ZipEntryChoice = std::function<int64_t(const std::vector<std::string>& names)>;

// The chosen entry's bytes as they inflate: the pieces source calls `feed` with each piece in
// order (nothing of a piece is kept once feed returns), and no more once feed returns false;
// it returns 0 when the entry inflated whole and sound, 1 when it proves damaged or larger than
// it declares (the failure reason then says which), also after feed stopped.
using ZipPieceFeed = std::function<bool(std::string_view piece)>;
using ZipEntryPieces = std::function<int32_t(const ZipPieceFeed& feed)>;

// Opens the archive's bytes, lets `choose` pick an entry and hands its pieces to `consume`,
// whose status it returns. 0 with `found` false when `choose` picked none; 1 when the archive
// is damaged, lists more than zipEntryCountLimit entries, or the entry is encrypted or declares
// more than the guards allow (the failure reason then says which). Bytes after the
// archive's end record are ignored, as the field's readers do.
int32_t readZipEntry(std::string_view archive, const ZipEntryChoice& choose,
                     const std::function<int32_t(const ZipEntryPieces& pieces)>& consume, bool& found);

struct ZipMember {
    std::string_view name;  // UTF-8, "/" between folders
    std::string_view bytes;
    bool stored = false;    // kept as they are instead of deflated
};

// The bytes of an archive holding the members in the given order, names marked as UTF-8, each dated
// `modified`, deflated at zlib's level 6 (9 takes three times as long for 5 % fewer bytes). False
// when libzip fails or memory runs out (`archive` is then empty).
bool buildZipArchive(std::span<const ZipMember> members, std::time_t modified, std::string& archive);

}  // namespace mirovan
