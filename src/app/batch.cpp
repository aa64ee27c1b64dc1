#include "app/batch.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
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
#include "core/texts.h"
#include "devices/device_sending.h"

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
        value = splitCountFromText(option);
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
    // is held: 0, or the error number with `reading` telling which side failed.
    int32_t fillFrom(int input, bool& reading) {
        reading = false;
        std::vector<char> piece(size_t(1) << 20);
        for (;;) {
            const ssize_t got = ::read(input, piece.data(), piece.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                reading = true;
                return errno;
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
    if (splitRefused) return {1, 0, false, {}};
    const WritesToDescriptor toOutput(descriptor);
    DispatchResult exported = exportFile(name, itinerary, row, option);
    readerGone = toOutput.readerGone();
    return exported;
}

// One line for each loss of a successful write, unless asked to be quiet.
void reportLosses(std::ostream& errors, const std::string& path, const DispatchResult& written, size_t row,
                  const BatchRequest& request) {
    if (request.quiet || written.result != 0) return;
    for (const std::string& loss : lossTexts(written.losses, row)) report(errors, path, loss);
}

void sayWrittenToDevice(std::ostream& errors, const std::string& device, const std::string& path) {
    errors << "mirovan: " << writtenToDeviceSentence(device, path) << '\n';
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
    const FormatEntry& format = formatTable()[size_t(row)];
    int32_t writerOption = 0;
    if (!readWriterOption(format, request.option, writerOption)) {
        report(errors, request.option, optionMessage(format));
        return batchNothingDone;
    }
    const bool fromInput = request.pattern == "-";
    int32_t fromRow = -1;
    if (fromInput && !request.fromKey.empty()) {
        fromRow = rowForKey(request.fromKey);
        if (fromRow < 0 || !formatTable()[size_t(fromRow)].reader) {
            report(errors, request.fromKey, text(TextId::unknownFromKey));
            return batchNothingDone;
        }
    }
    const std::string inputName = text(TextId::standardInput);
    if (fromInput && !request.output.empty() && request.output != "-" && isFolderTarget(request.output)) {
        report(errors, inputName, text(TextId::inputNeedsFileOutput));
        return batchNothingDone;
    }

    // Standard input is copied into a file of its own, which the readers then take as any file.
    ScratchFile scratch;
    std::error_code listingError;
    std::vector<std::string> paths;
    if (fromInput) {
        bool reading = false;
        int32_t failure = scratch.create();
        if (failure == 0) failure = scratch.fillFrom(request.inputDescriptor, reading);
        if (failure != 0) {
            report(errors, inputName, text(reading ? TextId::readFailed : TextId::writeFailed), std::strerror(failure));
            return batchNothingDone;
        }
        paths.push_back(scratch.path());
    } else {
        paths = matchingPaths(request.pattern, &listingError);
        // A folder that is missing or cannot be read is said as such, not as a pattern without match.
        if (listingError) report(errors, request.pattern, textWith(TextId::folderNotListed, listingError.message()));
        if (paths.empty()) {
            if (!listingError) report(errors, request.pattern, text(TextId::noFileMatches));
            return batchNothingDone;
        }
        if (paths.size() > 1 && request.output == "-") {
            report(errors, request.output, text(TextId::outputStreamNeedsOneSource));
            return batchNothingDone;
        }
        if (paths.size() > 1 && !request.output.empty() && !isFolderTarget(request.output)) {
            report(errors, request.output, text(TextId::outputFileNeedsOneSource));
            return batchNothingDone;
        }
    }

    std::unordered_set<std::string> sources, written;
    for (const std::string& path : paths) sources.insert(sameFileKey(path));
    int status = listingError ? batchSomeFailed : batchConverted;  // entries after a listing failure were missed
    Itinerary itinerary;
    for (const std::string& path : paths) {
        const std::string& shownPath = fromInput ? inputName : path;
        DispatchResult loaded = !fromInput     ? steps.load(path, itinerary)
                                : fromRow >= 0 ? loadFileAs(path, itinerary, size_t(fromRow))
                                               : loadFileByContent(path, itinerary);
        if (loaded.result != 0) {
            const bool unclaimed = fromInput && fromRow < 0;
            report(errors, shownPath, text(unclaimed ? TextId::noReaderRecognisesInput : TextId(loaded.messageId)),
                   loaded.reason);
            status = batchSomeFailed;
            continue;
        }
        if (!simplify(itinerary, request.limits, steps, shownPath, errors)) {
            status = batchSomeFailed;
            continue;
        }
        const std::string outputPath = outputPathFor(path, fromInput, format, request);
        if (outputPath.empty()) {
            bool splitRefused = false, readerGone = false;
            DispatchResult exported =
                writeToStandardOutput(itinerary, size_t(row), writerOption, request.outputDescriptor, splitRefused, readerGone);
            // The reader has gone (head -c 10): nothing more is wanted, and nothing is said.
            if (readerGone) return batchSomeFailed;
            if (splitRefused) report(errors, text(TextId::standardOutput), text(TextId::splitToStandardOutput));
            else if (exported.result != 0) report(errors, text(TextId::standardOutput), text(exported.messageId), exported.reason);
            else reportLosses(errors, text(TextId::standardOutput), exported, size_t(row), request);
            if (splitRefused || exported.result != 0) status = batchSomeFailed;
            continue;
        }
        const std::vector<std::string> targets = outputPathsOf(size_t(row), outputPath, itinerary.count(), writerOption);
        if (!request.force) {
            auto clash = std::find_if(targets.begin(), targets.end(), [&](const std::string& target) {
                const std::string key = sameFileKey(target);
                return sources.count(key) != 0 || written.count(key) != 0;
            });
            if (clash != targets.end()) {
                report(errors, *clash,
                       text(sources.count(sameFileKey(*clash)) ? TextId::targetIsASource : TextId::targetAlreadyWritten));
                status = batchSomeFailed;
                continue;
            }
        }
        DispatchResult exported =
            request.devicePlan.formatKey.empty()
                ? exportFile(outputPath, itinerary, size_t(row), writerOption)
                : exportToDevice(request.devicePlan, outputPath.substr(folderOf(outputPath).size()), itinerary, writerOption);
        // Split parts before a failure may be written; a single file that failed is not.
        if (exported.result == 0 || targets.size() > 1)
            for (const std::string& target : targets) written.insert(sameFileKey(target));
        if (exported.messageId != 0) report(errors, outputPath, text(exported.messageId), exported.reason);
        // A file written with losses is converted: they are said, and the status stays 0.
        reportLosses(errors, outputPath, exported, size_t(row), request);
        if (exported.result != 0) {
            status = batchSomeFailed;
        } else if (!request.deviceName.empty()) {
            for (const std::string& target : targets) sayWrittenToDevice(errors, request.deviceName, target);
        }
    }
    return status;
}

}  // namespace mirovan
