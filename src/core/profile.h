// Initialisation files ("[SECTION]" then "KEY=value" lines) with the semantics of the
// Windows profile functions: sections and keys compared without regard to case, the
// caller's default for what is missing, values of at most 199 characters read back, writing
// that creates the file, appends a new section at the end and a new key at the end of its
// section, replaces a value in place, and removes a key whose new value is null.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mirovan {

inline constexpr size_t profileValueLimit = 199;

// A whole initialisation file in memory, for readers and writers that touch many keys: each
// look-up and each change costs no more than a hash look-up.
class ProfileDocument {
public:
    // Parses the file; false (and an empty document) when it cannot be read.
    bool load(const std::string& path);
    void parse(std::string_view text);

    // The value (blanks around it trimmed, not cut to the limit), or nothing when the section
    // or the key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // As readProfileString does on the file: the value cut to 199 characters, or the default.
    std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Replaces the value in place, or adds the key at the end of its section (the section at
    // the end of the document). A null value removes the key. Line breaks in the value
    // become blanks, so that it stays one line.
    void setValue(std::string_view section, std::string_view key, const std::string* value);

    // The file's bytes, lines ended by CR LF.
    std::string text() const;
    // Writes the file; 0 or the system's error number.
    int32_t save(const std::string& path) const;

private:
    struct Line {
        std::string key;    // empty for a line that is not KEY=value (kept as `value`)
        std::string value;  // the value, or the whole line when `key` is empty
        bool removed = false;
    };
    struct Section {
        std::string name;  // empty for the lines before the first section
        std::vector<Line> lines;
        // Lower-case key -> index in `lines` of the first such key that is not removed.
        std::unordered_map<std::string, size_t> keys;
    };
    static std::string lowered(std::string_view text);
    Section& sectionFor(std::string_view name);
    const Section* findSection(std::string_view name) const;
    void removeKey(std::string_view section, std::string_view key);

    std::vector<Section> sections_;
    // Lower-case section name -> index in `sections_`.
    std::unordered_map<std::string, size_t> sectionIndex_;
};

// GetPrivateProfileString: the value cut to 199 characters, or `defaultValue` when the file,
// the section or the key is missing.
std::string readProfileString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view defaultValue);
// WritePrivateProfileString: creates the file as needed; a null value removes the key.
// 0 or the system's error number (EACCES for a file that exists but cannot be read, which is
// left as it is rather than replaced by the one key).
int32_t writeProfileString(const std::string& path, std::string_view section, std::string_view key,
                           const std::string* value);

}  // namespace mirovan
