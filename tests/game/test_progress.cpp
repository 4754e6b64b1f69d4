// Saved progress: the defaults of a fresh install, the saved key names, the
// krill purse's limits, the best high score, values surviving a restart, and
// the seasonal manta queries.
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"

#include <engine/platform/UserDefault.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using engine::testing::Harness;

// Tests that run no frame end with h.step(1): the frame drains the autorelease
// pool, so the records made along the way are freed before the harness goes.

RefManta* mantaWithId(const char* id) {
    // The helper keeps no reference of its own, so a caller that needs the record past the next
    // frame must retain it, as the restart test does.
    RefManta* manta = create_func<RefManta>::create();
    manta->setMantaId(id);
    return manta;
}

// The three ids are put on the list by hand instead of through load(), so the loop below runs over
// a known, non-empty set with nothing saved for it.
TEST(SavedProgress, AFreshInstallReadsEveryDefault) {
    Harness h;
    GameManager& m = GameManager::getInstance();
    m.setMantaList({});
    for (const char* id : {"manta", "mantared", "mantax"})
        m.getMantaList().pushBack(mantaWithId(id));

    EXPECT_TRUE(m.getBgmVolumeFlag());
    EXPECT_TRUE(m.getSeVolumeFlag());
    EXPECT_TRUE(m.getAppFirst());
    EXPECT_EQ(m.getAllOkiami(), 0);
    for (RefManta* manta : m.getMantaList()) {
        EXPECT_FALSE(m.isReleasedManta(manta)) << manta->getMantaId();
        EXPECT_EQ(m.loadHiscore(manta), 0) << manta->getMantaId();
    }
    EXPECT_EQ(m.getAllHiscore(), 0);
    EXPECT_EQ(m.loadPlayCnt(), 0);
    EXPECT_FALSE(m.loadReviewClick());
    EXPECT_EQ(m.loadRankingName(), "");
    EXPECT_EQ(m.loadMaxTime(), 0);
    EXPECT_EQ(m.loadMaxCard7Cnt(), 0);
    EXPECT_EQ(m.loadAliceHiscore(), 0);
    // The list is emptied before the frame runs, so it no longer names records that the drained
    // pool may free.
    m.setMantaList({});
    h.step(1);
}

// Saved files rely on these exact keys and slots.
TEST(SavedProgress, WritesUnderTheKnownKeys) {
    // Values go in through GameManager and are read back straight from the store. A renamed key
    // therefore fails here even if the matching save and load still agree with each other.
    Harness h;
    GameManager& m = GameManager::getInstance();
    engine::UserDefault& store = engine::UserDefault::getInstance();
    RefManta* red = mantaWithId("mantared");

    m.releaseManta(red);
    m.saveHiscore(red, 77);
    m.setBgmVolumeFlag(false);
    m.setSeVolumeFlag(false);
    m.setAppFirst(false);
    m.addAllOkiami(12);
    m.savePlayCnt();
    m.saveReviewClick();
    m.saveRankingName("くま");
    m.saveMaxCard7Cnt(2);
    m.saveAliceHiscore(31);

    // Each fallback differs from the value expected, so a missing key cannot pass for a saved one:
    // an absent "mantared_hiscore" would read -1, not 77.
    EXPECT_TRUE(store.getBoolForKey("mantared_released", false));
    EXPECT_EQ(store.getIntegerForKey("mantared_hiscore", -1), 77);
    EXPECT_FALSE(store.getBoolForKey("bgmVolumeFlag", true));
    EXPECT_FALSE(store.getBoolForKey("seVolumeFlag", true));
    EXPECT_FALSE(store.getBoolForKey("appFirst", true));
    EXPECT_EQ(store.getIntegerForKey("all_okiami", -1), 12);
    EXPECT_EQ(store.getIntegerForKey("playCnt", -1), 1);
    EXPECT_TRUE(store.getBoolForKey("reviewClick", false));
    EXPECT_EQ(store.getStringForKey("rankingName", "?"), "くま");
    EXPECT_EQ(store.getIntegerForKey("maxCard7Cnt", -1), 2);
    EXPECT_EQ(store.getIntegerForKey("aliceHiscore", -1), 31);

    // An empty id still forms its keys.
    m.releaseManta(mantaWithId(""));
    // The key is the id followed by a suffix, so an empty id leaves the bare "_released".
    EXPECT_TRUE(store.getBoolForKey("_released", false));
    h.step(1);
}

TEST(SavedProgress, CountersAndClockReadingsAccumulate) {
    Harness h;
    GameManager& m = GameManager::getInstance();
    m.savePlayCnt();
    m.savePlayCnt();
    m.savePlayCnt();
    EXPECT_EQ(m.loadPlayCnt(), 3);

    // saveMaxTime takes the time itself, so the test brackets it between two readings. Both bounds
    // allow equality because all three often fall within the same second.
    const long long before = std::time(nullptr);
    m.saveMaxTime();
    const long long after = std::time(nullptr);
    EXPECT_GE(m.loadMaxTime(), before);
    EXPECT_LE(m.loadMaxTime(), after);

    // The caller compares: a lower score still overwrites.
    RefManta* manta = mantaWithId("manta");
    m.saveHiscore(manta, 50);
    m.saveHiscore(manta, 20);
    EXPECT_EQ(m.loadHiscore(manta), 20);
    // The same overwrite rule holds for this score: 9 and then 4 leaves 4.
    m.saveAliceHiscore(9);
    m.saveAliceHiscore(4);
    EXPECT_EQ(m.loadAliceHiscore(), 4);
    h.step(1);
}

TEST(SavedProgress, PurseStaysWithinZeroAndTheMaximumEvenWhenTheSumOverflowsAnInt) {
    struct Case {
        int stored;
        // Picks subAllOkiami over addAllOkiami. The amount may itself be negative, so subtracting
        // can raise the purse and adding can lower it.
        bool subtract;
        int n;
        int expected;
    };
    // The limit is met exactly and then passed by one: 9999990 + 9 is 9999999 and stays, while
    // 9999990 + 10 is 10000000 and is cut to 9999999. At the lower end 100 - 101 gives -1, which
    // becomes 0. The row with -40 shows that the sum is limited, not the stored value beforehand:
    // -40 + 10 is -30 and ends at 0, where raising -40 to 0 first would have given 10.
    const Case cases[] = {
        {100, false, 50, 150},
        {100, true, 30, 70},
        {100, true, 101, 0},
        {9999990, false, 9, 9999999},
        {9999990, false, 10, 9999999},
        {5, false, INT_MAX, 9999999},  // 5 + INT_MAX wraps an int
        {5, true, INT_MIN, 9999999},   // -INT_MIN is no int at all
        {5, false, INT_MIN, 0},
        {INT_MAX, false, 1, 9999999},  // a damaged store beyond the limit
        {-40, false, 10, 0},
        {0, true, 0, 0},
    };
    Harness h;
    GameManager& m = GameManager::getInstance();
    for (const Case& c : cases) {
        // Writing the key directly allows starting values outside the purse's own limits, and
        // replaces what the previous case left behind.
        engine::UserDefault::getInstance().setIntegerForKey("all_okiami", c.stored);
        if (c.subtract)
            m.subAllOkiami(c.n);
        else
            m.addAllOkiami(c.n);
        EXPECT_EQ(m.getAllOkiami(), c.expected) << c.stored << (c.subtract ? " - " : " + ") << c.n;
    }
}

TEST(SavedProgress, AllHiscoreIsTheLargestNotTheSum) {
    Harness h;
    GameManager& m = GameManager::getInstance();
    m.setMantaList({});
    EXPECT_EQ(m.getAllHiscore(), 0) << "empty manta list";

    // The largest score sits in the middle, so taking the first or the last would fail, as would
    // the sum, which is 59.
    const std::pair<const char*, int> scores[] = {{"manta", 12}, {"mantared", 40}, {"mantabig", 7}};
    for (const auto& [id, score] : scores) {
        RefManta* manta = mantaWithId(id);
        m.getMantaList().pushBack(manta);
        m.saveHiscore(manta, score);
    }
    EXPECT_EQ(m.getAllHiscore(), 40);
    m.setMantaList({});
    h.step(1);
}

TEST(SavedProgress, ValuesSurviveARestartOfTheProcess) {
    // The process id in the name keeps test processes running side by side out of each other's
    // files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bellory-progress-" + std::to_string(::getpid()));
    // A directory left by an earlier process with the same id would bring its saved values along,
    // so it is cleared first. Removing a path that does not exist is no error.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::testing::HarnessOptions options;
    options.dataDir = dir.string();
    RefManta* red = nullptr;
    {
        Harness first(options);
        GameManager& m = GameManager::getInstance();
        red = mantaWithId("mantared");
        // The record is used again under the second harness, so it needs a reference that outlasts
        // the frame draining the first one's pool. The release near the end of the test balances
        // it.
        red->retain();
        m.releaseManta(red);
        m.saveHiscore(red, 321);
        m.addAllOkiami(4500);
        m.setAppFirst(false);
        m.setBgmVolumeFlag(false);
        m.saveRankingName("bear");
        m.savePlayCnt();
        first.step(1);
    }
    {
        // The first harness has ended with its scope, so the two never overlap. What they share is
        // the data directory, and the values below have to come from there.
        Harness second(options);
        GameManager& m = GameManager::getInstance();
        EXPECT_TRUE(m.isReleasedManta(red));
        EXPECT_EQ(m.loadHiscore(red), 321);
        EXPECT_EQ(m.getAllOkiami(), 4500);
        EXPECT_FALSE(m.getAppFirst());
        EXPECT_FALSE(m.getBgmVolumeFlag());
        // This flag was not touched in the first run, so it still reads its default while its
        // neighbour reads the saved false.
        EXPECT_TRUE(m.getSeVolumeFlag());
        EXPECT_EQ(m.loadRankingName(), "bear");
        EXPECT_EQ(m.loadPlayCnt(), 1);
        second.step(1);
    }
    // Comes after the last use of the record and after both harnesses are gone.
    red->release();
    std::filesystem::remove_all(dir);
}

TEST(SavedProgress, SeasonalQueriesCompareTheRunsMantaId) {
    Harness h;
    GameManager& m = GameManager::getInstance();
    // Before load() there is no GameStatus to ask, and both queries must answer false rather than
    // reach through a null pointer.
    EXPECT_FALSE(m.isXmasManta()) << "no run status yet";
    EXPECT_FALSE(m.isNewYearManta()) << "no run status yet";
    m.load();
    GameStatus* status = m.getGameStatus();
    // A fatal check, because the lines that follow call through the pointer.
    ASSERT_NE(status, nullptr);

    status->setRefManta(nullptr);
    EXPECT_FALSE(m.isXmasManta()) << "no manta set";
    EXPECT_FALSE(m.isNewYearManta()) << "no manta set";

    struct Case {
        const char* id;
        bool xmas;
        bool newYear;
    };
    // The whole id must match: "mantaxx" begins with "mantax" and is still not the Christmas
    // manta.
    for (const Case c : {Case{"mantax", true, false}, Case{"mantany", false, true},
                         Case{"manta", false, false}, Case{"mantaxx", false, false}}) {
        RefManta* manta = mantaWithId(c.id);
        status->setRefManta(manta);
        EXPECT_EQ(m.isXmasManta(), c.xmas) << c.id;
        EXPECT_EQ(m.isNewYearManta(), c.newYear) << c.id;
    }
    // Clears the status's manta before the frame that may free the record.
    status->setRefManta(nullptr);
    h.step(1);
}

}  // namespace
