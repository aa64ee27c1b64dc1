// Pieces shared by the line-based formats: the code page of a file's texts, walking its lines (of a
// whole text, or of a file read in pieces), cutting fields at a separator, keeping written texts on
// their line, and the padded number form of printf.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/file_frame.h"
#include "core/itinerary.h"
#include "core/output_file.h"

namespace mirovan {

// The text of a line file in UTF-8, the program's own. These files are Windows-1252, but
// spreadsheets and phones write them in UTF-8: a file that starts with the UTF-8 byte-order
// mark is UTF-8 (after the mark; a byte that starts no valid sequence becomes U+FFFD), and so
// is one whose bytes are valid UTF-8 (an ASCII file is both, and is taken as it is); any other
// file is Windows-1252, converted into `converted`. Either way every ASCII byte is kept, so
// separators and line ends stay where they were.
std::string_view utf8LineText(std::string_view bytes, std::string& converted);

// Reserves room for one waypoint a line feed; only a hint, so a failure is ignored.
void reserveForLines(Itinerary& itinerary, std::string_view text);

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

// Such a format's parse of a whole file's bytes: the code page settled (utf8LineText), room
// reserved for one waypoint a line, then every line in order.
int32_t parseLines(std::string_view bytes, Itinerary& itinerary, ReadLine readLine);

// The same itinerary read from the file in pieces, so that the file is never held whole: a
// first pass counts the lines and settles the code page over the whole file, a second reads
// the lines piece by piece. The frame's refusals, naming after the file title and `after` as
// readFileWith; `parseWhole` is the format's parseLines, for a file that changes meanwhile.
int32_t readLineFile(const std::string& path, Itinerary& itinerary, ReadLine readLine, ParseBytes parseWhole,
                     AfterParse after, size_t pieceSize = defaultPieceSize);

// Cuts the text before the next separator off `line`: a field exists only when a separator
// follows it. false, and nothing cut, when the line has no separator left.
bool nextField(std::string_view& line, char separator, std::string_view& field);

// Appends the UTF-8 text in Windows-1252 (a character 1252 cannot hold becomes "?", and the
// name is reported as one that lost letters) so that it cannot end its line or field: line
// feeds and carriage returns become blanks and every `removed` byte (0 for none) is dropped.
void appendOnOneLine(std::string& out, std::string_view text, char removed = 0);
// The same for text already in Windows-1252.
void appendBytesOnOneLine(std::string& out, std::string_view bytes, char removed = 0);

// printf's "%0<width>.<decimals>f", with "%+0..." when `withSign`: zero padding after the
// sign for finite values, blanks in front of "nan" and "inf" as the C library does.
void appendPaddedFixed(std::string& out, double value, int decimals, int width, bool withSign = false);

}  // namespace mirovan
