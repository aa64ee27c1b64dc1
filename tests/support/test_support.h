// Shared test helpers: temporary folders, the environment and the settings folder for a scope,
// whole-file reading and writing, golden files, the gpsbabel peer, and how the cases of a
// parameterised suite are printed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_frame.h"
#include "core/itinerary.h"
#include "core/output_file.h"

namespace mirovan::test {

// The reader of the format table's row `key` as the dispatch runs it (readWithRow), so that a
// test reads through the row's own parse, naming and reading in pieces. A key no row has
// fails the test and refuses the file.
int32_t readAs(std::string_view key, const std::string& path, Itinerary& itinerary,
               size_t pieceSize = defaultPieceSize);
// The same as a value, for the tables of cases.
struct RowReader {
    const char* key;
    int32_t operator()(const std::string& path, Itinerary& itinerary) const { return readAs(key, path, itinerary); }
};

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Sets (or, with null, removes) an environment variable for the scope; the old value comes
// back at its end, also when an assertion ends the test early.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Sets the process locale (LC_ALL) for the scope and restores the previous one at its end.
// `active()` is false when the locale is not installed (the locale is then unchanged).
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

// The output files' write(2) replaced by `write` for the scope (the other system calls stay
// the system's); the system's comes back at its end.
class ScopedOutputWrite {
public:
    using Write = ssize_t (*)(int descriptor, const void* bytes, size_t count);
    explicit ScopedOutputWrite(Write write);
    ~ScopedOutputWrite();
    ScopedOutputWrite(const ScopedOutputWrite&) = delete;
    ScopedOutputWrite& operator=(const ScopedOutputWrite&) = delete;

private:
    OutputSystemCalls calls_;
};

// While it lives, the output files' system calls are the system's, each also recorded by name
// in order: "openat(file)" (a file created or opened), "openat(folder)", "write" (a run of
// writes recorded once), "fsync(file)", "fsync(folder)", "renameat", "fchown", "fchmod",
// "unlinkat". One at a time.
class RecordedOutputCalls {
public:
    RecordedOutputCalls();
    ~RecordedOutputCalls();
    RecordedOutputCalls(const RecordedOutputCalls&) = delete;
    RecordedOutputCalls& operator=(const RecordedOutputCalls&) = delete;
    const std::vector<std::string>& calls() const { return calls_; }

private:
    friend struct OutputCallRecorder;
    std::vector<std::string> calls_;
    std::vector<int> folders_;  // descriptors opened as folders
    OutputSystemCalls recording_;
};

// Points the configuration folder (MIROVAN_CONFIG_DIR, where the template setting lives) at
// a fresh folder for the life of the object.
class SettingsFolder {
public:
    SettingsFolder();
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;
    std::string file(std::string_view name) const { return folder_.file(name); }
    const TemporaryFolder& folder() const { return folder_; }
    // Writes mirovan/settings.ini in the folder; false when it cannot be written.
    bool writeSettings(std::string_view contents) const;

private:
    TemporaryFolder folder_;
    ScopedEnvironment variable_;
};

// The user id of "nobody", whom a test running as root becomes to meet the permissions of files.
inline constexpr unsigned nobodyId = 65534;

// What `action` returns (0 to 254) when an unprivileged user runs it: this process when it is
// one, else a child that has given up root for nobody, as root may read and write any file.
// -1 when the child could not become nobody or did not end by itself.
int32_t runAsUnprivilegedUser(const std::function<int32_t()>& action);

// The whole file; empty when it cannot be read.
std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, std::string_view bytes);
std::string fixturePath(std::string_view name);

// Compares bytes exactly; on a difference, says where and shows both sides around it in hex.
// Returns an empty text when equal.
std::string describeDifference(std::string_view expected, std::string_view actual);
// Compares `actual` with the golden file tests/fixtures/<name> (a family's golden/ folder); with
// MIROVAN_UPDATE_GOLDEN=1 in the environment it rewrites the golden file instead.
void expectMatchesGolden(std::string_view name, std::string_view actual);

struct Point {
    float longitude;
    float latitude;
    const char* comment;  // null: no comment
    int32_t kind = 1;
};
// An itinerary of these points, kinds as given.
void fillItinerary(Itinerary& itinerary, std::initializer_list<Point> points, const char* name = nullptr);

// A GPX 1.1 track of the route's points, one trkpt a line with six decimals; `inside` is what
// each trkpt holds (none: an empty element).
std::string gpxTrackDocument(const Itinerary& route, std::string_view creator, std::string_view trackName,
                             std::string_view inside = {});

// Result of running a program: exit status and what it printed.
struct ProcessResult {
    int status = -1;
    std::string out;
    std::string errors;
};
// Runs the executable with the arguments (no shell) and the extra environment "NAME=VALUE".
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {}, const std::string& workingFolder = "");

// The gpsbabel program of the interoperability tests, found on PATH as a shell would; empty
// when it is not installed (the tests that need it are then skipped).
const std::string& gpsbabelPath();
inline bool hasGpsbabel() { return !gpsbabelPath().empty(); }

// The cases of a parameterised suite carry a `label`: gtest prints a case by its label in its
// messages ("where GetParam() = ...") instead of the bytes of the structure, which hold
// addresses that change from run to run.
template <class Case>
concept LabelledCase = requires(const Case& c) { std::string_view(c.label); };
template <LabelledCase Case>
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.label;
}
// The name generator of such a suite: each case is named by its label (letters, digits and
// underscores, as gtest requires).
struct CaseLabel {
    template <class ParameterInfo>
    std::string operator()(const ParameterInfo& info) const {
        return std::string(info.param.label);
    }
};
inline constexpr CaseLabel caseLabel{};

// gtest finds PrintTo by argument-dependent lookup, in the namespace of the case structure:
// the cases live in the anonymous namespace of their test file, which is this one.
namespace {
using test::PrintTo;
}

}  // namespace mirovan::test

namespace mirovan {
namespace {
using test::PrintTo;
}
}  // namespace mirovan
