#include "formats/binary/destinator.h"

#include <cerrno>
#include <new>
#include <string_view>

#include "core/code_page.h"
#include "core/file_frame.h"
#include "core/texts.h"
#include "core/output_file.h"
#include "core/byte_cursor.h"

namespace mirovan {
namespace {

// The kinds of destination the navigator writes; letter case counts.
constexpr std::u16string_view knownKinds[] = {u"City->Street", u"Street->City", u"Zip->Street", u"Intersection",
                                              u"Poi..."};
constexpr std::u16string_view writtenKind = u"City->Street";
constexpr int unusedTexts = 7;  // texts 3 to 9 of a record

bool isKnownKind(std::u16string_view kind) {
    for (std::u16string_view known : knownKinds)
        if (kind == known) return true;
    return false;
}

struct Destination {
    std::u16string name;
    double longitude = 0.0;
    double latitude = 0.0;
};

enum class RecordRead { whole, unknownKind, truncated };

// One whole record; the cursor is left where the record stops making sense otherwise.
RecordRead readRecord(ByteCursor& cursor, Destination& destination) {
    std::u16string kind;
    if (!cursor.utf16z(kind)) return RecordRead::truncated;
    if (!isKnownKind(kind)) return RecordRead::unknownKind;
    cursor.utf16z(destination.name);
    for (int i = 0; i < unusedTexts; ++i) cursor.skipUtf16z();
    cursor.skip(24);  // a 32-bit 1, four zero bytes and a first position
    cursor.f64le(destination.longitude);
    cursor.f64le(destination.latitude);
    cursor.skip(16);
    return cursor.ok() ? RecordRead::whole : RecordRead::truncated;
}

}  // namespace

int32_t parseDestinator(std::string_view bytes, Itinerary& itinerary) {
    ByteCursor cursor(bytes);
    try {
        Destination destination;
        while (!cursor.atEnd()) {
            const size_t recordStart = cursor.position();
            const RecordRead outcome = readRecord(cursor, destination);
            if (outcome != RecordRead::whole) {
                // The records read so far stand; a file that gave none says why.
                if (itinerary.isEmpty())
                    setReasonAtByte(outcome == RecordRead::unknownKind ? TextId::unknownDestinationKind
                                                                       : TextId::truncatedRecord,
                                    recordStart);
                break;
            }
            int32_t index = itinerary.append();
            if (index < 0) return 1;
            const std::string comment = utf16ToUtf8(destination.name);
            itinerary.setComment(index, comment.data(), comment.size());
            itinerary.setLongitude(index, float(destination.longitude));
            itinerary.setLatitude(index, float(destination.latitude));
        }
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

namespace {

void putDestinator(TextSink& sink, const Itinerary& itinerary) {
    std::string& out = sink.text;
    for (int32_t i = 0; i < itinerary.count(); ++i) {
        // The comment ends at its first zero byte, as a zero-terminated text does.
        const char* comment = itinerary.commentAt(i);
        const std::u16string name = utf8ToUtf16(comment ? std::string_view(comment) : std::string_view());
        const double longitude = itinerary.longitudeAt(i);
        const double latitude = itinerary.latitudeAt(i);
        putUtf16z(out, writtenKind);  // kind
        putUtf16z(out, name);         // name
        putUtf16z(out, name);         // the name again
        out.append(12, '\0');         // six empty texts
        putU32le(out, 1);
        putU32le(out, 0);
        putF64le(out, longitude);  // first position
        putF64le(out, latitude);
        putF64le(out, longitude);  // the position that is read
        putF64le(out, latitude);
        out.append(16, '\0');
        if (!sink.flushIfFull()) return;
    }
}

}  // namespace

std::string destinatorBytes(const Itinerary& itinerary) {
    return streamedText([&](TextSink& sink) { putDestinator(sink, itinerary); });
}

int32_t writeDestinator(const std::string& path, const Itinerary& itinerary, int32_t) {
    return writeStreamedFile(path, [&](TextSink& sink) { putDestinator(sink, itinerary); });
}

}  // namespace mirovan
