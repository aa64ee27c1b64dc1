#include "app/batch.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <new>
#include <optional>
#include <ostream>
#include <unordered_set>

#include "core/file_frame.h"
#include "core/file_names.h"
#include "core/format_registry.h"
#include "core/itinerary.h"
#include "core/numbers.h"
#include "core/output_file.h"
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

// A private folder under the temporary folder for standard input and output, removed with the
// object.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "mirovan-XXXXXX").string();
        if (error) pattern = "/tmp/mirovan-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    bool made() const { return !path_.empty(); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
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

// The source's route written to standard output through a file of the scratch folder.
DispatchResult writeToStandardOutput(const Itinerary& itinerary, size_t row, int32_t option, std::ostream& out,
                                     bool& splitRefused) {
    const FormatEntry& format = formatTable()[row];
    ScratchFolder scratch;
    if (!scratch.made()) return {errno ? errno : 1, messageWriteFailed, false, std::strerror(errno ? errno : EIO)};
    const std::string path = scratch.file(std::string("output.") + format.extension);
    splitRefused = outputPathsOf(row, path, itinerary.count(), option).size() != 1;
    if (splitRefused) return {1, 0, false, {}};
    DispatchResult exported = exportFile(path, itinerary, row, option);
    if (exported.result != 0) return exported;
    std::string bytes;
    int error = 0;
    if (!readWholeFile(path, bytes, &error) && error != 0) return {error, messageWriteFailed, false, std::strerror(error)};
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.flush();
    if (!out) return {EIO, messageWriteFailed, false, std::strerror(EIO)};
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

    // Standard input is read whole into a file of its own, which the readers then take as any file.
    ScratchFolder scratch;
    std::error_code listingError;
    std::vector<std::string> paths;
    if (fromInput) {
        std::istream& input = request.input ? *request.input : std::cin;
        const std::string bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
        const std::string copy = scratch.made() ? scratch.file("standard-input") : std::string();
        const int32_t failure = copy.empty() ? (errno ? errno : EIO) : writeWholeFile(copy, bytes);
        if (failure != 0) {
            report(errors, inputName, text(TextId::readFailed), std::strerror(failure));
            return batchNothingDone;
        }
        paths.push_back(copy);
    } else {
        paths = matchingPaths(request.pattern, &listingError);
        // A folder that is missing or cannot be read is said as such, not as a pattern without match.
        if (listingError) report(errors, request.pattern, textWith(TextId::folderNotListed, listingError.message()));
        if (paths.empty()) {
            if (!listingError) report(errors, request.pattern, text(TextId::noFileMatches));
            return batchNothingDone;
        }
        if (paths.size() > 1 && !request.output.empty() && request.output != "-" && !isFolderTarget(request.output)) {
            report(errors, request.output, text(TextId::outputFileNeedsOneSource));
            return batchNothingDone;
        }
    }

    // A device is told a file is there only once it is on the device, not in a cache.
    std::optional<DurableWrites> durable;
    if (!request.deviceName.empty()) durable.emplace();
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
            bool splitRefused = false;
            DispatchResult exported =
                writeToStandardOutput(itinerary, size_t(row), writerOption, request.out ? *request.out : std::cout, splitRefused);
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
        DispatchResult exported = exportFile(outputPath, itinerary, size_t(row), writerOption);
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
