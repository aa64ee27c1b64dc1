#include "formats/journey/compound_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/file_frame.h"
#include "core/format_registry.h"
#include "core/texts.h"
#include "formats/journey/gsf_library.h"
#include "formats/journey/journey_reader.h"
#include "formats/journey/journey_test_support.h"

namespace mirovan {
namespace {

using test::Element;

// The embedded template's top-level streams, in the order the compound-file directory sorts
// them (shorter names first), with their sizes.
const std::vector<std::pair<std::string, uint64_t>> templateStreams = {
    {"Journey", 428},
    {"Contents", 208},
    {"UserData", 0},
    {"Highlights", 6},
    {"Annotations", 16},
    {"\x05SummaryInformation", 520},
    {"\x05Olhud5yvVwudb10uAaq5ezn4Ac", 324},
    {"\x05SebiesnrMkudrfcoIaamtykdDa", 176},
};

std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(CompoundFile, ListsTheEmbeddedTemplateStreamsWithTheirSizes) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("template.axe");
    test::writeBytes(path, test::embeddedTemplate());
    CompoundFile file;
    ASSERT_EQ(file.open(path), 0);
    std::vector<std::pair<std::string, uint64_t>> listed;
    for (const CompoundElement& element : file.elements()) {
        EXPECT_FALSE(element.isStorage) << element.name;
        listed.emplace_back(element.name, element.size);
    }
    // The last set holds the home-page address of the build; a longer one than the default
    // makes it grow.
    ASSERT_EQ(listed.size(), templateStreams.size());
    EXPECT_GE(listed.back().second, templateStreams.back().second);
    if (listed.back().second == templateStreams.back().second) {
        EXPECT_EQ(test::embeddedTemplate().size(), 5120u);
    }
    listed.back().second = templateStreams.back().second;
    EXPECT_EQ(listed, templateStreams);
}

// The embedded template read by two readers that share nothing with this program.
TEST(CompoundFile, EmbeddedTemplateReadsInIndependentReaders) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("template.axe");
    test::writeBytes(path, test::embeddedTemplate());
    bool ranOne = false;

    if (std::filesystem::exists("/usr/bin/gsf")) {
        ranOne = true;
        test::ProcessResult listing = test::runProgram("/usr/bin/gsf", {"list", path});
        ASSERT_EQ(listing.status, 0) << listing.errors;
        for (const auto& [name, size] : templateStreams) {
            EXPECT_NE(listing.out.find(std::to_string(size) + " " + name + "\n"), std::string::npos) << name;
        }
    }
    // olefile, strict about defects, with the summary information and the journey version.
    const char* script =
        "import sys, olefile\n"
        "o = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)\n"
        "for e in o.listdir():\n"
        "    print(repr('/'.join(e)), o.get_size('/'.join(e)))\n"
        "m = o.get_metadata()\n"
        "print(m.author.decode(), '|', m.title.decode(), '|', m.creating_application.decode())\n"
        "print(o.getproperties('\\x05Olhud5yvVwudb10uAaq5ezn4Ac')[0x60002])\n";
    test::ProcessResult olefile = test::runProgram("/usr/bin/python3", {"-c", script, path});
    if (olefile.status == 0) {
        ranOne = true;
        for (const auto& [name, size] : templateStreams) {
            const std::string shown = name[0] == '\x05' ? "'\\x05" + name.substr(1) + "'" : "'" + name + "'";
            EXPECT_NE(olefile.out.find(shown + " " + std::to_string(size) + "\n"), std::string::npos) << shown;
        }
        EXPECT_NE(olefile.out.find("Mirovan | Microsoft Autoroute Itinerary | Microsoft AutoRoute\n12\n"),
                  std::string::npos)
            << olefile.out;
    } else if (olefile.errors.find("No module named") == std::string::npos) {
        ADD_FAILURE() << olefile.errors;
    }
    if (!ranOne) GTEST_SKIP() << "neither gsf (libgsf-bin) nor python3-olefile is installed";
}

TEST(CompoundFile, TellsNotACompoundFileApartFromOtherFailures) {
    test::TemporaryFolder folder;
    test::writeBytes(folder.file("flat.axe"), "0000MASM and more");
    test::writeBytes(folder.file("empty.axe"), "");
    std::string damaged = test::embeddedTemplate().substr(0, 600);
    test::writeBytes(folder.file("damaged.axe"), damaged);
    const struct {
        std::string path;
        int32_t result;
    } cases[] = {
        {folder.file("flat.axe"), compoundNotCompoundFile},
        {folder.file("empty.axe"), compoundNotCompoundFile},
        {folder.file("missing.axe"), compoundCannotOpen},
        {folder.path().string(), compoundCannotOpen},
        {folder.file("damaged.axe"), compoundDamaged},
    };
    for (const auto& row : cases) {
        CompoundFile file;
        EXPECT_EQ(file.open(row.path), row.result) << row.path;
        EXPECT_TRUE(file.elements().empty());
    }
}

TEST(CompoundFile, ReadsTheFirstStreamOfAnExactNameOnly) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("doc.cfb");
    test::writeCompoundFile(path, {{"journey", "lower"},
                                   {"Store", "", true},
                                   {"Store/Journey", "inside"},
                                   {"Data", std::string(5000, 'x')},
                                   {"Journey", "top"}});
    std::vector<uint8_t> bytes;
    EXPECT_EQ(readCompoundStream(path, "Journey", bytes), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "top");
    EXPECT_EQ(readCompoundStream(path, "Data", bytes), 0);
    EXPECT_EQ(bytes.size(), 5000u);  // beyond the mini-stream cut-off
    EXPECT_EQ(readCompoundStream(path, "Store", bytes), compoundNoSuchStream);  // a storage is not a stream
    EXPECT_EQ(readCompoundStream(path, "JOURNEY", bytes), compoundNoSuchStream);
    EXPECT_TRUE(bytes.empty());
}

TEST(CompoundFile, ReplacingAStreamKeepsEveryOtherElementAndClassId) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("doc.cfb");
    const std::string rootClass = "0123456789abcdef", storageClass = "fedcba9876543210";
    test::writeCompoundFile(path,
                            {{"Store", "", true, storageClass},
                             {"Store/Inner", "inner bytes"},
                             {"Store/Journey", "not this one"},
                             {"Large", std::string(9000, 'L')},
                             {"Journey", "old journey"},
                             {"Empty", ""}},
                            rootClass);
    auto before = test::allStreams(path);
    const std::string content = "new journey, longer than the old one";
    ASSERT_EQ(replaceCompoundStream(path, "Journey", bytesOf(content)), 0);

    auto after = test::allStreams(path);
    for (auto& [name, bytes] : before)
        if (name == "Journey") bytes = content;
    EXPECT_EQ(after, before);
    EXPECT_EQ(test::classIdOf(path, ""), rootClass);
    EXPECT_EQ(test::classIdOf(path, "Store"), storageClass);
    // Nothing is left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(CompoundFile, ReplacingALackingStreamLeavesTheFileAsItWas) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("doc.cfb");
    test::writeCompoundFile(path, {{"Store", "", true}, {"Store/Journey", "inside"}, {"Other", "x"}});
    const std::string before = test::readBytes(path);
    EXPECT_EQ(replaceCompoundStream(path, "Journey", bytesOf("y")), compoundNoSuchStream);
    EXPECT_EQ(replaceCompoundStream(path, "Store", bytesOf("y")), compoundNoSuchStream);
    EXPECT_EQ(test::readBytes(path), before);
    test::writeBytes(folder.file("flat"), "not a compound file");
    EXPECT_EQ(replaceCompoundStream(folder.file("flat"), "Journey", bytesOf("y")), compoundNotCompoundFile);
    EXPECT_EQ(test::readBytes(folder.file("flat")), "not a compound file");
}

// The loader looks for a soname that no system has while it lives, as on a machine without
// libgsf-1; the next compound file afterwards loads the real library again.
struct WithoutGsf {
    static constexpr const char* soname = "libgsf-mirovan-absent.so.0";
    WithoutGsf() { useGsfSonameForTesting(soname); }
    ~WithoutGsf() { useGsfSonameForTesting(nullptr); }
    WithoutGsf(const WithoutGsf&) = delete;
    WithoutGsf& operator=(const WithoutGsf&) = delete;
};

TEST(CompoundFile, WithoutTheLibraryJourneysFailWithTheReasonAndFlatOnesStillRead) {
    const std::string reasonStart = textWith(TextId::gsfCannotBeLoaded, "");
    auto expectLoaderReason = [&](const std::string& reason, const std::string& what) {
        EXPECT_EQ(reason.rfind(reasonStart, 0), 0u) << what << ": " << reason;
        EXPECT_NE(reason.find(WithoutGsf::soname), std::string::npos) << what << ": " << reason;
    };
    const test::SettingsFolder settings;  // the embedded template
    test::TemporaryFolder folder;
    const std::string journey = test::fixturePath("journey/two-stops.axe");
    const std::string written = folder.file("written.axe");
    Itinerary itinerary;
    {
        const WithoutGsf absent;
        CompoundFile file;
        EXPECT_EQ(file.open(journey), compoundLibraryMissing);
        EXPECT_TRUE(file.elements().empty());
        expectLoaderReason(takeFailureReason(), "open");

        const DispatchResult read = loadFile(journey, itinerary);
        EXPECT_EQ(read.result, 1);
        EXPECT_EQ(read.messageId, TextId::readFailed);
        expectLoaderReason(read.reason, "read");
        EXPECT_TRUE(itinerary.isEmpty());

        ASSERT_EQ(loadFile(test::fixturePath("journey/flat-two-stops.axg"), itinerary).result, 0);
        EXPECT_EQ(itinerary.count(), 2);
        const DispatchResult write = exportFile(written, itinerary, size_t(rowForKey("autoroute")), 0);
        EXPECT_NE(write.result, 0);
        expectLoaderReason(write.reason, "write");
        EXPECT_FALSE(std::filesystem::exists(written));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
    }
    ASSERT_EQ(loadFile(journey, itinerary).result, 0);
    EXPECT_EQ(itinerary.count(), 2);
    EXPECT_EQ(exportFile(written, itinerary, size_t(rowForKey("autoroute")), 0).result, 0);
}

}  // namespace
}  // namespace mirovan
