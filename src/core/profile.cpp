/*
 * Reads, edits and writes text made of [section] headers and key=value lines, keeping the other
 * lines and the order so that a changed file still looks like itself. parse() fills a list of
 * sections, each with its lines and a map from lowered key to line index, while sectionIndex_ maps
 * lowered section names to places in that list. Look-ups go through these maps, edits must keep
 * them in step with the lines, and text() rebuilds the file from the lines alone. The two free
 * functions at the end load a document for a single read or write.
 */
#include "core/profile.h"

#include <cerrno>
#include <filesystem>

#include "core/file_frame.h"
#include "core/file_names.h"
#include "core/output_file.h"

namespace mirovan {
namespace {

// The \r is trimmed only at the end, where a CRLF file leaves it after the split at \n; text()
// writes the pair back.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// A line break in a value would end it and start a line of its own: it becomes a blank.
std::string oneLine(const std::string& value) {
    std::string out = value;
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

}  // namespace

// Section names and keys must pass through here before they touch a map, for storing as well as
// finding; the original spelling stays in Section and Line for output.
std::string ProfileDocument::lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

bool ProfileDocument::load(const std::string& path) {
    // Cleared before the read, so a failed load leaves an empty document and not the previous
    // file's content.
    sections_.clear();
    sectionIndex_.clear();
    std::string bytes;
    if (!readWholeFile(path, bytes)) return false;
    parse(bytes);
    return true;
}

void ProfileDocument::parse(std::string_view text) {
    sections_.clear();
    sectionIndex_.clear();
    // Section 0 is never entered in sectionIndex_, so no look-up by name can reach its lines;
    // named sections start at index 1.
    sections_.push_back(Section{});  // lines before the first section header
    // Held as an index because sectionFor() may grow sections_ and move its elements, which would
    // leave a pointer or reference dangling.
    size_t current = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = trimBlanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        if (!line.empty() && line.front() == '[') {
            size_t close = line.find(']');
            // Without a closing bracket the name runs to the end of the line. Text after the
            // bracket is not kept.
            std::string_view name = trimBlanks(line.substr(1, close == std::string_view::npos ? close : close - 1));
            // A repeated header goes on with the section of that name.
            current = size_t(&sectionFor(name) - sections_.data());
            continue;
        }
        Section& section = sections_[current];
        size_t equals = line.find('=');
        std::string_view key = equals == std::string_view::npos ? std::string_view() : trimBlanks(line.substr(0, equals));
        // Lines before the first header, blank lines and lines with no key before an equals sign
        // are stored whole with an empty key, which tells text() to write them back as they are.
        if (current == 0 || key.empty()) {
            section.lines.push_back(Line{{}, std::string(line), false});
            continue;
        }
        // The first of two equal keys is the one that is read.
        section.keys.try_emplace(lowered(key), section.lines.size());
        // The map has just been given this line's index, so the push must follow directly. A
        // repeated key is stored as well, but the map goes on pointing to the first one.
        section.lines.push_back(Line{std::string(key), std::string(trimBlanks(line.substr(equals + 1))), false});
    }
}

const ProfileDocument::Section* ProfileDocument::findSection(std::string_view name) const {
    auto found = sectionIndex_.find(lowered(name));
    return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

// An empty optional means that the section or key is absent; a line "key=" gives an empty string
// instead. Both names are matched without regard to case, through lowered().
std::optional<std::string> ProfileDocument::value(std::string_view section, std::string_view key) const {
    const Section* found = findSection(section);
    if (!found) return std::nullopt;
    auto line = found->keys.find(lowered(key));
    if (line == found->keys.end()) return std::nullopt;
    return found->lines[line->second].value;
}

std::string ProfileDocument::readString(std::string_view section, std::string_view key,
                                        std::string_view defaultValue) const {
    std::optional<std::string> found = value(section, key);
    std::string result = found ? std::move(*found) : std::string(defaultValue);
    // The limit counts bytes and applies to the default value as well.
    if (result.size() > profileValueLimit) result.resize(profileValueLimit);
    return result;
}

// Finds the section or appends an empty one, so a pure look-up should use findSection(). The
// returned reference holds only until another section is added.
ProfileDocument::Section& ProfileDocument::sectionFor(std::string_view name) {
    std::string lower = lowered(name);
    auto found = sectionIndex_.find(lower);
    if (found != sectionIndex_.end()) return sections_[found->second];
    // In a document that was never parsed this takes up index 0, which text() writes without a
    // header; otherwise the first named section would lose its own.
    if (sections_.empty()) sections_.push_back(Section{});
    sections_.push_back(Section{std::string(name), {}, {}});
    sectionIndex_[lower] = sections_.size() - 1;
    return sections_.back();
}

void ProfileDocument::setValue(std::string_view section, std::string_view key, const std::string* value) {
    if (!value) {
        removeKey(section, key);
        return;
    }
    // One look-up either finds the key or places it at the end of its section.
    Section& target = sectionFor(section);
    // For a new key the map receives the index that the push below is about to fill. An existing
    // key keeps its place and its spelling in the file, and only its value changes.
    auto [found, added] = target.keys.try_emplace(lowered(key), target.lines.size());
    if (added) target.lines.push_back(Line{std::string(key), oneLine(*value), false});
    else target.lines[found->second].value = oneLine(*value);
}

void ProfileDocument::removeKey(std::string_view section, std::string_view key) {
    const Section* existing = findSection(section);
    if (!existing) return;
    // Turns the const pointer into an index to reach the same section for writing. Calling
    // sectionFor() earlier would have created a section just to remove nothing from it.
    Section& target = sections_[size_t(existing - sections_.data())];
    const std::string lowerKey = lowered(key);
    auto found = target.keys.find(lowerKey);
    if (found == target.keys.end()) return;
    std::vector<Line>& lines = target.lines;
    // The line is marked, not erased, because erasing it would shift the lines after it and make
    // the indices in keys wrong.
    lines[found->second].removed = true;
    // A later line with the same key is the one that is read from now on.
    for (size_t later = found->second + 1; later < lines.size(); ++later) {
        // With the lines a=1, b=2, A=3, removing "a" moves its entry from index 0 to 2, so the
        // next read gives 3. The entry goes away only when no such line is left.
        if (!lines[later].removed && !lines[later].key.empty() && lowered(lines[later].key) == lowerKey) {
            found->second = later;
            return;
        }
    }
    target.keys.erase(found);
}

std::string ProfileDocument::text() const {
    std::string out;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const Section& section = sections_[s];
        // A section prints its header even when its lines are gone, so removing the last key keeps
        // the empty section.
        if (s > 0) out += "[" + section.name + "]\r\n";
        for (const Line& line : section.lines) {
            if (line.removed) continue;
            out += line.key.empty() ? line.value : line.key + "=" + line.value;
            out += "\r\n";
        }
    }
    return out;
}

// Returns 0 or the system's error number. The document itself stays as it was, so a failed save
// can be tried again.
int32_t ProfileDocument::save(const std::string& path) const { return writeWholeFile(path, text()); }

std::string readProfileString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view defaultValue) {
    // Each call reads and parses the whole file; for several values, load one ProfileDocument and
    // ask it repeatedly.
    ProfileDocument document;
    document.load(path);  // a missing file reads as an empty one
    return document.readString(section, key, defaultValue);
}

int32_t writeProfileString(const std::string& path, std::string_view section, std::string_view key,
                           const std::string* value) {
    ProfileDocument document;
    if (!document.load(path)) {
        // A missing or empty file starts empty; one that exists but cannot be read is kept.
        std::error_code error;
        // On failure file_size() returns the largest possible value, which is above 0, so the
        // error check is what lets a missing file through. It must stay on the right of &&, since
        // the call on the left sets error.
        if (std::filesystem::file_size(path, error) > 0 && !error) return EACCES;
    }
    // A null value removes the key. The rest of the document was loaded above and is written back
    // with it.
    document.setValue(section, key, value);
    return document.save(path);
}

}  // namespace mirovan
