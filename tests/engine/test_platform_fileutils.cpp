/*
 * Checks how FileUtils finds, reads and writes files: lookup through the search paths and the
 * resource root, the cache of found paths, the choice of the writable directory, and what comes
 * back when a file is missing. Lookups run against a fixture tree, while tests that create or
 * delete files use a TempDir. FileUtils is a singleton holding the root, search paths and cache,
 * so it is destroyed after each test, and between the cases of tests that loop over several
 * set-ups.
 */
#include "test_platform_support.h"

#include <engine/platform/FileUtils.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

using engine::FileUtils;
using platform_test::LogCapture;
using platform_test::TempDir;

namespace {

// The folders a and b below it share some file names with different contents, so the text read
// shows which folder won.
const std::string kFiles = std::string(BELLORY_TEST_FIXTURES) + "/platform/files";

class FileUtilsTest : public ::testing::Test {
protected:
    void TearDown() override { FileUtils::destroyInstance(); }
    FileUtils& files() { return FileUtils::getInstance(); }
};

TEST_F(FileUtilsTest, NamesResolveThroughSearchPathsInOrderThenTheRoot) {
    files().setResourceRoot(kFiles);
    files().addSearchPath("a");
    files().addSearchPath("b");

    // common.txt is in both a and b; a was added first, so it wins.
    EXPECT_EQ(files().getStringFromFile("common.txt"), "from a\n");
    EXPECT_EQ(files().fullPathForFilename("only_b.txt"), kFiles + "/b/only_b.txt");
    EXPECT_EQ(files().fullPathForFilename("root_only.txt"), kFiles + "/root_only.txt");
    // An empty string is the answer for a name found neither in a search path nor in the root.
    EXPECT_EQ(files().fullPathForFilename("nowhere.txt"), "");

    files().addSearchPath(kFiles + "/b", true);  // absolute, in front
    EXPECT_EQ(files().getStringFromFile("common.txt"), "from b\n");
}

TEST_F(FileUtilsTest, RelativeSearchPathsFollowARootSetLater) {
    // Added while no root is set, so the path must be stored as given and joined to the root only
    // at lookup.
    files().addSearchPath("b");
    files().setResourceRoot(kFiles);
    EXPECT_EQ(files().getStringFromFile("only_b.txt"), "only in b\n");
}

TEST_F(FileUtilsTest, ADirectoryIsNotTakenForAFile) {
    // a/is_dir_in_a is a directory; the regular file of that name is in b.
    files().setResourceRoot(kFiles);
    // The search has to pass over the directory in a and go on to b, so a bare existence check
    // would not be enough.
    files().setSearchPaths({"a", "b"});
    EXPECT_EQ(files().fullPathForFilename("is_dir_in_a"), kFiles + "/b/is_dir_in_a");
}

TEST_F(FileUtilsTest, FoundPathsAreRememberedUntilTheSearchChanges) {
    struct Case {
        const char* change;
        // Takes the temporary root as an argument, because that directory is created later, inside
        // the loop.
        std::function<void(FileUtils&, const std::string& root)> apply;
        std::string found;  // where pic.png is found after the change ("" nowhere)
    };
    // Each change must drop the remembered early/pic.png, which has been deleted by then. After
    // the purge nothing is found, since late is not among the search paths. With the root moved to
    // late, the search path "early" means late/early, which does not exist, so the root itself
    // supplies the file.
    const std::vector<Case> cases = {
        {"a search path added", [](FileUtils& f, const std::string&) { f.addSearchPath("late"); },
         "late/pic.png"},
        {"the search paths replaced",
         [](FileUtils& f, const std::string&) { f.setSearchPaths({"late"}); }, "late/pic.png"},
        {"the resource root set",
         [](FileUtils& f, const std::string& root) { f.setResourceRoot(root + "/late"); },
         "late/pic.png"},  // the root's own pic.png
        {"the cache purged", [](FileUtils& f, const std::string&) { f.purgeCachedPaths(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TempDir tmp;
        std::filesystem::create_directories(tmp / "early");
        std::filesystem::create_directories(tmp / "late");
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // the lookup.
        std::ofstream(tmp / "early/pic.png") << "x";
        std::ofstream(tmp / "late/pic.png") << "y";
        // Every case starts with an empty cache and no search paths left over from the case
        // before.
        FileUtils::destroyInstance();
        files().setResourceRoot(tmp.path());
        files().setSearchPaths({"early"});
        const std::string early = files().fullPathForFilename("pic.png");
        ASSERT_EQ(early, tmp / "early/pic.png");

        // Remembered: the file going away is not noticed by the lookup.
        std::filesystem::remove(tmp / "early/pic.png");
        // A remembered path is returned without looking at the disk again, so it can name a file
        // that is gone.
        EXPECT_EQ(files().fullPathForFilename("pic.png"), early);
        // A miss is not remembered: a file that appears is found.
        EXPECT_EQ(files().fullPathForFilename("new.png"), "");
        std::ofstream(tmp / "early/new.png") << "z";
        EXPECT_EQ(files().fullPathForFilename("new.png"), tmp / "early/new.png");

        c.apply(files(), tmp.path());
        EXPECT_EQ(files().fullPathForFilename("pic.png"), c.found.empty() ? "" : tmp / c.found);
    }
}

TEST_F(FileUtilsTest, ASearchPathAddedTwiceIsKeptOnce) {
    files().addSearchPath("a");
    files().addSearchPath("b");
    files().addSearchPath("a/");
    files().addSearchPath("a", true);
    // Paths are stored with a trailing slash, which makes "a" and "a/" the same entry. The last
    // call asks for the front, where a already is.
    EXPECT_EQ(files().getSearchPaths(), (std::vector<std::string>{"a/", "b/"}));

    files().setSearchPaths({"b", "a", "b/"});
    // The first mention decides the place: b, a, b/ becomes b/, a/.
    EXPECT_EQ(files().getSearchPaths(), (std::vector<std::string>{"b/", "a/"}));
}

TEST_F(FileUtilsTest, AMissingFileReadsAsEmptyWithALogLine) {
    LogCapture logs;
    files().setResourceRoot(kFiles);
    EXPECT_FALSE(files().isFileExist("missing.json"));
    EXPECT_EQ(files().getStringFromFile("missing.json"), "");
    EXPECT_TRUE(files().getDataFromFile("missing.json").empty());
    EXPECT_EQ(files().getStringFromFile(""), "");
    // The two reads log one line each; the existence check reports a missing file only through its
    // result.
    EXPECT_EQ(logs.count({"missing.json"}), 2u) << logs.joined();
}

TEST_F(FileUtilsTest, AbsolutePathsPassThroughUnchanged) {
    // A root that does not exist shows that absolute names are not looked up beneath it.
    files().setResourceRoot("/nonexistent-root");
    const std::string present = kFiles + "/a/common.txt";
    EXPECT_EQ(files().fullPathForFilename(present), present);
    EXPECT_EQ(files().getStringFromFile(present), "from a\n");
    // An absolute name comes back even when there is no such file, so a non-empty result is no
    // proof that it exists; isFileExist() gives that answer.
    EXPECT_EQ(files().fullPathForFilename("/no/such/file"), "/no/such/file");
    EXPECT_FALSE(files().isFileExist("/no/such/file"));
}

TEST_F(FileUtilsTest, WritablePathEndsWithSlashAndIsCreated) {
    TempDir tmp;
    struct Case {
        const char* what;
        std::string overrideDir;
        std::optional<std::string> xdg;  // nullopt: unset
        std::string expected;
    };
    // An override is used as it stands, without the app id. Otherwise the app id is appended to
    // XDG_DATA_HOME if that is absolute, and to .local/share under HOME if it is unset or
    // relative.
    const Case cases[] = {
        {"override", tmp / "data/nested", std::nullopt, tmp / "data/nested/"},
        {"override with slash", tmp / "slash/", std::nullopt, tmp / "slash/"},
        {"XDG_DATA_HOME", "", tmp / "xdg", tmp / "xdg/test-app/"},
        {"relative XDG_DATA_HOME is ignored", "", "relative/xdg",
         tmp / "home/.local/share/test-app/"},
        {"HOME fallback", "", std::nullopt, tmp / "home/.local/share/test-app/"},
    };
    ::setenv("HOME", (tmp / "home").c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The environment outlasts a loop step, so a case without a value has to clear the one set
        // before it.
        if (c.xdg) {
            ::setenv("XDG_DATA_HOME", c.xdg->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        FileUtils::destroyInstance();
        files().setAppId("test-app");
        // An empty override means none, which leaves the choice to the environment.
        files().setWritablePath(c.overrideDir);
        const std::string path = files().getWritablePath();
        EXPECT_EQ(path, c.expected);
        // Nothing in the test creates these directories, so asking for the path must have done it,
        // nested levels included.
        EXPECT_TRUE(std::filesystem::is_directory(path));
    }
}

TEST_F(FileUtilsTest, WrittenFilesReadBackByteForByte) {
    TempDir tmp;
    const std::string text = tmp / "note.txt";
    ASSERT_TRUE(files().writeStringToFile("first", text));
    ASSERT_TRUE(files().writeStringToFile("second", text));  // replaces, not appends
    EXPECT_EQ(files().getStringFromFile(text), "second");

    // Zero bytes at the start and in the middle would cut the data short if it were handled as a C
    // string.
    const std::vector<std::uint8_t> bytes{0x00, 0xFF, 0x10, 0x00, 0x7F};
    ASSERT_TRUE(files().writeDataToFile(bytes, tmp / "blob.bin"));
    EXPECT_EQ(files().getDataFromFile(tmp / "blob.bin"), bytes);
}

TEST_F(FileUtilsTest, AWriteThatCannotHappenFailsCleanly) {
    TempDir tmp;
    LogCapture logs;
    // Writing does not create the parent directory; the call returns false and logs the path once.
    EXPECT_FALSE(files().writeStringToFile("x", tmp / "no-such-dir/file.txt"));
    EXPECT_EQ(logs.count({"no-such-dir/file.txt"}), 1u) << logs.joined();
    // A failed write must leave neither a directory nor a partial file behind.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace
