// Pieces shared by the line-based formats: walking the lines of a mapped file, cutting fields
// at a separator, keeping written texts on their line, and the padded number forms of printf.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirovan {

// Walks lines that end with a line feed. The feed is not part of the line; a carriage return
// directly after it belongs to the line end (so CR LF and LF CR files both read). A carriage
// return before the feed stays at the end of the line.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : rest_(text) {}
    // The next line ended by a line feed; false once only unterminated text (or none) is left.
    bool next(std::string_view& line);
    // What follows the last line feed, once next() returned false.
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

// Cuts the text before the next separator off `line`: a field exists only when a separator
// follows it. false, and nothing cut, when the line has no separator left.
bool nextField(std::string_view& line, char separator, std::string_view& field);

// Appends the text so that it cannot end its line or field: line feeds and carriage returns
// become blanks and every `removed` byte (0 for none) is dropped.
void appendOnOneLine(std::string& out, std::string_view text, char removed = 0);

// printf's "%0<width>.<decimals>f", with "%+0..." when `withSign`: zero padding after the
// sign for finite values, blanks in front of "nan" and "inf" as the C library does.
void appendPaddedFixed(std::string& out, double value, int decimals, int width, bool withSign = false);
// printf's "%0<width>d" for a count that is never negative.
void appendPaddedCount(std::string& out, long long value, int width);

}  // namespace mirovan
