#include "core/file_frame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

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

TEST(ReadWholeFile, RefusesWhatIsNotAFileWithBytes) {
    test::TemporaryFolder folder;
    test::writeBytes(folder.file("empty.csv"), "");
    ASSERT_EQ(::mkfifo(folder.file("pipe.csv").c_str(), 0600), 0);
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {folder.file("empty.csv"), 0},
        {folder.file("pipe.csv"), 0},  // refused at once: nothing waits for a writer
        {folder.path().string(), EISDIR},
        {folder.file("missing.csv"), ENOENT},
    };
    for (const auto& row : cases) {
        std::string bytes = "left over";
        int error = -1;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(readWholeFile(row.path, bytes, &error)) << row.path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << row.path;
        EXPECT_TRUE(bytes.empty()) << row.path;
        EXPECT_EQ(error, row.error) << row.path;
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

    takeReadFailureReason();
    Itinerary missing;
    EXPECT_EQ(readFileWith(folder.file("missing.itn"), missing, acceptAsPoint), 1);
    EXPECT_EQ(takeReadFailureReason(), std::strerror(ENOENT));
}

}  // namespace
}  // namespace mirovan
