#include "support/test_support.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "core/format_registry.h"
#include "core/numbers.h"

extern char** environ;

namespace mirovan::test {

std::string gpxTrackDocument(const Itinerary& route, std::string_view creator, std::string_view trackName,
                             std::string_view inside) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"";
    out.append(creator).append("\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>");
    out.append(trackName).append("</name><trkseg>\n");
    for (int32_t i = 0; i < route.count(); ++i) {
        out += "<trkpt lat=\"";
        appendFixed(out, route.latitudeAt(i));
        out += "\" lon=\"";
        appendFixed(out, route.longitudeAt(i));
        if (inside.empty()) out += "\"/>\n";
        else out.append("\">").append(inside).append("</trkpt>\n");
    }
    out += "</trkseg></trk>\n</gpx>\n";
    return out;
}

int32_t readAs(std::string_view key, const std::string& path, Itinerary& itinerary, size_t pieceSize) {
    const int32_t row = rowForKey(key);
    EXPECT_GE(row, 0) << "no row has the key " << key;
    if (row < 0) return 1;
    return readWithRow(formatTable()[size_t(row)], path, itinerary, pieceSize);
}

int32_t runAsUnprivilegedUser(const std::function<int32_t()>& action) {
    if (geteuid() != 0) return action();
    const pid_t child = fork();
    if (child == 0) {
        const gid_t group = nobodyId;
        const uid_t user = nobodyId;
        if (setgroups(0, nullptr) != 0 || setresgid(group, group, group) != 0 || setresuid(user, user, user) != 0)
            _exit(255);
        _exit(std::min(action(), 254) & 0xFF);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

TemporaryFolder::TemporaryFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("mirovan-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code error;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    value ? (void)setenv(name, value, 1) : (void)unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment() {
    previous_ ? (void)setenv(name_.c_str(), previous_->c_str(), 1) : (void)unsetenv(name_.c_str());
}

ScopedLocale::ScopedLocale(const char* name) {
    const char* current = std::setlocale(LC_ALL, nullptr);
    previous_ = current ? current : "C";
    active_ = std::setlocale(LC_ALL, name) != nullptr;
}

ScopedLocale::~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

SettingsFolder::SettingsFolder() : variable_("MIROVAN_CONFIG_DIR", folder_.path().c_str()) {}

bool SettingsFolder::writeSettings(std::string_view contents) const {
    std::error_code error;
    std::filesystem::create_directories(folder_.path() / "mirovan", error);
    std::ofstream out(folder_.path() / "mirovan" / "settings.ini", std::ios::binary | std::ios::trunc);
    out.write(contents.data(), std::streamsize(contents.size()));
    return bool(out.flush());
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string fixturePath(std::string_view name) { return std::string(MIROVAN_FIXTURES_DIR) + "/" + std::string(name); }

static std::string hexAround(std::string_view bytes, size_t at) {
    std::string out;
    size_t from = at >= 16 ? at - 16 : 0;
    size_t to = std::min(bytes.size(), at + 16);
    char buffer[8];
    for (size_t i = from; i < to; ++i) {
        std::snprintf(buffer, sizeof buffer, i == at ? "[%02x]" : "%02x ", unsigned(uint8_t(bytes[i])));
        out += buffer;
    }
    return out;
}

std::string describeDifference(std::string_view expected, std::string_view actual) {
    if (expected == actual) return {};
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    std::ostringstream message;
    message << "first difference at byte " << at << " (expected " << expected.size() << " bytes, got "
            << actual.size() << ")\n  expected: " << hexAround(expected, at) << "\n  actual:   " << hexAround(actual, at);
    return message.str();
}

void expectMatchesGolden(std::string_view name, std::string_view actual) {
    const std::string path = fixturePath(name);
    const char* update = std::getenv("MIROVAN_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeBytes(path, actual);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << "missing golden file " << path << " (MIROVAN_UPDATE_GOLDEN=1 writes it)";
    std::string difference = describeDifference(readBytes(path), actual);
    EXPECT_TRUE(difference.empty()) << name << ": " << difference;
}

ScopedOutputWrite::ScopedOutputWrite(Write write) : calls_(systemOutputCalls()) {
    calls_.write = write;
    setOutputSystemCallsForTests(&calls_);
}
ScopedOutputWrite::~ScopedOutputWrite() { setOutputSystemCallsForTests(nullptr); }

namespace {
RecordedOutputCalls* recorder = nullptr;
}  // namespace

struct OutputCallRecorder {
    static void note(const std::string& call) {
        if (recorder && !(call == "write" && !recorder->calls_.empty() && recorder->calls_.back() == "write"))
            recorder->calls_.push_back(call);
    }
    static bool isFolder(int descriptor) {
        return recorder && std::find(recorder->folders_.begin(), recorder->folders_.end(), descriptor) != recorder->folders_.end();
    }
    static int openat(int folder, const char* path, int flags, mode_t mode) {
        const int descriptor = systemOutputCalls().openat(folder, path, flags, mode);
        const bool asFolder = (flags & O_DIRECTORY) != 0;
        if (recorder && asFolder && descriptor >= 0) recorder->folders_.push_back(descriptor);
        note(asFolder ? "openat(folder)" : "openat(file)");
        return descriptor;
    }
    static ssize_t write(int descriptor, const void* bytes, size_t count) {
        note("write");
        return systemOutputCalls().write(descriptor, bytes, count);
    }
    static int fsync(int descriptor) {
        note(isFolder(descriptor) ? "fsync(folder)" : "fsync(file)");
        return systemOutputCalls().fsync(descriptor);
    }
    static int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
        note("renameat");
        return systemOutputCalls().renameat(fromFolder, from, toFolder, to);
    }
    static int fchown(int descriptor, uid_t owner, gid_t group) {
        note("fchown");
        return systemOutputCalls().fchown(descriptor, owner, group);
    }
    static int fchmod(int descriptor, mode_t mode) {
        note("fchmod");
        return systemOutputCalls().fchmod(descriptor, mode);
    }
    static int unlinkat(int folder, const char* path, int flags) {
        note("unlinkat");
        return systemOutputCalls().unlinkat(folder, path, flags);
    }
};

RecordedOutputCalls::RecordedOutputCalls()
    : recording_{OutputCallRecorder::openat, OutputCallRecorder::write,  OutputCallRecorder::fsync,
                 OutputCallRecorder::renameat, OutputCallRecorder::fchown, OutputCallRecorder::fchmod,
                 OutputCallRecorder::unlinkat} {
    recorder = this;
    setOutputSystemCallsForTests(&recording_);
}
RecordedOutputCalls::~RecordedOutputCalls() {
    setOutputSystemCallsForTests(nullptr);
    recorder = nullptr;
}

void fillItinerary(Itinerary& itinerary, std::initializer_list<Point> points, const char* name) {
    itinerary.clear();
    for (const Point& point : points) {
        int32_t i = itinerary.append();
        itinerary.setLongitude(i, point.longitude);
        itinerary.setLatitude(i, point.latitude);
        if (point.comment) itinerary.setCommentText(i, point.comment);
        itinerary.setKind(i, point.kind);
    }
    if (name) itinerary.setName(name);
}

const std::string& gpsbabelPath() {
    static const std::string found = [] {
        const char* path = std::getenv("PATH");
        std::string_view folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
        while (true) {
            const size_t colon = folders.find(':');
            const std::string_view folder = folders.substr(0, colon);
            if (!folder.empty()) {
                const std::string candidate = std::string(folder) + "/gpsbabel";
                if (access(candidate.c_str(), X_OK) == 0) return candidate;
            }
            if (colon == std::string_view::npos) return std::string();
            folders.remove_prefix(colon + 1);
        }
    }();
    return found;
}

static std::string readAll(int descriptor) {
    std::string content;
    char buffer[4096];
    ssize_t n;
    while ((n = read(descriptor, buffer, sizeof buffer)) > 0) content.append(buffer, size_t(n));
    return content;
}

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const std::string& workingFolder) {
    ProcessResult result;
    int outPipe[2], errorPipe[2];
    if (pipe(outPipe) != 0 || pipe(errorPipe) != 0) return result;
    // The extra variables replace those of the same name: the C library takes the first one.
    auto nameOf = [](std::string_view variable) { return variable.substr(0, variable.find('=')); };
    std::vector<std::string> environmentTexts;
    for (char** variable = environ; *variable; ++variable) {
        const bool replaced = std::any_of(environment.begin(), environment.end(),
                                          [&](const std::string& extra) { return nameOf(extra) == nameOf(*variable); });
        if (!replaced) environmentTexts.emplace_back(*variable);
    }
    for (const std::string& extra : environment) environmentTexts.push_back(extra);
    std::vector<char*> environmentPointers;
    for (std::string& variable : environmentTexts) environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);
    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argumentPointers;
    for (std::string& argument : argumentTexts) argumentPointers.push_back(argument.data());
    argumentPointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errorPipe[0]);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t child = 0;
    int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argumentPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errorPipe[1]);
    if (spawned == 0) {
        // Standard error is small in every test; read it after standard output.
        result.out = readAll(outPipe[0]);
        result.errors = readAll(errorPipe[0]);
        int status = 0;
        waitpid(child, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(outPipe[0]);
    close(errorPipe[0]);
    return result;
}

}  // namespace mirovan::test
