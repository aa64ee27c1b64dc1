#include "app/command_line.h"

#include <algorithm>
#include <ostream>

#include "app/batch.h"
#include "app/language.h"
#include "core/format_registry.h"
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

void printFormats(std::ostream& out) {
    out << "key            ext  read write  description\n";
    for (const FormatEntry& row : formatTable()) {
        std::string key = row.key;
        key.resize(std::max<size_t>(key.size(), 14), ' ');
        std::string extension = row.extension;
        extension.resize(4, ' ');
        size_t index = size_t(&row - formatTable().data());
        std::string description = formatDescription(index);
        out << key << ' ' << extension << ' ' << (row.reader ? "yes " : "no  ") << "  "
            << (row.writer ? "yes  " : "no   ") << ' ' << (description.empty() ? "(same as above)" : description)
            << '\n';
    }
}

}  // namespace

void printUsage(std::ostream& out) {
    out << "Usage: mirovan [LANG_FRENCH|LANG_ENGLISH] PATTERN EXT [OPTION]\n"
           "       mirovan [LANG_FRENCH|LANG_ENGLISH] [FILE]\n"
           "Converts every file matching PATTERN into the format EXT, beside the original,\n"
           "or opens the window (with FILE loaded).\n"
           "\n"
           "  PATTERN  a path whose last part may hold the wildcards * and ?; quote it\n"
           "  EXT      a target extension (itn, gpx, rte ...) or a format key (pcx5, ozi,\n"
           "           navigon ...); see --formats. rte alone means PCX5.\n"
           "  OPTION   the writer's option: the split count for itn (0: no split), else\n"
           "           0 or 1 for the export check box (remove commas, remove accents ...)\n"
           "\n"
           "  --formats  list the formats, their keys and what each can do\n"
           "  --version  print the version\n"
           "  --help     print this help\n"
           "\n"
           "Exit status: 0 every file converted, 1 some failed, 2 nothing could be done.\n";
}

int runCommandLine(std::vector<std::string> arguments, std::ostream& out, std::ostream& errors) {
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            printUsage(out);
            return 0;
        }
        if (argument == "--version") {
            out << "mirovan " << programVersion << '\n';
            return 0;
        }
        if (argument == "--formats") {
            printFormats(out);
            return 0;
        }
    }
    chooseLanguageFromArguments(arguments);
    if (arguments.size() < 2) return -1;
    return runBatch(arguments[0], arguments[1], arguments.size() > 2 ? arguments[2] : std::string(), errors);
}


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

}  // namespace mirovan
