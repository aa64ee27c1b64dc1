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

// Writes the itinerary; the option is the itn split count or the export check box (0 or 1).
// 0; the system's error number (positive); writerFailed or another negative status, with the
// failure reason set where the writer knows why.
using FormatWriter = int32_t (*)(const std::string& path, const Itinerary& itinerary, int32_t option);
// A writer's plain failure: a value no system error number takes, so that EPERM (1) keeps its
// reason.
inline constexpr int32_t writerFailed = -1;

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

// A row names each of its parts (designated initializers); what it leaves out is absent.
struct FormatEntry {
    const char* extension = "";              // lower case, no dot
    TextId filterTextId = TextId::none;      // interface text "description|patterns|", or none
    // The parse of a file's bytes, which the file frame makes the row's reader (readWithRow);
    // null: not readable. A parse of a shared extension refuses a foreign file before adding
    // anything.
    ParseBytes parse = nullptr;
    AfterParse after = AfterParse::normalise;           // what the frame does after the parse
    RouteNaming naming = RouteNaming::afterFileTitle;  // whether the frame names the route
    ReadLine readLine = nullptr;  // a line format's one line: the frame reads the file in pieces
    // With `room` > 0, the parse the frame uses when it reads the file: that of bytes followed by
    // `room` zero bytes it may read (a parser that reads past the end in blocks), which the frame
    // reads the file with, so that the parse needs no padded copy of it.
    ParseBytes parseWithRoom = nullptr;
    size_t room = 0;
    FormatWriter writer = nullptr;  // null: not writable
    const char* key = "";           // command-line name of the row
    WriterOption option = WriterOption::none;
    TextId optionText = TextId::none;  // the check box's text
    bool usesTemplate = false;         // the writer fills a template the user may choose
    OutputPaths outputPaths = nullptr;  // the files the writer creates; null: the path alone
    uint8_t carries = carriesNothing;   // RouteCarries: what the writer keeps
};

// Every row, in table order (the order readers are tried and lists are shown).
std::span<const FormatEntry> formatTable();

// The row's reader: the file frame with the row's parse (its parseWithRoom when it has room),
// naming and `after` (readFileWith), or
// for a line format the file read in pieces of about `pieceSize` bytes (readLineFile). 0
// accepts the file (even without waypoints); any other value refuses it. The row must have a
// parse.
int32_t readWithRow(const FormatEntry& row, const std::string& path, Itinerary& itinerary,
                    size_t pieceSize = defaultPieceSize);

struct DispatchResult {
    int32_t result = 0;      // 0 for success
    TextId messageId = TextId::none;  // the message to show
    bool isWarning = false;  // 110 is a warning, the others errors
    std::string reason;      // why, where the reader or writer knows it (see file_frame.h); may be empty
    std::vector<Loss> losses = {};  // what a successful write gave up (loss_report.h)
};

// Clears the itinerary and tries every reader of the path's extension in table order.
DispatchResult loadFile(const std::string& path, Itinerary& itinerary);
// Whatever the name, for a text without one such as standard input: the readers whose format's
// marks its first bytes carry (hasContentMarks), in table order; the first that finds
// waypoints with coordinates (not all at 0, 0) wins. TextId::readFailed when none does.
DispatchResult loadFileByContent(const std::string& path, Itinerary& itinerary);
// Whether the first bytes of a text without a name carry the marks of some reader's format, so
// that loadFileByContent has a reader to try.
bool anyContentMarks(std::string_view head);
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

// The leading digits of a text as a number, 0 when there are none: the split count typed in
// the export panel, and the command line's writer option.
int32_t leadingWholeNumber(const std::string& text);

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
