#include "core/file_frame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace mirovan {
namespace {

// A file shortened by another program while it is read (a synchronising tool, an editor
// saving) gives the bytes read up to then, or a refusal; a mapping would die with SIGBUS.
TEST(ReadWholeFile, AFileShortenedWhileItIsReadGivesBytesOrARefusal) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("shrinking.itn");
    test::writeBytes(path, "");
    constexpr off_t fullSize = 4 << 20;
    int cutShort = 0;  // reads that got fewer bytes than the file first held
    for (int round = 0; round < 300; ++round) {
        ASSERT_EQ(::truncate(path.c_str(), fullSize), 0);  // sparse: cheap to grow again
        std::atomic<bool> started = false;
        std::thread truncating([&] {
            started = true;
            // At varying moments of the read: halfway, then to one byte or none.
            std::this_thread::sleep_for(std::chrono::microseconds(50 * (round % 10)));
            ::truncate(path.c_str(), fullSize / 2);
            ::truncate(path.c_str(), round % 2 ? 1 : 0);
        });
        while (!started) std::this_thread::yield();
        std::string bytes;
        int error = -1;
        const bool read = readWholeFile(path, bytes, &error);
        truncating.join();
        if (read) {
            EXPECT_LE(bytes.size(), size_t(fullSize));
            EXPECT_EQ(error, 0);
            if (bytes.size() < size_t(fullSize)) ++cutShort;
        } else {
            EXPECT_TRUE(bytes.empty());
            EXPECT_EQ(error, 0);  // it was read while empty
        }
    }
    // Not asserted: how often the thread wins the race depends on the machine.
    RecordProperty("readsCutShort", cutShort);
}

int32_t acceptWhole(std::string_view bytes, Itinerary& itinerary) {
    const int32_t index = itinerary.append();
    itinerary.setComment(index, bytes.data(), bytes.size());
    return 0;
}

// Each piece as a waypoint, each pass after the first starting a new itinerary.
int32_t acceptPieces(FileInPieces& file, Itinerary& itinerary) {
    itinerary.clear();
    return file.pass([&](std::string_view piece) { return acceptWhole(piece, itinerary) == 0; }) ? 0 : 1;
}

TEST(ReadWholeFile, RefusesWhatIsNotAFileWithBytes) {
    test::TemporaryFolder folder;
    test::writeBytes(folder.file("empty.csv"), "");
    ASSERT_EQ(::mkfifo(folder.file("pipe.csv").c_str(), 0600), 0);
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {folder.file("empty.csv"), 0},
        {folder.file("pipe.csv"), 0},  // refused: an open that waited for a writer would never return
        {folder.path().string(), EISDIR},
        {folder.file("missing.csv"), ENOENT},
    };
    for (const auto& row : cases) {
        std::string bytes = "left over";
        int error = -1;
        EXPECT_FALSE(readWholeFile(row.path, bytes, &error)) << row.path;
        EXPECT_TRUE(bytes.empty()) << row.path;
        EXPECT_EQ(error, row.error) << row.path;

        // The frame that reads in pieces refuses the same, with the system's reason.
        takeFailureReason();
        Itinerary itinerary;
        EXPECT_EQ(readFileInPieces(row.path, itinerary, acceptPieces, acceptWhole), 1) << row.path;
        EXPECT_EQ(takeFailureReason(), row.error ? std::strerror(row.error) : "") << row.path;
        EXPECT_TRUE(itinerary.isEmpty()) << row.path;
    }
}

int32_t acceptAsPoint(std::string_view bytes, Itinerary& itinerary) {
    if (bytes != "point") return 1;
    itinerary.append();
    return 0;
}

TEST(ReadFileWith, GivesTheSystemsReasonAndNamesAnUnnamedRouteAfterTheFile) {
    test::TemporaryFolder folder;
    test::writeBytes(folder.file("Tour de France.itn"), "point");
    Itinerary itinerary;
    ASSERT_EQ(readFileWith(folder.file("Tour de France.itn"), itinerary, acceptAsPoint), 0);
    EXPECT_STREQ(itinerary.getName(), "Tour de France");

    takeFailureReason();
    Itinerary missing;
    EXPECT_EQ(readFileWith(folder.file("missing.itn"), missing, acceptAsPoint), 1);
    EXPECT_EQ(takeFailureReason(), std::strerror(ENOENT));
}

// Pieces end after their last line feed; what follows is carried into the next piece, which
// grows when a line is longer than a piece. Together they are the file.
TEST(FileInPieces, CutsEachPieceAfterItsLastLineFeed) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("lines.txt");
    const struct {
        std::string bytes;
        size_t pieceSize;
        std::vector<std::string> pieces;
    } cases[] = {
        {"ab\ncd\nef", 4, {"ab\n", "cd\n", "ef"}},
        {"ab\ncd\nef\n", 100, {"ab\ncd\nef\n"}},
        {"a long line\nb\n", 2, {"a long line\n", "b\n"}},
        {"\n\n", 1, {"\n", "\n"}},
        {"no feed at all", 3, {"no feed at all"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.bytes);
        test::writeBytes(path, row.bytes);
        FileInPieces file(row.pieceSize);
        ASSERT_TRUE(file.open(path));
        for (int round = 0; round < 2; ++round) {  // a second pass starts again at the first byte
            std::vector<std::string> pieces;
            ASSERT_TRUE(file.pass([&](std::string_view piece) {
                pieces.emplace_back(piece);
                return true;
            }));
            EXPECT_EQ(pieces, row.pieces);
            EXPECT_EQ(file.bytesRead(), row.bytes.size());
        }
        EXPECT_TRUE(file.unchanged());
    }
}

TEST(ReadFileInPieces, NamesAndNormalisesAsTheWholeFileFrameDoes) {
    test::TemporaryFolder folder;
    test::writeBytes(folder.file("Tour de France.csv"), "a\nb\n");
    Itinerary itinerary;
    ASSERT_EQ(readFileInPieces(folder.file("Tour de France.csv"), itinerary, acceptPieces, acceptWhole,
                               AfterParse::normalise, RouteNaming::afterFileTitle, 2),
              0);
    EXPECT_STREQ(itinerary.getName(), "Tour de France");
    ASSERT_EQ(itinerary.count(), 2);
    EXPECT_STREQ(itinerary.commentAt(1), "b\n");
    EXPECT_EQ(itinerary.kindAt(1), kindDestination);
}

// A file rewritten between the passes: what they read may come from two versions, so the
// file is read again whole, as it is now.
TEST(ReadFileInPieces, AFileChangedBetweenThePassesIsReadAgainWhole) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("changing.txt");
    test::writeBytes(path, "first\n");
    const ParsePieces rewriteBetweenPasses = [&](FileInPieces& file, Itinerary& itinerary) {
        acceptPieces(file, itinerary);
        test::writeBytes(path, "second, longer\n");
        return acceptPieces(file, itinerary);
    };
    Itinerary itinerary;
    ASSERT_EQ(readFileInPieces(path, itinerary, rewriteBetweenPasses, acceptWhole, AfterParse::asParsed), 0);
    ASSERT_EQ(itinerary.count(), 1);
    EXPECT_STREQ(itinerary.commentAt(0), "second, longer\n");
}

}  // namespace
}  // namespace mirovan
