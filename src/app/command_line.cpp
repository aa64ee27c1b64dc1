#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <ostream>

#include "app/batch.h"
#include "app/device_commands.h"
#include "app/language.h"
#include "app/route_info.h"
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
        // Padded, never cut: the completion and the manual page take the words of this column.
        extension.resize(std::max<size_t>(extension.size(), 4), ' ');
        size_t index = size_t(&row - formatTable().data());
        std::string description = formatDescription(index);
        out << key << ' ' << extension << ' ' << (row.parse ? "yes " : "no  ") << "  "
            << (row.writer ? "yes  " : "no   ") << ' ' << (description.empty() ? text(TextId::sameAsAbove) : description)
            << '\n';
    }
}

// What the options before the pattern ask for besides the batch request.
struct DeviceOptions {
    bool list = false;      // --devices
    bool send = false;      // --to-device
    std::string name;       // --device NAME
    std::vector<std::string> roots;  // --device-root DIR, repeatable
    bool info = false;      // --info
    bool json = false;      // --json
};

// Reads the options before the pattern into `request` and `devices` and takes them off the
// list; false after a message when one is unknown or its value does not fit.
bool takeBatchOptions(std::vector<std::string>& arguments, BatchRequest& request, DeviceOptions& devices, bool& anyOption,
                      std::ostream& errors) {
    size_t next = 0;
    for (; next < arguments.size() && arguments[next].rfind("--", 0) == 0; ++next) {
        anyOption = true;
        const std::string& argument = arguments[next];
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const bool isNumber = name == "--max-waypoints" || name == "--tolerance" || name == "--route";
        const bool isText = name == "--output" || name == "--from" || name == "--device" || name == "--device-root" ||
                            name == "--elevation";
        if (equals == std::string::npos && (name == "--elevation-replace" || name == "--info" || name == "--json")) {
            (name == "--elevation-replace" ? request.elevationReplace : name == "--info" ? devices.info : devices.json) = true;
            continue;
        }
        if (equals == std::string::npos && (name == "--force" || name == "--quiet" || name == "--devices" ||
                                            name == "--to-device" || name == "--parts")) {
            (name == "--force"     ? request.force
             : name == "--quiet"   ? request.quiet
             : name == "--devices" ? devices.list
             : name == "--parts"   ? request.eachPart
                                   : devices.send) = true;
            continue;
        }
        if (!isNumber && !isText) {
            errors << "mirovan: " << argument << ": " << text(TextId::unknownOption) << '\n';
            return false;
        }
        // "--name VALUE" or "--name=VALUE"
        std::string value;
        const bool given = equals != std::string::npos || next + 1 < arguments.size();
        if (equals != std::string::npos) value = argument.substr(equals + 1);
        else if (next + 1 < arguments.size()) value = arguments[++next];
        if (isText) {
            if (!given || value.empty()) {
                errors << "mirovan: " << textWith(TextId::optionNeedsValue, name) << '\n';
                return false;
            }
            if (name == "--output") request.output = value;
            else if (name == "--from") request.fromKey = value;
            else if (name == "--device") devices.name = value;
            else if (name == "--elevation") request.elevationFolder = value;
            else devices.roots.push_back(value);
            continue;
        }
        const bool fits = name == "--max-waypoints" ? readWaypointBudget(value, request.limits.maxWaypoints)
                          : name == "--route"       ? readPartNumber(value, request.route)
                                                    : readTolerance(value, request.limits.toleranceMetres);
        if (!fits) {
            errors << "mirovan: " << name << (value.empty() ? "" : " ") << value << ": "
                   << text(name == "--max-waypoints" ? TextId::maxWaypointsValue
                           : name == "--route"       ? TextId::routeValue
                                                     : TextId::toleranceValue)
                   << '\n';
            return false;
        }
    }
    if (request.route > 0 && request.eachPart) {
        errors << "mirovan: " << text(TextId::routeOrParts) << '\n';
        return false;
    }
    arguments.erase(arguments.begin(), arguments.begin() + std::ptrdiff_t(next));
    return true;
}

// A whole number of at least `least`, the whole text.
bool readWholeNumberFrom(std::string_view typed, int32_t least, int32_t& number) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), value);
    if (error != std::errc() || end != typed.data() + typed.size() || value < least) return false;
    number = value;
    return true;
}

}  // namespace

void printUsage(std::ostream& out) { out << text(TextId::usage); }

bool readWaypointBudget(std::string_view typed, int32_t& budget) { return readWholeNumberFrom(typed, 2, budget); }

bool readPartNumber(std::string_view typed, int32_t& part) { return readWholeNumberFrom(typed, 1, part); }

bool readTolerance(std::string_view typed, double& metres) {
    double value = 0;
    const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), value);
    if (typed.empty() || error != std::errc() || end != typed.data() + typed.size() || !std::isfinite(value) || value <= 0)
        return false;
    metres = value;
    return true;
}

int runCommandLine(std::vector<std::string> arguments, std::ostream& out, std::ostream& errors) {
    // The language comes first, so that the help and every message speak it.
    chooseLanguageFromArguments(arguments);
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
    BatchRequest request;
    DeviceOptions devices;
    bool anyOption = false;
    if (!takeBatchOptions(arguments, request, devices, anyOption, errors)) return batchNothingDone;
    if (devices.info) {
        if (arguments.size() != 1) {
            errors << "mirovan: " << text(TextId::infoNeedsPattern) << '\n';
            return batchNothingDone;
        }
        return runInfo(InfoRequest{.pattern = arguments[0], .json = devices.json, .elevationFolder = request.elevationFolder,
                                   .elevationReplace = request.elevationReplace},
                       out, errors);
    }
    if (devices.list || devices.send) {
        const std::vector<Device> found = DeviceSearch{devices.roots, defaultMountTable()}.find();
        if (devices.list) {
            printDevices(found, out);
            return 0;
        }
        if (arguments.size() != 1) {
            errors << "mirovan: " << text(TextId::toDeviceNeedsPattern) << '\n';
            return batchNothingDone;
        }
        request.pattern = arguments[0];
        return sendToDevice(request, found, devices.name, errors);
    }
    if (arguments.size() < 2) {
        if (!anyOption) return -1;  // the window, with or without a file
        errors << "mirovan: " << text(TextId::patternMissing) << '\n';
        return batchNothingDone;
    }
    request.pattern = arguments[0];
    request.target = arguments[1];
    if (arguments.size() > 2) request.option = arguments[2];
    return runBatch(request, errors);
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
