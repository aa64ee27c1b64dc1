#include "core/output_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <functional>
#include <thread>

#include "core/clock.h"
#include "core/removal_on_signal.h"
#include "formats/binary/destinator.h"
#include "formats/journey/journey_writer.h"
#include "formats/text/csv.h"
#include "formats/text/magellan.h"
#include "formats/text/navigon.h"
#include "formats/text/ozi.h"
#include "formats/text/ozi_ce.h"
#include "formats/text/pcx5.h"
#include "formats/text/tomtom.h"
#include "formats/xml/gpx.h"
#include "formats/xml/kml.h"
#include "formats/xml/rdn.h"
#include "support/test_support.h"

namespace mirovan {
namespace {

namespace fs = std::filesystem;

// An itinerary whose files are megabytes long.
void fillManyWaypoints(Itinerary& itinerary, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = itinerary.append();
        itinerary.setLongitude(index, float(i % 360) - 180.0f);
        itinerary.setLatitude(index, float(i % 180) - 90.0f);
        itinerary.setCommentText(index, ("Stop " + std::to_string(i)).c_str());
    }
    itinerary.setName("Long way");
}

// Names in the folder, sorted: what a write left beside its target.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// The seam's write: the first `writeBudget` bytes go out, then the disk is full.
size_t writeBudget = 0;
ssize_t writeUntilBudgetSpent(int descriptor, const void* bytes, size_t count) {
    if (writeBudget == 0) {
        errno = ENOSPC;
        return -1;
    }
    const size_t granted = std::min(count, writeBudget);
    writeBudget -= granted;
    return ::write(descriptor, bytes, granted);
}

// A folder where writes run out of space: a small tmpfs mounted on it when the tests may mount
// (they run as root), else, from runOutOfSpace() on, every output file failing after its first
// 4,096 bytes.
class FullFolder {
public:
    explicit FullFolder(bool realFileSystem) : real_(realFileSystem) {
        mounted_ = real_ && geteuid() == 0 &&
                   ::mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") == 0;
    }
    ~FullFolder() {
        if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;
    // False when a real file system was asked for and could not be mounted.
    bool usable() const { return mounted_ || !real_; }
    // The tmpfs has room for small files only; the seam starts counting here.
    void runOutOfSpace() {
        if (real_) return;
        writeBudget = 4096;
        full_.emplace(writeUntilBudgetSpent);
    }
    const fs::path& path() const { return folder_.path(); }
    std::string file(std::string_view name) const { return folder_.file(name); }

private:
    test::TemporaryFolder folder_;
    bool real_;
    bool mounted_ = false;
    std::optional<test::ScopedOutputWrite> full_;
};

TEST(OutputFile, AFullDiskLeavesTheExistingTargetByteForByte) {
    using Writer = std::function<int32_t(const std::string&, const Itinerary&)>;
    const struct {
        const char* name;
        Writer write;
    } writers[] = {
        {"x.csv", [](const std::string& path, const Itinerary& route) { return writeCsv(path, route, 0); }},
        {"x.gpx", [](const std::string& path, const Itinerary& route) { return writeGpx(path, route, 0); }},
        {"x.axe", [](const std::string& path, const Itinerary& route) {
             return writeJourneyFromTemplate(path, route, std::nullopt);
         }}};
    Itinerary small;
    test::fillItinerary(small, {{2.35f, 48.85f, "Paris"}, {4.83f, 45.76f, "Lyon"}});
    Itinerary large;
    fillManyWaypoints(large, 50000);
    for (const bool realFileSystem : {true, false}) {
        for (const auto& writer : writers) {
            SCOPED_TRACE(std::string(writer.name) + (realFileSystem ? " on a full tmpfs" : " through the seam"));
            FullFolder folder(realFileSystem);
            if (!folder.usable()) continue;  // not root: the seam still runs
            const std::string target = folder.file(writer.name);
            ASSERT_EQ(writer.write(target, small), 0);
            folder.runOutOfSpace();
            const std::string before = test::readBytes(target);
            const mode_t modeBefore = modeOf(target);
            EXPECT_NE(writer.write(target, large), 0);
            EXPECT_EQ(test::readBytes(target), before);
            EXPECT_EQ(modeOf(target), modeBefore);
            EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{writer.name});  // no temporary file left
        }
    }
}

ssize_t slowWrite(int descriptor, const void* bytes, size_t count) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return ::write(descriptor, bytes, std::min<size_t>(count, 64 * 1024));
}

// A writer killed with SIGKILL runs no code to clean up: what it leaves is its temporary file,
// with the bytes written so far, beside a target that still holds its old bytes.
TEST(OutputFile, AWriterKilledMidWriteLeavesTheOldTargetWhole) {
    test::TemporaryFolder folder;
    const std::string target = folder.file("x.gpx");
    const std::string old = "<gpx>the route that was here</gpx>\n";
    test::writeBytes(target, old);
    Itinerary large;
    fillManyWaypoints(large, 100000);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Slowed down so that the parent sees the temporary file grow; the writer is the real one.
        const test::ScopedOutputWrite slow(slowWrite);
        _exit(writeGpx(target, large, 0) == 0 ? 0 : 1);
    }
    std::string temporary;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (temporary.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : namesIn(folder.path())) {
            std::error_code error;
            if (name != "x.gpx" && fs::file_size(folder.path() / name, error) > 0 && !error) temporary = name;
        }
        if (temporary.empty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(temporary.empty()) << "no temporary file with bytes appeared beside the target";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended before it was killed";
    EXPECT_EQ(test::readBytes(target), old);
    EXPECT_EQ(temporary.rfind(".x.gpx.", 0), 0u) << temporary;  // hidden, named after its target
}

TEST(OutputFile, StreamsThroughItsBufferAndReplacesTheTargetOnlyOnCommit) {
    test::TemporaryFolder folder;
    const std::string target = folder.file("out.txt");
    test::writeBytes(target, "old");
    std::string expected;
    {
        OutputFile output;
        ASSERT_EQ(output.open(target), 0);
        // More than two buffers' worth, in lines, as a writer appends them.
        for (int i = 0; expected.size() < 2 * OutputFile::bufferCapacity + 100; ++i) {
            const std::string line = "line " + std::to_string(i) + "\n";
            output.buffer() += line;
            expected += line;
            ASSERT_EQ(output.flushIfFull(), 0);
        }
        ASSERT_EQ(output.append(std::string(3 * OutputFile::bufferCapacity, 'z')), 0);  // a long run
        expected += std::string(3 * OutputFile::bufferCapacity, 'z');
        EXPECT_EQ(test::readBytes(target), "old");
        EXPECT_EQ(namesIn(folder.path()).size(), 2u);  // the target and the temporary file
        ASSERT_EQ(output.commit(), 0);
    }
    EXPECT_TRUE(test::readBytes(target) == expected);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"out.txt"});

    {
        OutputFile abandoned;  // a writer that fails before it commits
        ASSERT_EQ(abandoned.open(target), 0);
        abandoned.append("never seen");
    }
    EXPECT_TRUE(test::readBytes(target) == expected);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"out.txt"});
}

// The writers stream their file through the buffer, flushing between records; their text
// functions build the same bytes in one string. Files of several buffers must match them.
TEST(OutputFile, StreamingWritersWriteTheBytesOfTheirTextFunctions) {
    using Writer = int32_t (*)(const std::string&, const Itinerary&, int32_t);
    using Text = std::function<std::string(const Itinerary&)>;
    const struct {
        const char* name;
        Writer write;
        Text text;
    } writers[] = {
        {"x.csv", writeCsv, csvText},
        {"x.itn", writeTomTom, tomTomText},
        {"x.navigon", writeNavigon, navigonText},
        {"x.rte", writeOzi, oziText},
        {"x.rt2", writeOziCe, oziCeText},
        {"x.pcx5", writePcx5, [](const Itinerary& it) { return pcx5Text(it, currentUtcTime()); }},
        {"x.mag", writeMagellan, [](const Itinerary& route) { return magellanText(route, "", false); }},
        {"x.gpx", writeGpx, [](const Itinerary& route) { return gpxText(route, 0, currentUtcTime()); }},
        {"x.kml", writeKml, [](const Itinerary& route) { return kmlText(route, 0); }},
        {"x.rdn", writeRdn, [](const Itinerary& route) { return rdnText(route, currentLocalTime()); }},
        {"x.dat", writeDestinator, destinatorBytes},
    };
    const test::ScopedEnvironment frozenClock("SOURCE_DATE_EPOCH", "1700000000");
    Itinerary large;
    fillManyWaypoints(large, 70000);
    test::TemporaryFolder folder;
    for (const auto& writer : writers) {
        const std::string target = folder.file(writer.name);
        ASSERT_EQ(writer.write(target, large, 0), 0) << writer.name;
        const std::string expected = writer.text(large);
        EXPECT_GT(expected.size(), OutputFile::bufferCapacity + OutputFile::bufferCapacity / 2) << writer.name;
        EXPECT_TRUE(test::readBytes(target) == expected) << writer.name;  // no megabytes of diff in the log
    }
}

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST(OutputFile, TheTargetKeepsWhatItWas) {
    test::TemporaryFolder folder;
    const ScopedUmask umask(002);
    const struct {
        const char* name;
        int mode;  // -1: no file there yet
        mode_t expected;
    } cases[] = {
        {"private.csv", 0600, 0600},
        {"shared.csv", 0640, 0640},
        {"program.csv", 0755, 0755},
        {"new.csv", -1, 0664},  // 0666 less the umask
    };
    for (const auto& row : cases) {
        const std::string path = folder.file(row.name);
        if (row.mode >= 0) {
            test::writeBytes(path, "old");
            ASSERT_EQ(::chmod(path.c_str(), mode_t(row.mode)), 0);
        }
        ASSERT_EQ(writeWholeFile(path, "new"), 0) << row.name;
        EXPECT_EQ(test::readBytes(path), "new") << row.name;
        EXPECT_EQ(modeOf(path), row.expected) << row.name;
    }

    // A named pipe (or a device) is written into: a rename would put a file in its place.
    const std::string pipe = folder.file("pipe.csv");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(writeWholeFile(pipe, "nobody reads"), ENXIO);  // at once, not waiting for a reader
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(writeWholeFile(pipe, "into the pipe"), 0);
    char received[32] = {};
    EXPECT_EQ(::read(reader, received, sizeof received), ssize_t(13));
    ::close(reader);
    EXPECT_STREQ(received, "into the pipe");
    EXPECT_TRUE(fs::is_fifo(pipe));

    // A folder is refused, and nothing is created beside it.
    fs::create_directory(folder.file("folder.csv"));
    const std::vector<std::string> before = namesIn(folder.path());
    EXPECT_EQ(writeWholeFile(folder.file("folder.csv"), "x"), EISDIR);
    EXPECT_EQ(namesIn(folder.path()), before);
    EXPECT_EQ(writeWholeFile(folder.file("no/such/folder.csv"), "x"), ENOENT);
}

// Links are followed as cp follows them: the link stays, the file it ends at gets the bytes, and
// a link that cannot be followed fails with the system's reason instead of being replaced.
TEST(OutputFile, SymbolicLinksAreFollowedAndKept) {
    test::TemporaryFolder folder;
    fs::create_directory(folder.file("sub"));
    test::writeBytes(folder.file("existing.csv"), "old");
    const struct {
        const char* link;
        std::vector<std::pair<const char*, std::string>> links;  // link name -> what it names
        int32_t expected;
        const char* receiver;  // the file that must hold the bytes afterwards, null for a failure
    } cases[] = {
        {"to-existing.csv", {{"to-existing.csv", "existing.csv"}}, 0, "existing.csv"},
        {"to-new.csv", {{"to-new.csv", "new.csv"}}, 0, "new.csv"},  // created, as cp creates it
        {"absolute.csv", {{"absolute.csv", folder.file("sub/absolute-target.csv")}}, 0, "sub/absolute-target.csv"},
        // A relative link inside sub/ names a file beside itself, not beside the first link.
        {"chain.csv", {{"chain.csv", "sub/next.csv"}, {"sub/next.csv", "../chained.csv"}}, 0, "chained.csv"},
        {"into-missing.csv", {{"into-missing.csv", "missing/file.csv"}}, ENOENT, nullptr},
        {"loop-a.csv", {{"loop-a.csv", "loop-b.csv"}, {"loop-b.csv", "loop-a.csv"}}, ELOOP, nullptr},
        {"self.csv", {{"self.csv", "self.csv"}}, ELOOP, nullptr},
        {"to-folder.csv", {{"to-folder.csv", "sub"}}, EISDIR, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.link);
        for (const auto& [name, named] : row.links) fs::create_symlink(named, folder.file(name));
        const std::vector<std::string> before = namesIn(folder.path()), beforeSub = namesIn(folder.file("sub"));
        EXPECT_EQ(writeWholeFile(folder.file(row.link), "through the link"), row.expected);
        for (const auto& [name, named] : row.links) {
            EXPECT_TRUE(fs::is_symlink(folder.file(name))) << name;
            std::error_code error;
            EXPECT_EQ(fs::read_symlink(folder.file(name), error).string(), named) << name;
        }
        if (row.receiver) {
            EXPECT_EQ(test::readBytes(folder.file(row.receiver)), "through the link");
        } else {
            // Nothing was created, neither beside the link nor beside what it names.
            EXPECT_EQ(namesIn(folder.path()), before);
            EXPECT_EQ(namesIn(folder.file("sub")), beforeSub);
        }
    }
}

int32_t writeAsUnprivilegedUser(const std::string& path, std::string_view bytes) {
    return test::runAsUnprivilegedUser([&] { return writeWholeFile(path, bytes); });
}

// The rename needs only the folder's permission: without the check a file the user may not
// write would be replaced all the same.
TEST(OutputFile, AFileTheUserMayNotWriteIsRefusedAndUntouched) {
    const bool root = geteuid() == 0;
    test::TemporaryFolder folder;
    // A folder the writer may write into, so that only the file's own permission refuses.
    ASSERT_EQ(::chmod(folder.path().c_str(), root ? 0777 : 0700), 0);
    const struct {
        const char* name;
        mode_t mode;
        bool ownedByTheWriter;
    } cases[] = {
        {"read-only.csv", 0444, true},
        {"another-users.csv", 0644, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Only root can give the file to another user (or to the child's "nobody").
        if (!root && !row.ownedByTheWriter) continue;
        const std::string path = folder.file(row.name);
        test::writeBytes(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
        if (root && row.ownedByTheWriter) {
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
        const std::vector<std::string> before = namesIn(folder.path());
        EXPECT_EQ(writeAsUnprivilegedUser(path, "new"), EACCES);
        EXPECT_EQ(test::readBytes(path), "old");
        EXPECT_EQ(modeOf(path), row.mode);
        EXPECT_EQ(namesIn(folder.path()), before);
    }
}

// Root writes a read-only file as cp does for root; the mode stays what it was.
TEST(OutputFile, RootReplacesAReadOnlyFileAndKeepsItsMode) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may write a file of mode 0444";
    }
    test::TemporaryFolder folder;
    const std::string path = folder.file("read-only.csv");
    test::writeBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(writeWholeFile(path, "new"), 0);
    EXPECT_EQ(test::readBytes(path), "new");
    EXPECT_EQ(modeOf(path), mode_t(0444));
}

// Root replaces another user's file as cp -p would: owner and group stay, and since a change of
// owner clears the set-id bits, the mode is set after the owner (a 04755 file stays 04755).
TEST(OutputFile, RootKeepsTheOwnerGroupAndSetIdBitsOfAReplacedFile) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    test::TemporaryFolder folder;
    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
    } cases[] = {
        {"nobodys.csv", 65534, 65534, 0644},
        {"set-user-id.csv", 65534, 65534, 04755},
        {"group-only.csv", 0, 65534, 02755},  // only the group differs from the writer's
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = folder.file(row.name);
        test::writeBytes(path, "old");
        ASSERT_EQ(::chown(path.c_str(), row.owner, row.group), 0);
        ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
        ASSERT_EQ(writeWholeFile(path, "new"), 0);
        EXPECT_EQ(test::readBytes(path), "new");
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, row.owner);
        EXPECT_EQ(status.st_gid, row.group);
        EXPECT_EQ(status.st_mode & 07777, row.mode);
    }
}

}  // namespace
}  // namespace mirovan

namespace mirovan {
namespace {

// The system calls of one write, in order: a flushed write reaches the device before its name
// does, and the name before the program says it is there; an ordinary one is not flushed.
TEST(OutputFile, DurableWritesFlushTheFileThenRenameThenFlushTheFolder) {
    const struct {
        const char* label;
        bool durable;
        bool targetExists;
        std::vector<std::string> calls;
    } cases[] = {
        {"durable_new", true, false, {"openat(file)", "write", "fsync(file)", "renameat", "openat(folder)", "fsync(folder)"}},
        {"durable_replacing", true, true,
         {"openat(file)", "fchmod", "write", "fsync(file)", "renameat", "openat(folder)", "fsync(folder)"}},
        {"ordinary_new", false, false, {"openat(file)", "write", "renameat"}},
        {"ordinary_replacing", false, true, {"openat(file)", "fchmod", "write", "renameat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::TemporaryFolder folder;
        const std::string target = folder.file("x.csv");
        if (c.targetExists) test::writeBytes(target, "old");
        std::optional<DurableWrites> durable;
        if (c.durable) durable.emplace();
        test::RecordedOutputCalls recorded;
        ASSERT_EQ(writeWholeFile(target, "new bytes"), 0);
        EXPECT_EQ(recorded.calls(), c.calls);
        EXPECT_EQ(test::readBytes(target), "new bytes");
    }
}

// Relative to a folder's descriptor, whatever the working folder: the temporary file and the
// rename happen there, and a link at the target's name is replaced, not followed out of it.
TEST(OutputFile, WritesInAFolderStayInThatFolder) {
    test::TemporaryFolder folder, elsewhere;
    test::writeBytes(elsewhere.file("victim"), "kept");
    fs::create_symlink(elsewhere.file("victim"), folder.file("linked.csv"));
    const int descriptor = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    {
        const WritesInFolder inFolder(descriptor);
        const DurableWrites durable;
        EXPECT_EQ(writeWholeFile("plain.csv", "a"), 0);
        EXPECT_EQ(writeWholeFile("linked.csv", "b"), 0);
    }
    ::close(descriptor);
    EXPECT_EQ(test::readBytes(folder.file("plain.csv")), "a");
    EXPECT_EQ(test::readBytes(folder.file("linked.csv")), "b");
    EXPECT_FALSE(fs::is_symlink(folder.file("linked.csv")));
    EXPECT_EQ(test::readBytes(elsewhere.file("victim")), "kept");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"linked.csv", "plain.csv"}));
    EXPECT_EQ(namesIn(elsewhere.path()), std::vector<std::string>{"victim"});
}

// Straight into a descriptor: no file is made or renamed, the bytes arrive as written, and a
// reader that has gone is told apart from other failures.
TEST(OutputFile, WritesToADescriptorGoStraightThrough) {
    test::TemporaryFolder folder;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    {
        const WritesToDescriptor toPipe(ends[1]);
        test::RecordedOutputCalls recorded;
        EXPECT_EQ(writeWholeFile(folder.file("never.csv"), "through"), 0);
        EXPECT_EQ(recorded.calls(), std::vector<std::string>{"write"});
        EXPECT_FALSE(toPipe.readerGone());
    }
    char got[16] = {};
    EXPECT_EQ(::read(ends[0], got, sizeof got), 7);
    EXPECT_EQ(std::string(got), "through");
    EXPECT_TRUE(namesIn(folder.path()).empty());
    ::close(ends[0]);
    // Without a reader the write fails with EPIPE (SIGPIPE ignored here, as the handler of the
    // command line returns).
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    {
        const WritesToDescriptor toPipe(ends[1]);
        EXPECT_EQ(writeWholeFile(folder.file("never.csv"), "lost"), EPIPE);
        EXPECT_TRUE(toPipe.readerGone());
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    ::close(ends[1]);
    EXPECT_TRUE(namesIn(folder.path()).empty());
}

// An interrupted conversion takes its temporary file with it, in the working folder's terms
// or in a folder's descriptor; the old target stays as it was.
TEST(OutputFile, AnInterruptedWriterRemovesItsTemporaryFile) {
    const struct {
        int signalNumber;
        bool inFolder;
    } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGTERM, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signalNumber)) + (c.inFolder ? " in a folder" : ""));
        test::TemporaryFolder folder;
        const std::string target = folder.file("x.gpx");
        test::writeBytes(target, "old");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            removeFilesOnSignals();
            const int descriptor = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            std::optional<WritesInFolder> inFolder;
            if (c.inFolder) inFolder.emplace(descriptor);
            OutputFile output;
            if (output.open(c.inFolder ? "x.gpx" : target) != 0 || output.append("half a route") != 0) _exit(3);
            output.buffer() += std::string(OutputFile::bufferCapacity, 'x');
            if (output.flushIfFull() != 0 || namesIn(folder.path()).size() != 2) _exit(4);  // the temporary file is there
            ::raise(c.signalNumber);
            _exit(5);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signalNumber);
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"x.gpx"});
        EXPECT_EQ(test::readBytes(target), "old");
    }
}

}  // namespace
}  // namespace mirovan
