// engine::json and the size-checked read under it: valid text gives the document
// RapidJSON itself builds, comments are allowed, nesting and size are refused past
// their limits without recursion, and every failure is one log line naming the
// source and saying where or why, with the document left null.
#include <engine/base/Json.h>
#include <engine/platform/FileUtils.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using engine::FileUtils;
namespace json = engine::json;

// depth containers, one inside the other.
std::string nested(unsigned depth, const char* open = "[", const char* close = "]",
                   const char* innermost = "") {
    // With the defaults, a depth of 2 gives "[[]]"; with the object pieces and "0" as innermost it
    // gives {"a":{"a":0}}. A depth of 0 gives the innermost text alone.
    std::string text;
    for (unsigned i = 0; i < depth; ++i) text += open;
    text += innermost;
    for (unsigned i = 0; i < depth; ++i) text += close;
    return text;
}

class JsonTest : public ::testing::Test {
protected:
    // Lines that hold every fragment.
    int linesWith(std::initializer_list<std::string> fragments) const {
        // The fragments may stand in any order within a line, but one line must hold them all: two
        // lines with half each count as none.
        int n = 0;
        for (const std::string& line : h_.logLines()) {
            bool all = true;
            for (const std::string& f : fragments) all = all && line.find(f) != std::string::npos;
            n += all ? 1 : 0;
        }
        return n;
    }
    std::string write(const std::string& name, const std::string& content) const {
        const std::string path = h_.dataDir() + name;
        // The name may carry a folder, as in "data/found.json", and an ofstream does not create
        // folders; without this the write would fail silently.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Binary mode keeps "\n" a single byte on every platform, so sizes and byte offsets stay
        // exact. The temporary stream closes at the end of the statement, so the file is complete
        // when its path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // GoogleTest builds a new fixture object for each test, so the harness and its log are not
    // shared between tests.
    engine::testing::Harness h_;
};

TEST_F(JsonTest, ValidTextGivesTheDocumentRapidJsonBuilds) {
    const char* const texts[] = {
        R"({"mantaList": [{"mantaId": "manta", "okiami": 300, "hit": 1.5, "code": ""}]})",
        R"([1, -2, 4294967295, 18446744073709551615, -9223372036854775808, 0.25, 1e300])",
        R"({"textJp": "ひとつめ\u3042", "escaped": "a\"b\\c\n", "empty": {}, "none": []})",
        R"(  [true, false, null, {"a": {"b": [[], [{}]]}}]  )",
        "\"just a string\"",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        rapidjson::Document reference;
        // The reference is parsed with RapidJSON's default flags, which refuse comments, so the
        // texts above must stay free of them.
        reference.Parse(text);
        ASSERT_FALSE(reference.HasParseError());

        rapidjson::Document doc;
        EXPECT_TRUE(json::parse(text, doc, "inline.json"));
        // RapidJSON's comparison ignores the order of object members; it checks names, values and
        // array order.
        EXPECT_TRUE(doc == reference);
    }
    EXPECT_TRUE(h_.logLines().empty());
}

TEST_F(JsonTest, LineAndBlockCommentsAreAllowed) {
    rapidjson::Document doc;
    ASSERT_TRUE(json::parse("// the opening\n{ /* pages */ \"a\": [1, /* two */ 2] }\n// end", doc,
                            "commented.json"));
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(doc["a"].Size(), 2u);
    EXPECT_EQ(doc["a"][1].GetInt(), 2);
}

TEST_F(JsonTest, NestingPastTheLimitIsRefusedAndOneLevelLessIsRead) {
    struct Case {
        std::string text;
        unsigned maxDepth;
        bool read;
    };
    // Only containers count towards depth. A bare 7 has depth 0 and passes a limit of 0, while
    // "[]" has depth 1 and does not. In the fifth text the deepest path is the outer array, then
    // [[3]], then [3], which makes 3; in the sixth it is array, object, array, array, which makes
    // 4.
    const Case cases[] = {
        {nested(json::kDefaultMaxDepth), json::kDefaultMaxDepth, true},
        {nested(json::kDefaultMaxDepth + 1), json::kDefaultMaxDepth, false},
        {nested(json::kDefaultMaxDepth, "{\"a\":", "}", "0"), json::kDefaultMaxDepth, true},
        {nested(json::kDefaultMaxDepth + 1, "{\"a\":", "}", "0"), json::kDefaultMaxDepth, false},
        {"[[1], {\"a\": [2]}, [[3]]]", 3, true},  // siblings do not add up
        {"[[1], {\"a\": [[2]]}]", 3, false},
        {"7", 0, true},
        {"[]", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80) + " with at most " + std::to_string(c.maxDepth));
        h_.clearLog();
        rapidjson::Document doc;
        EXPECT_EQ(json::parse(c.text, doc, "deep.json", {json::kDefaultMaxBytes, c.maxDepth}),
                  c.read);
        if (c.read) continue;
        EXPECT_TRUE(doc.IsNull());
        EXPECT_EQ(h_.logLines().size(), 1u);
        EXPECT_EQ(linesWith({"deep.json", "nested deeper than " + std::to_string(c.maxDepth)}), 1);
    }
}

// 400 KB of arrays, the file that took the game down: refused at level 65 of 200000,
// without recursing into the rest.
TEST_F(JsonTest, HostileNestingIsRefusedWithoutExhaustingTheStack) {
    rapidjson::Document doc;
    EXPECT_FALSE(json::parse(nested(200000), doc, "hostile.json"));
    EXPECT_TRUE(doc.IsNull());
    // Byte offsets start at 0, so the 65th bracket, the first one past the limit of 64, is at byte
    // 64.
    EXPECT_EQ(linesWith({"hostile.json", "nested deeper than 64 levels", "byte 64"}), 1);

    // Unclosed, and well below the size cap, too.
    EXPECT_FALSE(json::parse(std::string(200000, '['), doc, "open.json", {}));
    // The text also lacks its closing brackets, but the depth limit is reached long before its
    // end, so depth is the reason logged.
    EXPECT_EQ(linesWith({"open.json", "nested deeper than 64"}), 1);
}

TEST_F(JsonTest, MalformedTextSaysWhereAndLeavesTheDocumentNull) {
    struct Case {
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"", "malformed JSON at line 1, column 1 (byte 0)"},
        {"{\n  \"a\": 1,\n  oops\n}", "malformed JSON at line 3, column 3 (byte 14)"},
        {"[1, 2", "at line 1, column 6 (byte 5)"},
        {"{\"a\": 1} {\"b\": 2}", "byte 9"},
        {"[1,]", "byte 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        h_.clearLog();
        rapidjson::Document doc;
        // The document is filled first, so the null check below fails if a refused parse leaves
        // the old content in place.
        ASSERT_TRUE(json::parse("{\"earlier\": 1}", doc, "earlier.json"));
        EXPECT_FALSE(json::parse(c.text, doc, "broken.json"));
        EXPECT_TRUE(doc.IsNull()) << "nothing of the earlier document is left";
        EXPECT_EQ(h_.logLines().size(), 1u);
        EXPECT_EQ(linesWith({"broken.json: not read", c.where}), 1)
            << ::testing::PrintToString(h_.logLines());
    }
}

TEST_F(JsonTest, TextOverTheSizeLimitIsNotParsed) {
    rapidjson::Document doc;
    // The limit is inclusive: this text is exactly 10 bytes long and passes, and the next has one
    // digit more.
    EXPECT_TRUE(json::parse("[1,2,3,45]", doc, "ten.json", {10, json::kDefaultMaxDepth}));
    EXPECT_FALSE(json::parse("[1,2,3,456]", doc, "eleven.json", {10, json::kDefaultMaxDepth}));
    EXPECT_TRUE(doc.IsNull());
    EXPECT_EQ(linesWith({"eleven.json", "11 bytes, more than the 10 allowed"}), 1);
}

TEST_F(JsonTest, ReadFileFindsTheFileThroughTheSearchPaths) {
    write("data/found.json", R"({"narrationList": [1, 2]})");
    FileUtils::getInstance().addSearchPath(h_.dataDir() + "data");
    rapidjson::Document doc;
    ASSERT_TRUE(json::readFile("found.json", doc));
    EXPECT_EQ(doc["narrationList"].Size(), 2u);

    h_.clearLog();
    // The document still holds the content of found.json here, so the null check shows that a file
    // that cannot be found clears it too.
    EXPECT_FALSE(json::readFile("missing.json", doc));
    EXPECT_TRUE(doc.IsNull());
    EXPECT_EQ(h_.logLines().size(), 1u);
    EXPECT_EQ(linesWith({"missing.json", "not found"}), 1);

    h_.clearLog();
    write("data/bad.json", "{\n\"a\": }");
    EXPECT_FALSE(json::readFile("bad.json", doc));
    EXPECT_EQ(h_.logLines().size(), 1u);
    EXPECT_EQ(linesWith({"bad.json: not read: malformed JSON at line 2, column 6"}), 1);
}

// The cap is looked at before a byte is read: a file one byte over, sparse so it costs
// nothing on disk, is refused with its size in the line.
TEST_F(JsonTest, FilesOverTheCapAreRefusedBeforeTheyAreRead) {
    const std::string big = write("big.json", "");
    std::filesystem::resize_file(big, FileUtils::kMaxDataFileBytes + 1);
    // One bracket, 98 spaces and one bracket make exactly 100 bytes of valid JSON, an empty array.
    const std::string exact = write("exact.json", "[" + std::string(98, ' ') + "]");

    rapidjson::Document doc;
    EXPECT_FALSE(json::readFile(big, doc));
    EXPECT_EQ(h_.logLines().size(), 1u);
    EXPECT_EQ(linesWith({"big.json", std::to_string(FileUtils::kMaxDataFileBytes + 1) + " bytes",
                         "not read"}),
              1);

    // The same file is read with a limit equal to its size and then with one byte less, so nothing
    // but the limit can decide the outcome.
    EXPECT_TRUE(json::readFile(exact, doc, {100, json::kDefaultMaxDepth}));
    EXPECT_FALSE(json::readFile(exact, doc, {99, json::kDefaultMaxDepth}));
    EXPECT_EQ(linesWith({"exact.json", "100 bytes, more than the 99 allowed"}), 1);

    // The same read for the other files the game parses.
    std::string text = "left over";
    // The string starts with text in it, so the check below shows that a refused read empties it
    // rather than leaving the old content.
    EXPECT_FALSE(FileUtils::getInstance().readString(big, text, FileUtils::kMaxDataFileBytes));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(FileUtils::getInstance().readString(exact, text, 100));
    EXPECT_EQ(text.size(), 100u);
}

}  // namespace
