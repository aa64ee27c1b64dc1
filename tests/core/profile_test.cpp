#include "core/profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "support/test_support.h"

namespace mirovan {
namespace {

TEST(Profile, LooksUpWithoutRegardToCaseAndFallsBackToTheDefault) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("a.ini");
    test::writeBytes(path, "top=ignored\r\n[Client]\r\n Request = TRUE \r\nempty=\r\n[other]\nrequest=no\n");
    EXPECT_EQ(readProfileString(path, "CLIENT", "request", "R_ERROR"), "TRUE");
    EXPECT_EQ(readProfileString(path, "client", "EMPTY", "R_ERROR"), "");
    EXPECT_EQ(readProfileString(path, "client", "missing", "R_ERROR"), "R_ERROR");
    EXPECT_EQ(readProfileString(path, "nosection", "request", "R_ERROR"), "R_ERROR");
    EXPECT_EQ(readProfileString(path, "", "top", "R_ERROR"), "R_ERROR");
    EXPECT_EQ(readProfileString(folder.file("missing.ini"), "client", "request", "R_ERROR"), "R_ERROR");
}

TEST(Profile, CutsValuesTo199Characters) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("long.ini");
    test::writeBytes(path, "[s]\nk=" + std::string(300, 'x') + "\n");
    EXPECT_EQ(readProfileString(path, "s", "k", ""), std::string(199, 'x'));
}

TEST(Profile, WritingCreatesAppendsReplacesInPlaceAndRemoves) {
    test::TemporaryFolder folder;
    const std::string path = folder.file("w.ini");
    const std::string one = "1", two = "2", three = "3", changed = "changed";
    ASSERT_EQ(writeProfileString(path, "First", "a", &one), 0);
    ASSERT_EQ(writeProfileString(path, "Second", "b", &two), 0);
    ASSERT_EQ(writeProfileString(path, "first", "c", &three), 0);
    ASSERT_EQ(writeProfileString(path, "FIRST", "A", &changed), 0);
    EXPECT_EQ(test::readBytes(path), "[First]\r\na=changed\r\nc=3\r\n[Second]\r\nb=2\r\n");
    ASSERT_EQ(writeProfileString(path, "first", "a", nullptr), 0);
    EXPECT_EQ(test::readBytes(path), "[First]\r\nc=3\r\n[Second]\r\nb=2\r\n");
    EXPECT_EQ(readProfileString(path, "first", "a", "gone"), "gone");
}

TEST(Profile, RepeatedSectionsAndKeysReadTheFirstValue) {
    ProfileDocument document;
    document.parse("[s]\nk=first\nk=second\n[t]\nx=1\n[S]\nj=later\n");
    EXPECT_EQ(document.value("s", "k").value_or("?"), "first");
    EXPECT_EQ(document.value("s", "j").value_or("?"), "later");
}

TEST(Profile, RemovingAKeyShowsALaterOneAndAddingItAgainAppends) {
    ProfileDocument document;
    document.parse("[s]\nk=first\nj=1\nK=second\n");
    document.setValue("s", "k", nullptr);
    EXPECT_EQ(document.value("s", "k").value_or("?"), "second");
    document.setValue("s", "k", nullptr);
    EXPECT_FALSE(document.value("s", "k"));
    const std::string again = "again";
    document.setValue("S", "k", &again);
    EXPECT_EQ(document.text(), "[s]\r\nj=1\r\nk=again\r\n");
}

TEST(Profile, LineBreaksInAValueBecomeBlanks) {
    ProfileDocument document;
    const std::string broken = "one\r\n[evil]\ntwo=2";
    document.setValue("s", "k", &broken);
    EXPECT_EQ(document.text(), "[s]\r\nk=one  [evil] two=2\r\n");
    document.parse(document.text());
    EXPECT_EQ(document.value("s", "k").value_or("?"), "one  [evil] two=2");
    EXPECT_FALSE(document.value("evil", "two"));
}

// Run by nobody when the tests run as root, who reads every file.
TEST(Profile, AFileThatCannotBeReadIsNotReplaced) {
    test::TemporaryFolder folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    const std::string path = folder.file("locked.ini");
    test::writeBytes(path, "[keep]\nk=v\n");
    if (geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), test::nobodyId, test::nobodyId), 0);
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_write);
    const std::string value = "x";
    EXPECT_EQ(test::runAsUnprivilegedUser([&] { return writeProfileString(path, "s", "k", &value); }), EACCES);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(test::readBytes(path), "[keep]\nk=v\n");
}

}  // namespace
}  // namespace mirovan
