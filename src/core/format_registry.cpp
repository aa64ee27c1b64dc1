#include "core/format_registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "core/file_frame.h"
#include "core/file_names.h"
#include "core/numbers.h"
#include "core/texts.h"
#include "formats/content_marks.h"

namespace mirovan {
namespace {

// The first `span` bytes of the file: false with the system's error number when it cannot be
// read.
bool readFileHead(const std::string& path, size_t span, std::string& head, int& error) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno;
        return false;
    }
    head.assign(span, '\0');
    size_t filled = 0;
    while (filled < head.size()) {
        const ssize_t got = ::read(descriptor, head.data() + filled, head.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            ::close(descriptor);
            return false;
        }
        if (got == 0) break;
        filled += size_t(got);
    }
    ::close(descriptor);
    head.resize(filled);
    return true;
}

std::string filterTextOf(const FormatEntry& row) { return row.filterTextId != TextId::none ? text(row.filterTextId) : ""; }

}  // namespace

namespace {

// Whether any waypoint lies off (0, 0): the line readers take any text, and a text that is not
// theirs gives waypoints whose coordinates they could not read.
bool hasCoordinates(const Itinerary& itinerary) {
    for (int32_t i = 0; i < itinerary.count(); ++i)
        if (itinerary.longitudeAt(i) != 0.0f || itinerary.latitudeAt(i) != 0.0f) return true;
    return false;
}

// Tries the readers of the rows that `tried` accepts, in table order. With `byContent`, a reader
// that accepts the file but finds no waypoint, or none with coordinates, does not end the
// search: the file is not its.
template <typename Tried>
DispatchResult loadWithReaders(const std::string& path, Itinerary& itinerary, Tried tried, bool byContent) {
    itinerary.clear();
    bool readerExists = false;
    takeFailureReason();  // a reason left by an earlier read belongs to another file
    try {
        for (const FormatEntry& row : formatTable()) {
            if (!row.parse || !tried(row)) continue;
            readerExists = true;
            // Each reader of a shared extension speaks for itself: the reason is the last one's.
            takeFailureReason();
            if (readWithRow(row, path, itinerary) != 0) continue;
            if (!itinerary.isEmpty() && (!byContent || hasCoordinates(itinerary))) return {0, TextId::none, false, {}};
            if (!byContent) return {1, TextId::noItinerary, true, takeFailureReason()};
            itinerary.clear();
        }
    } catch (const std::bad_alloc&) {
        // A reader that ran out of memory refused the file.
    }
    return {1, readerExists ? TextId::readFailed : TextId::unknownFormat, false,
            byContent ? std::string() : takeFailureReason()};
}

}  // namespace

DispatchResult loadFile(const std::string& path, Itinerary& itinerary) {
    const std::string extension = extensionOf(path);
    return loadWithReaders(path, itinerary, [&](const FormatEntry& row) { return equalsIgnoringCase(row.extension, extension); }, false);
}

DispatchResult loadFileByContent(const std::string& path, Itinerary& itinerary) {
    std::string head;
    int error = 0;
    if (!readFileHead(path, contentMarksSpan, head, error)) {
        itinerary.clear();
        return {1, TextId::readFailed, false, std::strerror(error)};
    }
    return loadWithReaders(path, itinerary, [&](const FormatEntry& row) { return hasContentMarks(row.key, head); }, true);
}

bool anyContentMarks(std::string_view head) {
    const std::span<const FormatEntry> table = formatTable();
    return std::any_of(table.begin(), table.end(),
                       [&](const FormatEntry& row) { return row.parse && hasContentMarks(row.key, head); });
}

DispatchResult loadFileAs(const std::string& path, Itinerary& itinerary, size_t row) {
    const FormatEntry* chosen = &formatTable()[row];
    return loadWithReaders(path, itinerary, [&](const FormatEntry& entry) { return &entry == chosen; }, false);
}

DispatchResult exportFile(const std::string& path, const Itinerary& itinerary, size_t row, int32_t option) {
    std::span<const FormatEntry> table = formatTable();
    if (row >= table.size() || !table[row].writer) return {1, TextId::writeFailed, false, {}};
    int32_t result = writerFailed;
    takeFailureReason();
    clearLossReport();
    try {
        reportWhatIsNotCarried(itinerary, table[row].carries);
        result = table[row].writer(path, itinerary, option);
    } catch (const std::bad_alloc&) {
        result = writerFailed;
    }
    if (result == 0) {
        DispatchResult written;
        written.losses = takeLossReport();
        return written;
    }
    clearLossReport();
    // A writer whose template is unusable says why through the same reason as a reader; else a
    // positive result is the system's error number.
    std::string reason = takeFailureReason();
    if (reason.empty() && result > 0) reason = std::strerror(result);
    return {result, TextId::writeFailed, false, std::move(reason)};
}

void reportWhatIsNotCarried(const Itinerary& itinerary, uint8_t carries) {
    if (!(carries & carriesParts) && itinerary.partCount() > 1)
        reportLoss(LossKind::partsJoined, uint64_t(itinerary.partCount()));
    const bool besideKept = (carries & carriesSideWaypoints) != 0;
    if (!besideKept && itinerary.sideWaypointCount() > 0)
        reportLoss(LossKind::sideWaypointsLeftOut, uint64_t(itinerary.sideWaypointCount()));
    uint64_t heights = 0, times = 0;
    if (!(carries & carriesHeights)) heights = uint64_t(itinerary.heightCount());
    if (!(carries & carriesTimes)) times = uint64_t(itinerary.timeCount());
    if (besideKept) {
        for (const Waypoint& w : itinerary.sideWaypoints()) {
            heights += !(carries & carriesHeights) && w.height ? 1 : 0;
            times += !(carries & carriesTimes) && w.time ? 1 : 0;
        }
    }
    if (heights > 0) reportLoss(LossKind::heightsLeftOut, heights);
    if (times > 0) reportLoss(LossKind::timesLeftOut, times);
}

int32_t leadingWholeNumber(const std::string& text) {
    // Leading digits only: no blank or sign is taken, as the export panel holds digits only.
    if (text.empty() || text[0] < '0' || text[0] > '9') return 0;
    return readInt(text);
}

std::vector<std::string> outputPathsOf(size_t row, const std::string& path, int32_t waypointCount, int32_t option) {
    const OutputPaths paths = formatTable()[row].outputPaths;
    if (!paths) return {path};
    return paths(path, waypointCount, option);
}

int32_t rowForKey(std::string_view key) {
    std::span<const FormatEntry> table = formatTable();
    for (size_t row = 0; row < table.size(); ++row)
        if (key == table[row].key) return int32_t(row);
    return -1;
}

int32_t writerRowFor(const std::string& name) {
    std::span<const FormatEntry> table = formatTable();
    for (const bool byKey : {false, true})
        for (size_t row = 0; row < table.size(); ++row)
            if (table[row].writer && equalsIgnoringCase(byKey ? table[row].key : table[row].extension, name))
                return int32_t(row);
    return -1;
}

bool hasReaderFor(std::string_view extension) {
    for (const FormatEntry& row : formatTable())
        if (row.parse && equalsIgnoringCase(row.extension, extension)) return true;
    return false;
}

std::string openFilter() {
    std::string patterns;
    for (const FormatEntry& row : formatTable()) {
        if (!row.parse) continue;
        std::string filter = filterTextOf(row);
        size_t bar = filter.find('|');
        std::string pattern = bar == std::string::npos ? std::string() : filter.substr(bar + 1);
        if (patterns.find(pattern) == std::string::npos) patterns += pattern;
    }
    for (char& c : patterns)
        if (c == '|') c = ';';
    size_t last = patterns.rfind(';');
    if (last != std::string::npos) patterns.resize(last);

    std::string filter = textWith(TextId::allFormatsFilter, patterns);
    for (const FormatEntry& row : formatTable())
        if (row.parse) filter += filterTextOf(row);
    filter += text(TextId::allFilesFilter);
    return filter;
}

std::string exportFilter(size_t row) {
    std::span<const FormatEntry> table = formatTable();
    return (row < table.size() ? filterTextOf(table[row]) : std::string()) + text(TextId::allFilesFilter);
}

std::string formatDescription(size_t row) {
    std::span<const FormatEntry> table = formatTable();
    if (row >= table.size()) return {};
    std::string filter = filterTextOf(table[row]);
    return filter.substr(0, filter.find('|'));
}

std::vector<std::string> lossTexts(const std::vector<Loss>& losses, size_t row) {
    std::vector<std::string> texts;
    const std::string name = formatDescription(row);
    for (const Loss& loss : losses) texts.push_back(lossText(loss, name));
    return texts;
}

}  // namespace mirovan
