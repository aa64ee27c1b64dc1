#include "app/batch.h"

#include "app/elevation_fill.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <ostream>
#include <unordered_set>
#include <utility>

#include "core/file_frame.h"
#include "core/file_names.h"
#include "core/format_registry.h"
#include "core/itinerary.h"
#include "core/numbers.h"
#include "core/output_file.h"
#include "core/removal_on_signal.h"
#include "core/route_parts.h"
#include "core/texts.h"
#include "devices/device_sending.h"
#include "formats/content_marks.h"

namespace mirovan {

bool wildcardMatches(std::string_view pattern, std::string_view name) {
    // Iterative matching with one backtrack point: linear in practice, no recursion.
    size_t p = 0, n = 0, starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> matchingPaths(const std::string& pattern, std::error_code* listingError) {
    const std::string folder = folderOf(pattern);
    const std::string namePattern = pattern.substr(folder.size());
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::string name = entries->path().filename().string();
        if (wildcardMatches(namePattern, name)) names.push_back(std::move(name));
    }
    if (listingError) *listingError = error;
    std::sort(names.begin(), names.end());
    for (std::string& name : names) name = folder + name;
    return names;
}

namespace {

void report(std::ostream& errors, const std::string& path, std::string_view message, const std::string& reason = {}) {
    errors << "mirovan: " << path << ": " << message;
    if (!reason.empty()) errors << " (" << reason << ')';
    errors << '\n';
}

bool isWholeNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's option as the row's option column reads it; false when the text does not fit.
bool readWriterOption(const FormatEntry& format, const std::string& option, int32_t& value) {
    value = 0;  // a fresh window exports without a split and with the check box cleared
    if (option.empty()) return true;
    switch (format.option) {
    case WriterOption::splitCount:
        // A negative count writes one file, as the writer treats it.
        if (!isWholeNumber(option[0] == '-' ? std::string_view(option).substr(1) : std::string_view(option)))
            return false;
        value = readInt(option);
        return true;
    case WriterOption::checkBox:
    case WriterOption::none:
        // Any whole number, as the command line has always taken it (a writer without an option
        // ignores it); the documented values of a check box are 0 and 1.
        if (!isWholeNumber(option)) return false;
        value = leadingWholeNumber(option);
        return true;
    }
    return false;
}

std::string optionMessage(const FormatEntry& format) {
    switch (format.option) {
    case WriterOption::splitCount:
        return text(TextId::splitCountOption);
    case WriterOption::checkBox:
        return textWith(TextId::checkBoxOption, text(format.optionText));
    case WriterOption::none:
        break;
    }
    return text(TextId::noOption);
}

// False after a message when the route could not be simplified.
bool simplify(Itinerary& itinerary, const SimplifyLimits& limits, const BatchSteps& steps, const std::string& path,
              std::ostream& errors) {
    if (limits.maxWaypoints <= 0 && limits.toleranceMetres <= 0) return true;
    bool namedDropped = false;
    try {
        const SimplifyOutcome outcome = steps.choose(itinerary, limits);
        if (!steps.keep(itinerary, outcome)) throw std::bad_alloc();
        namedDropped = outcome.namedWaypointsDropped;
    } catch (const std::bad_alloc&) {
        report(errors, path, text(TextId::simplifyFailed));
        return false;
    }
    if (namedDropped) report(errors, path, textWith(TextId::namedWaypointsDropped, limits.maxWaypoints));
    return true;
}

// The copy of standard input that the readers take as a file: created under $TMPDIR (else
// /tmp) only when standard input is read, removed with the object, and on an interruption by
// the signal handlers (removal_on_signal.h).
class ScratchFile {
public:
    ScratchFile() = default;
    ~ScratchFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
        if (!path_.empty()) ::unlink(path_.c_str());
        forgetRemoval(slot_);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // 0 or the error number.
    int32_t create() {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "mirovan-XXXXXX").string();
        if (error) pattern = "/tmp/mirovan-XXXXXX";
        // No signal between the creation and the handlers knowing the name.
        sigset_t all {}, previous {};
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &previous);
        descriptor_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        const int32_t failure = descriptor_ < 0 ? errno : 0;
        if (descriptor_ >= 0) {
            path_ = pattern;
            slot_ = rememberForRemoval(AT_FDCWD, path_);
        }
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return failure;
    }
    // Copies everything `input` gives into the file in pieces, so that no more than a piece
    // is held: 0, or the error number with `reading` telling which side failed. When given,
    // `headTaken` is asked once about the first contentMarksSpan bytes (or all of a shorter
    // input); false stops the copy there with `headRefused`, so that what no reader would take
    // is never spooled whole.
    int32_t fillFrom(int input, bool& reading, const std::function<bool(std::string_view head)>& headTaken,
                     bool& headRefused) {
        reading = false;
        headRefused = false;
        std::vector<char> piece(size_t(1) << 20);
        std::string head;
        bool headAsked = !headTaken;
        for (;;) {
            const ssize_t got = ::read(input, piece.data(), piece.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                reading = true;
                return errno;
            }
            if (!headAsked) {
                head.append(piece.data(), std::min(size_t(got), contentMarksSpan - head.size()));
                if (got == 0 || head.size() == contentMarksSpan) {
                    headAsked = true;
                    if (!headTaken(head)) {
                        headRefused = true;
                        return 0;
                    }
                }
            }
            if (got == 0) break;
            for (size_t done = 0; done < size_t(got);) {
                const ssize_t put = ::write(descriptor_, piece.data() + done, size_t(got) - done);
                if (put < 0 && errno == EINTR) continue;
                if (put <= 0) return put < 0 ? errno : ENOSPC;
                done += size_t(put);
            }
        }
        return ::close(std::exchange(descriptor_, -1)) == 0 ? 0 : errno;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int descriptor_ = -1;
    int slot_ = -1;
};

bool isFolderTarget(const std::string& output) {
    std::error_code error;
    return !output.empty() && (output.back() == '/' || std::filesystem::is_directory(output, error));
}

// The name a source and its target are compared by: the same file reached by two spellings
// of its path is one file.
std::string sameFileKey(const std::string& path) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

// The file the source's route is written to; "" for standard output.
std::string outputPathFor(const std::string& source, bool fromInput, const FormatEntry& format, const BatchRequest& request) {
    if (request.output == "-" || (fromInput && request.output.empty())) return {};
    const std::string beside = changeExtension(source, format.extension);
    if (request.output.empty()) return beside;
    if (!isFolderTarget(request.output)) return request.output;
    const std::string name = beside.substr(folderOf(beside).size());
    return request.output.back() == '/' ? request.output + name : request.output + "/" + name;
}

// The source's route written to standard output as the writer produces it: there is no file
// to protect, so no temporary copy. `readerGone` when the reader of the pipe has gone (EPIPE).
DispatchResult writeToStandardOutput(const Itinerary& itinerary, size_t row, int32_t option, int descriptor,
                                     bool& splitRefused, bool& readerGone) {
    const FormatEntry& format = formatTable()[row];
    const std::string name = std::string("standard-output.") + format.extension;
    splitRefused = outputPathsOf(row, name, itinerary.count(), option).size() != 1;
    if (splitRefused) return {1, TextId::none, false, {}};
    const WritesToDescriptor toOutput(descriptor);
    DispatchResult exported = exportFile(name, itinerary, row, option);
    readerGone = toOutput.readerGone();
    return exported;
}

// What runBatch works on once the request has been checked.
struct BatchRun {
    const BatchRequest& request;
    std::ostream& errors;
    const BatchSteps& steps;
    size_t row = 0;  // the writer's row
    int32_t writerOption = 0;
    int32_t fromRow = -1;  // standard input's format; -1: the readers decide
    bool fromInput = false;
    bool readerGone = false;  // standard output's reader has gone: nothing more is wanted
    bool inputRefused = false;  // standard input carries no format's marks: a source that failed
    std::string inputName;
    std::unordered_set<std::string> sources, written;  // by sameFileKey
    ElevationTiles* tiles = nullptr;  // opened once for the run when the request names a folder
};

// The files to convert: the matches of the pattern, or a copy of standard input. false, after
// a message, when there is nothing to convert; `listed` false when the folder could not be
// listed whole.
bool collectSources(BatchRun& run, ScratchFile& scratch, std::vector<std::string>& paths, bool& listed) {
    const BatchRequest& request = run.request;
    listed = true;
    if (run.fromInput) {
        bool reading = false, headRefused = false;
        // Without --from, a text whose first bytes carry no format's marks is refused at once.
        std::function<bool(std::string_view)> headTaken;
        if (run.fromRow < 0) headTaken = [](std::string_view head) { return anyContentMarks(head); };
        int32_t failure = scratch.create();
        if (failure == 0) failure = scratch.fillFrom(request.inputDescriptor, reading, headTaken, headRefused);
        if (failure != 0) {
            report(run.errors, run.inputName, text(reading ? TextId::readFailed : TextId::writeFailed), std::strerror(failure));
            return false;
        }
        if (headRefused) {
            report(run.errors, run.inputName, text(TextId::noReaderRecognisesInput));
            run.inputRefused = true;
            return false;
        }
        paths.push_back(scratch.path());
        return true;
    }
    std::error_code listingError;
    paths = matchingPaths(request.pattern, &listingError);
    listed = !listingError;
    // A folder that is missing or cannot be read is said as such, not as a pattern without match.
    if (listingError) report(run.errors, request.pattern, textWith(TextId::folderNotListed, listingError.message()));
    if (paths.empty()) {
        if (!listingError) report(run.errors, request.pattern, text(TextId::noFileMatches));
        return false;
    }
    if (paths.size() > 1 && request.output == "-") {
        report(run.errors, request.output, text(TextId::outputStreamNeedsOneSource));
        return false;
    }
    if (paths.size() > 1 && !request.output.empty() && !isFolderTarget(request.output)) {
        report(run.errors, request.output, text(TextId::outputFileNeedsOneSource));
        return false;
    }
    return true;
}

// false, after a message, when one of the targets is a source of this call or a file it has
// already written (unless forced).
bool targetsMayBeWritten(const BatchRun& run, const std::vector<std::string>& targets) {
    if (run.request.force) return true;
    auto clash = std::find_if(targets.begin(), targets.end(), [&](const std::string& target) {
        const std::string key = sameFileKey(target);
        return run.sources.count(key) != 0 || run.written.count(key) != 0;
    });
    if (clash == targets.end()) return true;
    report(run.errors, *clash, text(run.sources.count(sameFileKey(*clash)) ? TextId::targetIsASource : TextId::targetAlreadyWritten));
    return false;
}

// Remembers the targets of a write: split parts before a failure may be written; a single
// file that failed is not.
void noteWritten(BatchRun& run, const std::vector<std::string>& targets, const DispatchResult& exported) {
    if (exported.result == 0 || targets.size() > 1)
        for (const std::string& target : targets) run.written.insert(sameFileKey(target));
}

// One line for each loss of a successful write, unless asked to be quiet.
void reportLosses(const BatchRun& run, const std::string& path, const DispatchResult& written, size_t row) {
    if (run.request.quiet || written.result != 0) return;
    for (const std::string& loss : lossTexts(written.losses, row)) report(run.errors, path, loss);
}

// The loaded route onto the request's device, through the sending the window shares.
bool sendOneToDevice(BatchRun& run, const std::string& path, const std::string& shownPath, const Itinerary& itinerary) {
    DeviceSending sending;
    sendRouteToDevice(*run.request.device, itinerary, path, {}, run.request.limits, sending,
                      [&](const std::vector<std::string>& targets) { return targetsMayBeWritten(run, targets); },
                      FitSteps{run.steps.choose, run.steps.keep});
    if (!sending.problem.empty()) {
        report(run.errors, run.request.device->name, sending.problem);
        return false;
    }
    if (sending.fitFailed) {
        report(run.errors, shownPath, text(TextId::simplifyFailed));
        return false;
    }
    if (sending.fitted && sending.fitted->namedWaypointsDropped)
        report(run.errors, shownPath, textWith(TextId::namedWaypointsDropped, deviceLimits(sending.plan, run.request.limits).maxWaypoints));
    if (sending.refused) return false;
    noteWritten(run, sending.paths, sending.written);
    const std::string outputPath = sending.paths.empty() ? std::string() : sending.paths.front();
    if (sending.written.messageId != TextId::none)
        report(run.errors, outputPath, text(sending.written.messageId), sending.written.reason);
    // A file written with losses is sent: they are said, and the status stays 0.
    reportLosses(run, outputPath, sending.written, sending.plan.row);
    for (const std::string& sentence : sending.sentences) run.errors << "mirovan: " << sentence << '\n';
    return sending.written.result == 0;
}

// The route written to a file (or the files of a split). false when it failed.
bool writeOne(BatchRun& run, const std::string& outputPath, const Itinerary& itinerary) {
    const std::vector<std::string> targets = outputPathsOf(run.row, outputPath, itinerary.count(), run.writerOption);
    if (!targetsMayBeWritten(run, targets)) return false;
    DispatchResult exported = exportFile(outputPath, itinerary, run.row, run.writerOption);
    noteWritten(run, targets, exported);
    if (exported.messageId != TextId::none) report(run.errors, outputPath, text(exported.messageId), exported.reason);
    // A file written with losses is converted: they are said, and the status stays 0.
    reportLosses(run, outputPath, exported, run.row);
    return exported.result == 0;
}

// --route N: the route becomes its part N alone. false, after a message, when it has none.
bool takePart(const BatchRun& run, const std::string& shownPath, Itinerary& itinerary) {
    const int32_t p = run.request.route - 1;
    if (p >= itinerary.partCount()) {
        report(run.errors, shownPath, textWith(TextId::noSuchPart, run.request.route));
        return false;
    }
    Itinerary part;
    if (!copyPartAlone(itinerary, p, nearestPartOfSideWaypoints(itinerary), part)) {
        report(run.errors, shownPath, text(TextId::readFailed));
        return false;
    }
    itinerary = std::move(part);
    return true;
}

// --parts: each part to NAME_1.EXT, NAME_2.EXT ..., with the waypoints beside the route that
// lie nearest to it. false when one failed (the others are written all the same).
bool writeEachPart(BatchRun& run, const std::string& outputPath, const std::string& shownPath,
                   const Itinerary& itinerary) {
    const std::vector<int32_t> nearest = nearestPartOfSideWaypoints(itinerary);
    bool all = true;
    for (int32_t p = 0; p < itinerary.partCount(); ++p) {
        Itinerary part;
        if (!copyPartAlone(itinerary, p, nearest, part)) {
            report(run.errors, shownPath, text(TextId::writeFailed));
            all = false;
            continue;
        }
        all = writeOne(run, numberedPath(outputPath, p + 1), part) && all;
    }
    return all;
}

// One source converted: read, simplified, written where the request says. false when it failed.
bool convertOne(BatchRun& run, const std::string& path, Itinerary& itinerary) {
    const BatchRequest& request = run.request;
    const std::string& shownPath = run.fromInput ? run.inputName : path;
    DispatchResult loaded = !run.fromInput     ? run.steps.load(path, itinerary)
                            : run.fromRow >= 0 ? loadFileAs(path, itinerary, size_t(run.fromRow))
                                               : loadFileByContent(path, itinerary);
    if (loaded.result != 0) {
        const bool unclaimed = run.fromInput && run.fromRow < 0;
        report(run.errors, shownPath, text(unclaimed ? TextId::noReaderRecognisesInput : loaded.messageId), loaded.reason);
        return false;
    }
    if (request.route > 0 && !takePart(run, shownPath, itinerary)) return false;
    if (run.tiles) fillHeightsFromTiles(itinerary, *run.tiles, request.elevationReplace, request.quiet, shownPath, run.errors);
    if (request.device) return sendOneToDevice(run, path, shownPath, itinerary);
    if (!simplify(itinerary, request.limits, run.steps, shownPath, run.errors)) return false;
    const FormatEntry& format = formatTable()[run.row];
    const std::string outputPath = outputPathFor(path, run.fromInput, format, request);
    const bool eachPart = request.eachPart && itinerary.partCount() > 1;
    if (outputPath.empty() && eachPart) {
        report(run.errors, text(TextId::standardOutput), text(TextId::splitToStandardOutput));
        return false;
    }
    if (eachPart) return writeEachPart(run, outputPath, shownPath, itinerary);
    if (outputPath.empty()) {
        bool splitRefused = false;
        DispatchResult exported =
            writeToStandardOutput(itinerary, run.row, run.writerOption, request.outputDescriptor, splitRefused, run.readerGone);
        // The reader has gone (head -c 10): nothing more is wanted, and nothing is said.
        if (run.readerGone) return false;
        if (splitRefused) report(run.errors, text(TextId::standardOutput), text(TextId::splitToStandardOutput));
        else if (exported.result != 0) report(run.errors, text(TextId::standardOutput), text(exported.messageId), exported.reason);
        else reportLosses(run, text(TextId::standardOutput), exported, run.row);
        return !splitRefused && exported.result == 0;
    }
    return writeOne(run, outputPath, itinerary);
}

}  // namespace

int runBatch(const BatchRequest& request, std::ostream& errors, const BatchSteps& steps) {
    const int32_t row = writerRowFor(request.target);
    if (row < 0) {
        errors << "mirovan: " << request.target << ": " << text(TextId::noWriterForExtension);
        std::error_code error;
        if (std::filesystem::exists(request.target, error)) errors << text(TextId::targetNamesAFile);
        errors << '\n';
        return batchNothingDone;
    }
    BatchRun run{.request = request, .errors = errors, .steps = steps, .inputName = {}, .sources = {}, .written = {}};
    run.row = size_t(row);
    const FormatEntry& format = formatTable()[run.row];
    if (!readWriterOption(format, request.option, run.writerOption)) {
        report(errors, request.option, optionMessage(format));
        return batchNothingDone;
    }
    run.fromInput = request.pattern == "-";
    if (run.fromInput && !request.fromKey.empty()) {
        run.fromRow = rowForKey(request.fromKey);
        if (run.fromRow < 0 || !formatTable()[size_t(run.fromRow)].parse) {
            report(errors, request.fromKey, text(TextId::unknownFromKey));
            return batchNothingDone;
        }
    }
    run.inputName = text(TextId::standardInput);
    if (run.fromInput && !request.output.empty() && request.output != "-" && isFolderTarget(request.output)) {
        report(errors, run.inputName, text(TextId::inputNeedsFileOutput));
        return batchNothingDone;
    }

    // Standard input is copied into a file of its own, which the readers then take as any file.
    ScratchFile scratch;
    std::vector<std::string> paths;
    bool listed = true;
    if (!collectSources(run, scratch, paths, listed)) return run.inputRefused ? batchSomeFailed : batchNothingDone;
    for (const std::string& path : paths) run.sources.insert(sameFileKey(path));
    ElevationTiles tiles;
    if (!request.elevationFolder.empty()) {
        if (!openElevationTiles(request.elevationFolder, tiles, errors)) return batchNothingDone;
        run.tiles = &tiles;
    }
    int status = listed ? batchConverted : batchSomeFailed;  // entries after a listing failure were missed
    Itinerary itinerary;
    for (const std::string& path : paths) {
        if (!convertOne(run, path, itinerary)) status = batchSomeFailed;
        if (run.readerGone) return batchSomeFailed;
    }
    return status;
}

}  // namespace mirovan
