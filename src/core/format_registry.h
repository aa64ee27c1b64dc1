// The format table's types, the dispatch that reads and writes through it, and the filters of
// the file dialogs. The table itself lives in src/formats/format_table.cpp, beside the units
// it names.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_frame.h"
#include "core/itinerary.h"
#include "core/loss_report.h"
#include "core/texts.h"

namespace mirovan {

// Reads a file into an empty itinerary. 0 accepts the file (even without waypoints); any other
// value refuses it. A reader of a shared extension refuses a foreign file before adding anything.
using FormatReader = int32_t (*)(const std::string& path, Itinerary& itinerary);
// Writes the itinerary; the option is the itn split count or the export check box (0 or 1).
// 0, or non-zero (mostly the system's error number) on failure.
using FormatWriter = int32_t (*)(const std::string& path, const Itinerary& itinerary, int32_t option);

// Every file the writer creates for `path`, a route of `waypointCount` waypoints and the
// writer's option, in the order it writes them. May throw std::bad_alloc.
using OutputPaths = std::vector<std::string> (*)(const std::string& path, int32_t waypointCount, int32_t option);

// What a writer's option means, and so what the export panel shows for the row.
enum class WriterOption {
    none,        // no option
    checkBox,    // 0 or 1: a check box whose text is the row's optionText
    splitCount,  // the TomTom split count: presets and a count
};

// What a writer keeps of a route besides its points' positions and names (flags). What a row's
// writer does not keep, the dispatch reports for it (exportFile): parts joined into one route,
// heights, times and waypoints beside the route left out.
enum RouteCarries : uint8_t {
    carriesNothing = 0,
    carriesHeights = 1,
    carriesTimes = 2,
    carriesParts = 4,
    carriesSideWaypoints = 8,
    carriesEverything = carriesHeights | carriesTimes | carriesParts | carriesSideWaypoints,
};

struct FormatEntry {
    const char* extension;  // lower case, no dot
    TextId filterTextId;    // interface text "description|patterns|", or none
    FormatReader reader;    // null: not readable
    ParseBytes parse;       // the reader's parse of a file's bytes (the reader is it in the file frame)
    FormatWriter writer;    // null: not writable
    const char* key;        // command-line name of the row
    WriterOption option = WriterOption::none;
    TextId optionText = TextId::none;  // the check box's text
    bool usesTemplate = false;         // the writer fills a template the user may choose
    OutputPaths outputPaths = nullptr;  // the files the writer creates; null: the path alone
    uint8_t carries = carriesNothing;   // RouteCarries: what the writer keeps
};

// Every row, in table order (the order readers are tried and lists are shown).
std::span<const FormatEntry> formatTable();

// Interface text ids of the dispatch messages (DispatchResult::messageId).
inline constexpr uint32_t messageReadFailed = uint32_t(TextId::readFailed);
inline constexpr uint32_t messageWriteFailed = uint32_t(TextId::writeFailed);
inline constexpr uint32_t messageNoItinerary = uint32_t(TextId::noItinerary);
inline constexpr uint32_t messageUnknownFormat = uint32_t(TextId::unknownFormat);

struct DispatchResult {
    int32_t result = 0;      // 0 for success
    uint32_t messageId = 0;  // the message to show, 0 for none
    bool isWarning = false;  // 110 is a warning, the others errors
    std::string reason;      // why, where the reader or writer knows it (see file_frame.h); may be empty
    std::vector<Loss> losses = {};  // what a successful write gave up (loss_report.h)
};

// Clears the itinerary and tries every reader of the path's extension in table order.
DispatchResult loadFile(const std::string& path, Itinerary& itinerary);
// Whatever the name, for a text without one such as standard input: the readers whose format's
// marks its first bytes carry (hasContentMarks), in table order; the first that finds
// waypoints with coordinates (not all at 0, 0) wins. messageReadFailed when none does.
DispatchResult loadFileByContent(const std::string& path, Itinerary& itinerary);
// Reads the file with the reader of `row` alone, whatever its name.
DispatchResult loadFileAs(const std::string& path, Itinerary& itinerary, size_t row);
// Calls the writer of `row`; the caller passes only rows that have a writer. A successful write
// comes back with the losses its writer reported, after those of what the row does not carry
// (reportWhatIsNotCarried).
DispatchResult exportFile(const std::string& path, const Itinerary& itinerary, size_t row, int32_t option);

// Reports (loss_report.h) what a writer that keeps only `carries` (RouteCarries) drops of the
// route: its parts joined (the count is the parts), the heights and times of its waypoints (and
// of the waypoints beside it, when those are kept), the waypoints beside it.
void reportWhatIsNotCarried(const Itinerary& itinerary, uint8_t carries);

// Every file the writer of `row` creates for `path` (see OutputPaths): the row's own list, or
// the path alone. May throw std::bad_alloc.
std::vector<std::string> outputPathsOf(size_t row, const std::string& path, int32_t waypointCount, int32_t option);

// The split count typed in the export panel: its leading digits, 0 when there are none.
int32_t splitCountFromText(const std::string& text);

// The row whose key is `key` (exactly); -1 when none. Rows are found by key, never by position.
int32_t rowForKey(std::string_view key);

// First row, in table order, with a writer whose extension or key equals `name` without
// regard to case; -1 when none.
int32_t writerRowFor(const std::string& name);

// True when some row with a reader has the extension `extension` (without its dot), without
// regard to case: the rows loadFile tries for such a path.
bool hasReaderFor(std::string_view extension);

// Filters of the file dialogs in the current language, in "text|pattern|...|" form.
std::string openFilter();
std::string exportFilter(size_t row);
// The row's filter text up to its first bar: its name in lists.
std::string formatDescription(size_t row);
// Each loss of a write with the writer of `row`, in the interface language, one text a loss.
std::vector<std::string> lossTexts(const std::vector<Loss>& losses, size_t row);

}  // namespace mirovan
