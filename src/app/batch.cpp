#include "app/batch.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "core/file_names.h"
#include "core/format_registry.h"
#include "core/itinerary.h"
#include "core/texts.h"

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

int runBatch(const std::string& pattern, const std::string& target, const std::string& option, std::ostream& errors) {
    const int32_t row = writerRowFor(target);
    if (row < 0) {
        errors << "mirovan: " << target << ": no format writes this extension (see mirovan --formats)";
        std::error_code error;
        if (std::filesystem::exists(target, error))
            errors << "; it names an existing file: quote the pattern so that the shell does not expand it";
        errors << '\n';
        return batchNothingDone;
    }
    if (option.find_first_not_of("0123456789") != std::string::npos) {
        errors << "mirovan: " << option << ": the option must be a whole number (a split count, or 0 or 1)\n";
        return batchNothingDone;
    }
    std::error_code listingError;
    const std::vector<std::string> paths = matchingPaths(pattern, &listingError);
    // A folder that is missing or cannot be read is said as such, not as a pattern without match.
    if (listingError)
        errors << "mirovan: " << pattern << ": the folder cannot be listed: " << listingError.message() << '\n';
    if (paths.empty()) {
        if (!listingError) errors << "mirovan: " << pattern << ": no file matches\n";
        return batchNothingDone;
    }

    const FormatEntry& format = formatTable()[size_t(row)];
    // A fresh window exports without a split and with the check box cleared.
    const int32_t writerOption = option.empty() ? 0 : splitCountFromText(option);

    int status = listingError ? batchSomeFailed : batchConverted;  // entries after a listing failure were missed
    Itinerary itinerary;
    for (const std::string& path : paths) {
        DispatchResult loaded = loadFile(path, itinerary);
        if (loaded.result != 0) {
            errors << "mirovan: " << path << ": " << text(loaded.messageId) << '\n';
            status = batchSomeFailed;
            continue;
        }
        const std::string outputPath = changeExtension(path, format.extension);
        DispatchResult exported = exportFile(outputPath, itinerary, size_t(row), writerOption);
        if (exported.result != 0) {
            errors << "mirovan: " << outputPath << ": " << text(exported.messageId) << '\n';
            status = batchSomeFailed;
        }
    }
    return status;
}

}  // namespace mirovan
