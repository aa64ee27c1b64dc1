#include "core/file_names.h"

#include "core/code_page.h"

namespace mirovan {
namespace {

size_t afterLastSeparator(std::string_view path) {
    size_t at = path.find_last_of("/\\");
    return at == std::string_view::npos ? 0 : at + 1;
}

}  // namespace

std::string fileTitle(std::string_view path) {
    std::string_view name = path.substr(afterLastSeparator(path));
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

std::string routeNameFromPath(std::string_view path) { return toValidUtf8(fileTitle(path)); }

std::string folderOf(std::string_view path) { return std::string(path.substr(0, afterLastSeparator(path))); }

std::string extensionOf(std::string_view path) {
    size_t dot = path.rfind('.');
    return std::string(dot == std::string_view::npos ? path : path.substr(dot + 1));
}

std::string changeExtension(std::string_view path, std::string_view extension) {
    size_t dot = path.rfind('.');
    std::string result(dot == std::string_view::npos ? std::string_view() : path.substr(0, dot + 1));
    result += extension;
    return result;
}

std::u16string toWide(std::string_view text) { return utf8ToUtf16(text); }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

std::string numberedPath(const std::string& path, int number) {
    const size_t dot = path.rfind('.');
    const std::string suffix = "_" + std::to_string(number);
    if (dot == std::string::npos) return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

}  // namespace mirovan
