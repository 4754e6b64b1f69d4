// The desktop's local ranking board: best score per name and board, kept across
// restarts, names stored exactly as typed, shared ranks for ties, and recovery
// from a file that is not a board or has a damaged page.
#include "RankingBoard.h"

#include <engine/base/Log.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using desktop::RankingBoard;
using desktop::RankingEntry;
using desktop::RankingStanding;
using Submit = desktop::RankingBoard::Submit;

// Gives each test a temporary folder, the path of a board file that does not exist yet, and a copy
// of the log lines. The tests open a RankingBoard on that path, often several times in turn, and
// use logged() to check what opening or refusing reported.
class DesktopRanking : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "bellory-ranking-XXXXXX").string();
        // The pattern is overwritten with the name of the folder created, which is why it is
        // stored in dir_ only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / RankingBoard::kFileName).string();
        // The sink writes into this object, so TearDown() must remove it before the fixture is
        // destroyed.
        sink_ = engine::addLogSink([this](std::string_view line) { log_.emplace_back(line); });
        engine::setLogToStderr(false);
    }
    void TearDown() override {
        engine::removeLogSink(sink_);
        std::error_code ec;
        // Takes everything in the folder with it, including the copies of unusable boards that
        // some tests leave beside the new one.
        fs::remove_all(dir_, ec);
    }
    // Finds the text anywhere in a line logged since the start of the test or the last
    // log_.clear().
    bool logged(const std::string& text) const {
        for (const std::string& line : log_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    fs::path dir_;
    std::string path_;
    int sink_ = 0;
    std::vector<std::string> log_;
};

TEST_F(DesktopRanking, KeepsTheBestScorePerNameAndBoardAcrossARestart) {
    {
        // The inner block closes this board before the next one opens the file, so what is read
        // below comes from the disk.
        RankingBoard board(path_);
        ASSERT_TRUE(board.isPersistent());
        EXPECT_EQ(board.submit(0, "kuma", 100), Submit::NewBest);
        // Neither a lower score nor the same one counts as a new best; only a strictly higher
        // score replaces what is stored.
        EXPECT_EQ(board.submit(0, "kuma", 50), Submit::KeptBest);
        EXPECT_EQ(board.submit(0, "kuma", 100), Submit::KeptBest);
        EXPECT_EQ(board.submit(1, "kuma", 30), Submit::NewBest) << "boards are separate";
        EXPECT_EQ(board.submit(0, "ika", 120), Submit::NewBest);
        EXPECT_TRUE(board.setPlayerName("kuma"));
    }
    RankingBoard reopened(path_);
    EXPECT_EQ(reopened.top(0), (std::vector<RankingEntry>{{1, "ika", 120}, {2, "kuma", 100}}));
    EXPECT_EQ(reopened.top(1), (std::vector<RankingEntry>{{1, "kuma", 30}}));
    // A standing holds the rank, the number of names on that board and the best score: kuma's 100
    // is second of two, behind ika's 120.
    EXPECT_EQ(reopened.standing(0, "kuma"), (RankingStanding{2, 2, 100}));
    // An unknown name gives no standing at all, rather than one with rank 0.
    EXPECT_EQ(reopened.standing(0, "nobody"), std::nullopt);
    EXPECT_EQ(reopened.playerName(), "kuma");

    // The board still takes scores after being reopened: 150 passes ika's 120, so kuma moves from
    // second to first.
    EXPECT_EQ(reopened.submit(0, "kuma", 150), Submit::NewBest);
    EXPECT_EQ(reopened.standing(0, "kuma"), (RankingStanding{1, 2, 150}));
    // The second argument limits the number of rows, so ika is left out.
    EXPECT_EQ(reopened.top(0, 1), (std::vector<RankingEntry>{{1, "kuma", 150}}));
}

// The names hold quotes, SQL fragments, wildcards, a backslash and characters of several bytes.
// Any of them would be changed, or would break a statement, if it were pasted into the SQL text.
TEST_F(DesktopRanking, NamesAreStoredAndListedExactlyAsTyped) {
    const std::vector<std::string> names = {
        "O'Brien",
        "Robert'); DROP TABLE scores;--",
        "\"quoted\" name",
        "x' OR '1'='1",
        "くまのマンタ",
        "\xF0\x9F\x90\xBB\xF0\x9F\x90\x9F manta",  // bear and fish emoji
        "100%_like\\",
    };
    {
        RankingBoard board(path_);
        // Falling scores make the listing follow the order of the names, so row i can be compared
        // with names[i] and its rank is i + 1.
        int score = 1000;
        for (const std::string& name : names) {
            EXPECT_EQ(board.submit(0, name, score--), Submit::NewBest) << name;
        }
    }
    RankingBoard reopened(path_);
    // Asks for up to 20 rows, more than there are names, so a name that split into two entries
    // would show up in the size check.
    const std::vector<RankingEntry> top = reopened.top(0, 20);
    ASSERT_EQ(top.size(), names.size()) << "the scores table must survive every name";
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(top[i].name, names[i]);
        EXPECT_EQ(reopened.standing(0, names[i])->rank, static_cast<int>(i) + 1) << names[i];
    }
    // A look-up by a pattern-like name finds only that name.
    EXPECT_EQ(reopened.standing(0, "%"), std::nullopt);
    // This name is fourth in the list, at index 3, so its score is 1000 - 3 = 997. Read as a
    // condition instead of a name, it would match every row.
    EXPECT_EQ(reopened.standing(0, "x' OR '1'='1")->score, 1000 - 3);
}

// A rank is one more than the number of names with a higher score. Three names share 80 and rank
// 1, so a with 50 is fourth and d with 30 is fifth; ranks 2 and 3 are not given out.
TEST_F(DesktopRanking, EqualScoresShareARankAndListInTheOrderReached) {
    RankingBoard board(path_);
    board.submit(0, "a", 50);
    board.submit(0, "b", 80);
    board.submit(0, "c", 80);
    board.submit(0, "d", 30);
    board.submit(0, "e", 80);
    // Had this call renewed the time of c's score, c would list after e in the check that follows.
    EXPECT_EQ(board.submit(0, "c", 80), Submit::KeptBest) << "reaching it again keeps c's place";
    EXPECT_EQ(board.top(0),
              (std::vector<RankingEntry>{
                  {1, "b", 80}, {1, "c", 80}, {1, "e", 80}, {4, "a", 50}, {5, "d", 30}}));
    EXPECT_EQ(board.standing(0, "e"), (RankingStanding{1, 5, 80}));
    EXPECT_EQ(board.standing(0, "d"), (RankingStanding{5, 5, 30}));

    // a reaches 80 last, so lists after the others at 80.
    EXPECT_EQ(board.submit(0, "a", 80), Submit::NewBest);
    // Now b, c, e and a all hold 80 and rank 1, with a listed last of them. Four names are above
    // d, which keeps its rank of 5.
    const std::vector<RankingEntry> top = board.top(0);
    ASSERT_EQ(top.size(), 5u);
    EXPECT_EQ(top[3], (RankingEntry{1, "a", 80}));
    EXPECT_EQ(top[4], (RankingEntry{5, "d", 30}));
}

TEST_F(DesktopRanking, RefusesNamesItCannotRankWithALogLine) {
    std::string longest;
    // The limit counts characters and not bytes. Each of these takes three bytes in UTF-8, so the
    // longest name allowed has 64 characters and 192 bytes.
    for (int i = 0; i < RankingBoard::kMaxNameLength; ++i) longest += "あ";
    struct Case {
        std::string name;
        const char* why;
    };
    // Each name is paired with the words its log line must contain. The one with a NUL is built
    // with its length of 8, since it would otherwise end at "nul" and be a valid name.
    const Case refused[] = {
        {"", "empty"},
        {"\xFF\xFE", "not valid UTF-8"},
        {"\xC0\xAF", "not valid UTF-8"},      // overlong '/'
        {"\xED\xA0\x80", "not valid UTF-8"},  // a surrogate
        {"kuma\xE3\x81", "not valid UTF-8"},  // cut mid-character
        {"two\nlines", "control character"},
        {std::string("nul\0byte", 8), "control character"},
        {longest + "x", "65 characters"},
    };
    RankingBoard board(path_);
    for (const Case& c : refused) {
        // Cleared for each case, because several share a reason and an earlier line would satisfy
        // the check.
        log_.clear();
        EXPECT_EQ(board.submit(0, c.name, 10), Submit::Refused) << c.why;
        EXPECT_TRUE(logged(c.why)) << "expected a log line saying '" << c.why << "'";
        // The player's name has to pass the same rules as a name on the board, or the game could
        // remember one that it cannot rank.
        EXPECT_FALSE(board.setPlayerName(c.name)) << c.why;
    }
    // The refusals left nothing behind, neither a row nor a player name.
    EXPECT_EQ(board.count(0), 0);
    EXPECT_EQ(board.playerName(), "");

    EXPECT_EQ(board.submit(0, longest, 10), Submit::NewBest) << "exactly the limit is fine";
    EXPECT_EQ(board.top(0).at(0).name, longest);
}

TEST_F(DesktopRanking, AFileThatIsNotABoardIsMovedAsideAndAFreshBoardStarts) {
    { std::ofstream(path_) << "these are not the scores you are looking for"; }
    {
        // The constructor does the recovery: when it returns, the old file has been moved and the
        // new board already takes scores.
        RankingBoard board(path_);
        EXPECT_TRUE(board.isPersistent());
        EXPECT_TRUE(logged("moved it to")) << "no log line about the unusable board";
        EXPECT_EQ(board.submit(0, "kuma", 7), Submit::NewBest);
    }
    // Kept beside the board as "<file>.corrupt-<time>", like the settings store.
    std::string asidePath;
    // The time in the file's name is not known here, so the copy is found by the start of its
    // path. rfind with position 0 matches only at the beginning.
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        const std::string name = entry.path().string();
        if (name.rfind(path_ + ".corrupt-", 0) == 0) asidePath = name;
    }
    ASSERT_FALSE(asidePath.empty()) << "no moved-aside copy of the board";
    std::ifstream aside(asidePath);
    std::stringstream kept;
    kept << aside.rdbuf();
    EXPECT_EQ(kept.str(), "these are not the scores you are looking for")
        << "the unusable file must be kept as it was";
    // Opened once more from the same path, to show that the fresh board was written to disk and
    // holds only the new score.
    EXPECT_EQ(RankingBoard(path_).standing(0, "kuma"), (RankingStanding{1, 1, 7}));
}

TEST_F(DesktopRanking, ADamagedPageIsFoundOnOpeningAndAFreshBoardTakesTheScores) {
    {
        RankingBoard board(path_);
        // Long names, so the scores table spans many pages.
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ(board.submit(0, "player" + std::to_string(i) + std::string(40, 'x'), i),
                      Submit::NewBest);
    }  // the last connection folds the WAL into the file
    std::string bytes;
    {
        std::ifstream in(path_, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // SQLite's default page size. The search and the overwriting below step through the file in
    // these units.
    constexpr std::size_t kPage = 4096;
    // More than eight pages, so that the middle of the file lies well past the first page, which
    // holds the database header.
    ASSERT_GT(bytes.size(), 8 * kPage);
    // A leaf page of the table from the middle of the file (type byte 0x0D at its start),
    // its header and cell pointers overwritten.
    std::size_t page = bytes.size() / kPage / 2;
    while (page * kPage < bytes.size() && bytes[page * kPage] != '\x0D') ++page;
    // The search above ends at the end of the file if it finds no such page, and writing there
    // would go beyond the buffer.
    ASSERT_LT(page * kPage, bytes.size()) << "no table leaf page past the middle";
    // Overwrites the first 2048 bytes of the page and leaves the file's length as it was. The
    // header on the first page stays intact, so the file still looks like a database and only a
    // check of its pages shows the damage.
    std::fill(bytes.begin() + static_cast<long>(page * kPage),
              bytes.begin() + static_cast<long>(page * kPage + kPage / 2), '\x5A');
    { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes; }

    {
        RankingBoard board(path_);
        EXPECT_TRUE(board.isPersistent());
        EXPECT_TRUE(logged("integrity check failed")) << "no log line naming the damage";
        EXPECT_TRUE(logged("moved it to"));
        EXPECT_EQ(board.submit(0, "kuma", 7), Submit::NewBest);
        EXPECT_TRUE(board.setPlayerName("kuma"));
        // SQLite words a corrupt database as "malformed". Its absence shows that neither the new
        // score nor the player's name was sent to the damaged file.
        EXPECT_FALSE(logged("malformed"));
    }
    // Only the new score is there: none of the 400 old rows is carried over from the damaged
    // board.
    EXPECT_EQ(RankingBoard(path_).top(0), (std::vector<RankingEntry>{{1, "kuma", 7}}));

    std::string asidePath;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        const std::string name = entry.path().string();
        // SQLite's -wal and -shm companions may be moved aside under the same prefix, so they are
        // skipped to get the database file itself.
        if (name.rfind(path_ + ".corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            asidePath = name;
    }
    ASSERT_FALSE(asidePath.empty()) << "the damaged board must be kept aside";
    std::ifstream aside(asidePath, std::ios::binary);
    const std::string kept{std::istreambuf_iterator<char>(aside), std::istreambuf_iterator<char>()};
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both binary files in full on a
    // failure.
    EXPECT_TRUE(kept == bytes) << "the damaged board is kept as it was found";
}

TEST_F(DesktopRanking, AnUnwritablePlaceGivesABoardInMemoryForTheSession) {
    // An ordinary file used as a folder makes the path impossible to create for any user, which
    // removing write permission would not do for root.
    std::ofstream(dir_ / "plain-file") << "x";
    RankingBoard board((dir_ / "plain-file" / "ranking.sqlite").string());
    EXPECT_FALSE(board.isPersistent());
    EXPECT_TRUE(logged("kept in memory"));
    // The board in memory answers like one on disk, so callers need no separate path; only
    // isPersistent() tells them apart.
    EXPECT_EQ(board.submit(0, "kuma", 7), Submit::NewBest);
    EXPECT_EQ(board.standing(0, "kuma"), (RankingStanding{1, 1, 7}));
}

}  // namespace
