// Zip archives held in memory, through libzip: an archive's bytes are opened as a buffer (its
// central directory checked against the local headers), one entry is inflated into a string
// under a cap of our own, and new archives are built into a buffer that the caller hands to the
// safe writer. Nothing is ever extracted to disk, and libzip never writes a file itself.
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

// The most an entry may inflate to: libzip returns whatever the compressed stream gives, also
// far more than the entry declares, so the reader stops there itself.
inline constexpr uint64_t zipEntryByteLimit = uint64_t(64) << 20;
// The most entries an archive may list for its names to be looked at.
inline constexpr uint64_t zipEntryCountLimit = 65536;

// True when the bytes begin with a local file header ("PK\3\4").
bool hasZipSignature(std::string_view bytes);

// Picks the entry to read from the archive's names, in central-directory order: its index, or
// -1 for none.
using ZipEntryChoice = std::function<int64_t(const std::vector<std::string>& names)>;

// Opens the archive's bytes, lets `choose` pick an entry and inflates it into `contents`.
// 0 with the entry's bytes; 0 with `found` false when `choose` picked none; 1 when the archive
// is damaged, lists more than zipEntryCountLimit entries, or the entry is encrypted, declares or
// gives more than zipEntryByteLimit bytes or other than it declares (the failure reason
// then says which).
int32_t readZipEntry(std::string_view archive, const ZipEntryChoice& choose, std::string& contents, bool& found);

struct ZipMember {
    std::string_view name;  // UTF-8, "/" between folders
    std::string_view bytes;
    bool stored = false;    // kept as they are instead of deflated
};

// The bytes of an archive holding the members in the given order, names marked as UTF-8, each
// dated `modified`. False when libzip fails or memory runs out (`archive` is then empty).
bool buildZipArchive(std::span<const ZipMember> members, std::time_t modified, std::string& archive);

}  // namespace mirovan
