#include "app/batch.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <ostream>
#include <unordered_set>

#include "core/file_names.h"
#include "core/format_registry.h"
#include "core/itinerary.h"
#include "core/numbers.h"
#include "core/texts.h"
#include "formats/text/tomtom.h"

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

// Every file the row's writer creates for a route of `count` waypoints: the TomTom split parts,
// else the one output file.
std::vector<std::string> targetsOf(const std::string& outputPath, const FormatEntry& format, int32_t option, int32_t count) {
    const int32_t parts = format.option == WriterOption::splitCount ? tomTomPartCount(count, option) : 0;
    if (parts == 0) return {outputPath};
    std::vector<std::string> targets;
    targets.reserve(size_t(parts));
    for (int32_t part = 1; part <= parts; ++part) targets.push_back(tomTomPartPath(outputPath, part));
    return targets;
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
    std::error_code listingError;
    const std::vector<std::string> paths = matchingPaths(request.pattern, &listingError);
    // A folder that is missing or cannot be read is said as such, not as a pattern without match.
    if (listingError) report(errors, request.pattern, textWith(TextId::folderNotListed, listingError.message()));
    if (paths.empty()) {
        if (!listingError) report(errors, request.pattern, text(TextId::noFileMatches));
        return batchNothingDone;
    }

    // Targets are compared as strings: a source and its target share the folder part of the pattern.
    const std::unordered_set<std::string> sources(paths.begin(), paths.end());
    std::unordered_set<std::string> written;
    int status = listingError ? batchSomeFailed : batchConverted;  // entries after a listing failure were missed
    Itinerary itinerary;
    for (const std::string& path : paths) {
        DispatchResult loaded = steps.load(path, itinerary);
        if (loaded.result != 0) {
            report(errors, path, text(loaded.messageId), loaded.reason);
            status = batchSomeFailed;
            continue;
        }
        if (!simplify(itinerary, request.limits, steps, path, errors)) {
            status = batchSomeFailed;
            continue;
        }
        const std::string outputPath = changeExtension(path, format.extension);
        const std::vector<std::string> targets = targetsOf(outputPath, format, writerOption, itinerary.count());
        if (!request.force) {
            auto clash = std::find_if(targets.begin(), targets.end(), [&](const std::string& target) {
                return sources.count(target) != 0 || written.count(target) != 0;
            });
            if (clash != targets.end()) {
                report(errors, *clash, text(sources.count(*clash) ? TextId::targetIsASource : TextId::targetAlreadyWritten));
                status = batchSomeFailed;
                continue;
            }
        }
        DispatchResult exported = exportFile(outputPath, itinerary, size_t(row), writerOption);
        // Split parts before a failure may be written; a single file that failed is not.
        if (exported.result == 0 || targets.size() > 1) written.insert(targets.begin(), targets.end());
        // A file written with a warning (a device that will not take all of it) is converted.
        if (exported.messageId != 0) report(errors, outputPath, text(exported.messageId), exported.reason);
        if (exported.result != 0) status = batchSomeFailed;
    }
    return status;
}

}  // namespace mirovan
