// Fuzz target for the file side: the first input byte picks a row of the format table; the
// rest is written to a file that the row's reader reads through the shared file frame, and
// what it read is written by the row's file writer (or, for a row without one, the writer its
// byte's quotient picks). The scratch folder lives on a memory file system when there is one,
// as creating and deleting files is most of the cost here. fuzz_parsers.cpp covers the parses.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/format_registry.h"
#include "core/itinerary.h"
#include "core/output_file.h"

namespace {

// The folder's name lives in a plain array, which is never destroyed: the exit handler that
// removes the folder may run after the static objects are gone.
char scratchName[] = "/dev/shm/mirovan-fuzz-XXXXXX";

void removeScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(scratchName, error);
}

std::string scratchFolder() {
    static const bool made = [] {
        if (!mkdtemp(scratchName)) {
            std::snprintf(scratchName, sizeof scratchName, "%s", "/tmp/mirovan-fuzz-XXXXXX");
            if (!mkdtemp(scratchName)) return false;
        }
        std::atexit(removeScratchFolder);  // every run, the replay in the tests included, cleans up
        return true;
    }();
    return made ? std::string(scratchName) : std::string("/tmp");
}

}  // namespace

// libgsf-1 leaks the directory entries it has read when it gives up on some damaged compound
// files (about a hundred bytes a file): the system library's fault, not a reader's. Its GLib
// allocations are the only ones here, and GLib's frames hide libgsf's from the fast unwinder.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgsf-1.so\nleak:libglib-2.0.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mirovan;
    if (size < 1) return 0;
    const auto table = formatTable();
    const FormatEntry& row = table[data[0] % table.size()];
    if (!row.parse) return 0;

    const std::string input = scratchFolder() + "/input." + row.extension;
    if (writeWholeFile(input, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)) != 0) return 0;
    Itinerary itinerary;
    readWithRow(row, input, itinerary);

    size_t writerRow = size_t(&row - table.data());
    if (!row.writer) {
        writerRow = (data[0] / table.size()) % table.size();
        while (!table[writerRow].writer) writerRow = (writerRow + 1) % table.size();
    }
    const std::string output = scratchFolder() + "/output." + table[writerRow].extension;
    table[writerRow].writer(output, itinerary, int32_t(size & 1));
    unlink(output.c_str());
    return 0;
}
