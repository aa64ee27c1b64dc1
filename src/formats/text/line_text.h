// Pieces shared by the line-based formats: the code page of a file's texts, walking its lines
// (of a whole text, or of a file read in pieces), cutting fields at a separator, keeping written texts on their line, and the padded number
// form of printf.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/file_frame.h"
#include "core/itinerary.h"
#include "core/output_file.h"

namespace mirovan {

// The bytes of a line file with its texts in Windows-1252. Spreadsheets and phones write these
// files in UTF-8: a file that starts with the UTF-8 byte-order mark, or whose bytes are valid
// UTF-8 holding a multi-byte sequence, is converted into `converted` (a character that 1252
// cannot hold becomes "?") and the view is of that; any other file is taken as it is. The
// conversion keeps every ASCII byte, so separators and line ends stay where they were.
std::string_view windows1252Text(std::string_view bytes, std::string& converted);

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

// Such a format's parse of a whole file's bytes: the code page settled (windows1252Text), room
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

// Appends the text so that it cannot end its line or field: line feeds and carriage returns
// become blanks and every `removed` byte (0 for none) is dropped.
void appendOnOneLine(std::string& out, std::string_view text, char removed = 0);

// printf's "%0<width>.<decimals>f", with "%+0..." when `withSign`: zero padding after the
// sign for finite values, blanks in front of "nan" and "inf" as the C library does.
void appendPaddedFixed(std::string& out, double value, int decimals, int width, bool withSign = false);

}  // namespace mirovan
