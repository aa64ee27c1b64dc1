#include "app/command_line.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "core/file_names.h"
#include "core/format_registry.h"
#include "core/itinerary.h"
#include "core/texts.h"

namespace mirovan {
namespace {

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view skipWhiteSpace(std::string_view t) {
    while (!t.empty() && isWhiteSpace(t.front())) t.remove_prefix(1);
    return t;
}

std::string trimmedArgument(std::string_view token) {
    auto trimmed = [](char c) { return c == ' ' || c == '"'; };
    while (!token.empty() && trimmed(token.front())) token.remove_prefix(1);
    while (!token.empty() && trimmed(token.back())) token.remove_suffix(1);
    return std::string(token);
}

}  // namespace

int32_t parseCommandLine(std::string_view commandLine, std::vector<std::string>& arguments) {
    arguments.clear();
    std::string_view t = skipWhiteSpace(commandLine);

    // The program's own name.
    char nameEnd = ' ';
    if (!t.empty() && t.front() == '"') {
        t.remove_prefix(1);
        nameEnd = '"';
    }
    size_t end = t.find(nameEnd);
    t = end == std::string_view::npos ? std::string_view() : t.substr(end + 1);
    t = skipWhiteSpace(t);

    while (!t.empty()) {
        char delimiter = ' ';
        if (t.front() == '"') {
            t.remove_prefix(1);
            delimiter = '"';
        }
        size_t at = t.find(delimiter);
        size_t n = at == std::string_view::npos ? t.size() : at + 1;
        std::string token = trimmedArgument(t.substr(0, n));
        if (!token.empty()) arguments.push_back(std::move(token));
        t = skipWhiteSpace(t.substr(n));
    }
    return int32_t(arguments.size());
}

std::vector<std::string> argumentsFromArgv(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        std::string token = trimmedArgument(argv[i]);
        if (!token.empty()) arguments.push_back(std::move(token));
    }
    return arguments;
}

void chooseLanguage(const char* name) {
    if (name) {
        setLanguage(std::string_view(name) == "LANG_FRENCH" ? Language::French : Language::English);
        return;
    }
    const char* locale = nullptr;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // "fr", "fr_FR.UTF-8", "fr_CA@euro": the language code is what comes before '_', '.' or '@'.
    std::string_view code = locale ? std::string_view(locale) : std::string_view();
    code = code.substr(0, code.find_first_of("_.@"));
    setLanguage(code == "fr" ? Language::French : Language::English);
}

void chooseLanguageFromArguments(std::vector<std::string>& arguments) {
    if (!arguments.empty() && arguments.front().rfind("LANG_", 0) == 0) {
        chooseLanguage(arguments.front().c_str());
        arguments.erase(arguments.begin());
    } else {
        chooseLanguage(nullptr);
    }
}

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
