/*
 * Answers the informational switches or hands a pattern, a target and an optional writer's option
 * to the batch conversion. The switches are looked for in the whole argument list before the
 * language choice is applied, so the first one found ends the call with 0 wherever it stands. What
 * is left after the language choice is read by position.
 */
#include "app/batch_main.h"

#include <algorithm>
#include <ostream>

#include "app/command_line.h"
#include "core/format_registry.h"
#include "core/texts.h"

namespace mirovan {
namespace {

void printFormats(std::ostream& out) {
    out << "key            ext  read write  description\n";
    for (const FormatEntry& row : formatTable()) {
        std::string key = row.key;
        key.resize(std::max<size_t>(key.size(), 14), ' ');
        std::string extension = row.extension;
        extension.resize(4, ' ');
        // The row's index is recovered from its address. This needs row to stay a reference into
        // the table and formatTable() to give the same storage on each call; a copied row would
        // yield a meaningless index.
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
    // Counted after the language choice: with one argument left the result is -1, with two a batch
    // starts. A third becomes the option, and further ones are ignored.
    if (arguments.size() < 2) return -1;
    return runBatch(arguments[0], arguments[1], arguments.size() > 2 ? arguments[2] : std::string(), errors);
}

}  // namespace mirovan
