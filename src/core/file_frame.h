// The frame every reader shares: the whole file read into memory, then handed to the format's parse
// of bytes (or, for the line formats, read in pieces that the parse takes one by one). The parse
// knows nothing of paths; the frame names a route that got points but no name after the file title,
// and normalises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/itinerary.h"
#include "core/texts.h"

namespace mirovan {

// Reads a whole regular file with read(2). A mapping would die with SIGBUS when another
// program shortens the file while it is read; read(2) just returns fewer bytes. Refuses (false)
// what cannot be opened, what is not a regular file (a named pipe is refused at once, never
// waited on) and an empty file. `error`, when given, receives the system's error number of the
// failure (0 for an empty file or one that is not regular).
bool readWholeFile(const std::string& path, std::string& bytes, int* error = nullptr);

// A format's parse of a file's bytes into an empty itinerary: 0 accepts the file (even
// without waypoints); any other value refuses it, before adding anything where the extension
// is shared with other formats.
using ParseBytes = int32_t (*)(std::string_view bytes, Itinerary& itinerary);

// How a format whose lines are read each on its own takes one line: `terminated` is false for
// the text after the last line feed, given only when there is some. false refuses the file
// (memory exhausted). Such a format's file is read in pieces (see readLineFile).
using ReadLine = bool (*)(std::string_view line, bool terminated, Itinerary& itinerary);

// What the frame does to an accepted itinerary after the parse.
enum class AfterParse {
    normalise,          // normalise without dropping: first departure, last destination
    normaliseDropping,  // drop (0, 0) points first
    asParsed,           // the parse settled the points itself
};

// Whether the frame names a route that has points but no name after the file title.
enum class RouteNaming {
    afterFileTitle,
    asParsed,  // the format leaves such a route unnamed (PCX5)
};

// Reads the file, refuses what cannot be read (1), parses, names the route (see RouteNaming)
// and applies `after`. The result is the parse's.
int32_t readFileWith(const std::string& path, Itinerary& itinerary, ParseBytes parse,
                     AfterParse after = AfterParse::normalise, RouteNaming naming = RouteNaming::afterFileTitle);

// The size of the pieces a large file is read in: big enough that the calls cost nothing next
// to the parse, small enough that the file never has to be held whole.
constexpr size_t defaultPieceSize = size_t(1) << 20;

// A regular file read in pieces with read(2), pass after pass, so that a reader holds what it
// makes of the file and not the file. Reading, never a mapping: a file shortened meanwhile just
// gives fewer bytes.
class FileInPieces {
public:
    explicit FileInPieces(size_t pieceSize = defaultPieceSize) : pieceSize_(pieceSize > 0 ? pieceSize : 1) {}
    ~FileInPieces();
    FileInPieces(const FileInPieces&) = delete;
    FileInPieces& operator=(const FileInPieces&) = delete;

    // Opens the file, refusing what readWholeFile refuses except an empty file (the first pass
    // tells): false, with the system's error number in `error` (0 when it is not regular).
    bool open(const std::string& path, int* error = nullptr);

    // One pass from the first byte: `onPiece` receives pieces of about the piece size, each
    // cut after its last `cut` byte, the rest carried into the next piece (which grows to hold
    // a run longer than a piece); the last piece is whatever follows the last `cut` byte. No
    // piece is empty. false when a read failed (see error()) or `onPiece` returned false.
    bool pass(const std::function<bool(std::string_view piece)>& onPiece, char cut = '\n');

    // The bytes that the last whole pass read.
    uint64_t bytesRead() const { return lastPassBytes_; }
    // The system's error number of the read that failed, 0 when none did.
    int error() const { return error_; }
    // False when the passes may have seen different versions: whole passes that read different
    // numbers of bytes, or a file whose size or times are no longer what they were at opening.
    bool unchanged() const;

private:
    struct Identity {
        uint64_t size = 0;
        int64_t modified = 0, modifiedNanoseconds = 0, changed = 0, changedNanoseconds = 0;
        bool operator==(const Identity&) const = default;
    };
    bool identify(Identity& identity) const;

    int descriptor_ = -1;
    size_t pieceSize_;
    Identity opened_;
    std::string buffer_;
    int wholePasses_ = 0;
    uint64_t firstPassBytes_ = 0;
    uint64_t lastPassBytes_ = 0;
    bool passesAgree_ = true;
    int error_ = 0;
};

// A parse that reads the file itself, in passes over its pieces, into an empty itinerary; its
// result as a ParseBytes one. Given a file without bytes it must add nothing.
using ParsePieces = std::function<int32_t(FileInPieces& file, Itinerary& itinerary)>;

// readFileWith for a parse in pieces: the same refusals (the system's reason; an empty file),
// naming and `after`. When the file changed under the passes, what they read may come from two
// versions: the itinerary is then dropped and the file read again whole with `parseWhole`, the
// ParseBytes that gives what the parse in pieces gives.
int32_t readFileInPieces(const std::string& path, Itinerary& itinerary, const ParsePieces& parse,
                         ParseBytes parseWhole, AfterParse after = AfterParse::normalise,
                         RouteNaming naming = RouteNaming::afterFileTitle, size_t pieceSize = defaultPieceSize);

// Why the last read or write failed, where the reader or writer knows it ("line 3, column 14:
// mismatched tag", "truncated record at byte 1,234", an unusable template, the system's
// reason); empty when it does not. A parse or a writer sets it before failing; the dispatch
// takes it for its message. One per thread.
void setFailureReason(std::string reason);
std::string takeFailureReason();
// Tells why a binary file was read no further: the text of `id` with the byte offset, its
// thousands grouped as the interface language writes them.
void setReasonAtByte(TextId id, size_t offset);

}  // namespace mirovan
