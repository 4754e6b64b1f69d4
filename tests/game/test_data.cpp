// Game data files: the story / narration and manta loaders (number forms,
// replace versus append, bad files and bad elements) and the frame animations
// built from numbered sheet frames.
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "app/RefManta.h"
#include "app/RefStory.h"

#include <engine/scene/Animation.h>
#include <engine/scene/AnimationCache.h>
#include <engine/scene/SpriteFrame.h>
#include <engine/scene/SpriteFrameCache.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using engine::testing::Harness;

// Tests that run no frame end with h.step(1): the frame drains the autorelease
// pool, so every record made along the way is freed before the harness goes.

std::string fixture(const std::string& name) {
    // The string is returned by value. Callers may pass its c_str() straight into a call, but a
    // pointer kept beyond that statement would dangle.
    return std::string(BELLORY_TEST_FIXTURES) + "/game/" + name;
}

// Reduces each story to one field that tells the fixtures' records apart, so a single comparison
// checks count, order and identity.
std::vector<std::string> englishTexts(const engine::Vector<RefStory*>& list) {
    std::vector<std::string> out;
    for (RefStory* story : list) out.push_back(story->getTextEg());
    return out;
}

// Ids are listed in loading order with repeats kept, which is how the append test sees a file
// loaded twice.
std::vector<std::string> mantaIds(const engine::Vector<RefManta*>& list) {
    std::vector<std::string> out;
    for (RefManta* manta : list) out.push_back(manta->getMantaId());
    return out;
}

TEST(DataFiles, StoryLinesReadEveryFieldAndTimeAsIntegerOrFraction) {
    Harness h;
    // Unlike the narration, ending and manta loaders, which fill lists held by the manager, this
    // one hands its list back to the caller.
    const engine::Vector<RefStory*> list =
        GameManager::getInstance().loadOp(fixture("story_times.json").c_str());
    ASSERT_EQ(list.size(), 3u);

    EXPECT_EQ(list.at(0)->getImgId(), "story_op_01.png");
    EXPECT_EQ(list.at(0)->getBgm(), "bgm_story.mp3");
    EXPECT_EQ(list.at(0)->getTextJp(), "ひとつめ");
    EXPECT_EQ(list.at(0)->getTextEg(), "one");
    EXPECT_EQ(list.at(1)->getBgm(), "stop");
    EXPECT_EQ(list.at(1)->getEventId(), "on");

    // JSON readers tell 3 from 3.0, so a loader that accepted only one number form would skip one
    // of these records and fail the size check above.
    EXPECT_FLOAT_EQ(list.at(0)->getTime(), 3.0f) << "\"time\": 3";
    EXPECT_FLOAT_EQ(list.at(1)->getTime(), 3.0f) << "\"time\": 3.0";
    EXPECT_FLOAT_EQ(list.at(2)->getTime(), 0.25f);
    h.step(1);
}

TEST(DataFiles, MantasReadEveryFieldWithSpeedMaxAsFloat) {
    Harness h;
    GameManager& manager = GameManager::getInstance();
    manager.loadManta(fixture("mantas.json").c_str());
    // The exact match also needs an empty manta list at the start, because the loader adds to
    // whatever is there.
    ASSERT_EQ(mantaIds(manager.getMantaList()), (std::vector<std::string>{"mantaone", "mantatwo"}));

    RefManta* one = manager.getMantaList().at(0);
    EXPECT_EQ(one->getImgId(), "manta");
    EXPECT_EQ(one->getCode(), "PRESENT");
    EXPECT_EQ(one->getName(), "One");
    EXPECT_EQ(one->getDetail(), "first");
    EXPECT_EQ(one->getOkiami(), 300);
    EXPECT_EQ(one->getPowerMax(), 800);
    EXPECT_FLOAT_EQ(one->getHit(), 1.0f);
    EXPECT_FLOAT_EQ(one->getWeight(), 0.5f);
    EXPECT_EQ(one->getCure(), 20);
    // The getter gives a float, but the file has to hold an integer: the bad-element test below
    // sees a record refused for a "speedMax" that is not one.
    EXPECT_FLOAT_EQ(one->getSpeedMax(), 7.0f) << "\"speedMax\": 7";

    RefManta* two = manager.getMantaList().at(1);
    EXPECT_EQ(two->getCode(), "");
    EXPECT_FLOAT_EQ(two->getHit(), 1.5f);
    EXPECT_FLOAT_EQ(two->getWeight(), 2.0f);
    h.step(1);
}

TEST(DataFiles, NarrationReloadReplacesWhileMantaLoaderAppends) {
    Harness h;
    GameManager& manager = GameManager::getInstance();

    manager.loadNarration(fixture("narration_a.json").c_str());
    manager.loadNarration(fixture("narration_b.json").c_str());
    // Only the second file's line is left. A loader that appended would still show the lines of
    // the first file in front of it.
    EXPECT_EQ(englishTexts(manager.getNarrationList()), std::vector<std::string>{"b1"});

    manager.loadEnd(fixture("narration_a.json").c_str());
    manager.loadEnd(fixture("narration_b.json").c_str());
    EXPECT_EQ(englishTexts(manager.getEndingList()), std::vector<std::string>{"b1"});

    manager.loadManta(fixture("mantas.json").c_str());
    manager.loadManta(fixture("mantas.json").c_str());
    // Equal ids are not merged: two records loaded twice make four. Code that loads the mantas
    // again has to empty the list itself first.
    EXPECT_EQ(mantaIds(manager.getMantaList()),
              (std::vector<std::string>{"mantaone", "mantatwo", "mantaone", "mantatwo"}));
    h.step(1);
}

TEST(DataFiles, UnreadableFilesAddNothingAndSayWhy) {
    struct Case {
        const char* file;
        const char* logged;
    };
    // Each row pairs a file with a piece of the log line expected for it. For the file that does
    // not exist only its name is required, not the wording of the reason.
    const Case cases[] = {
        {"no_such_file.json", "no_such_file.json"},
        {"empty.json", "empty.json: not read"},
        {"unparsable.json", "unparsable.json: not read"},
        {"root_array.json", "the root is not an object"},
        {"list_not_array.json", "no array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A harness for each case gives each its own log, so a line written for one file cannot
        // satisfy the check of another.
        Harness h;
        GameManager& manager = GameManager::getInstance();
        const std::string path = fixture(c.file);

        EXPECT_TRUE(manager.loadOp(path.c_str()).empty());

        // A good file goes in first. Without it the list would be empty anyway, and the check
        // could not show that the failed load cleared it.
        manager.loadNarration(fixture("narration_a.json").c_str());
        manager.loadNarration(path.c_str());
        EXPECT_TRUE(manager.getNarrationList().empty()) << "emptied before reading";

        // The manager is reached through getInstance(), so the list is emptied by hand; records
        // left from an earlier case would otherwise add to the 2 expected below.
        manager.setMantaList({});
        manager.loadManta(fixture("mantas.json").c_str());
        manager.loadManta(path.c_str());
        EXPECT_EQ(manager.getMantaList().size(), 2u) << "the manta list stays as it was";

        EXPECT_TRUE(h.logged(c.logged));
        h.step(1);
    }
}

TEST(DataFiles, ElementsWithMissingOrMistypedKeysAreSkippedWithFileAndIndex) {
    Harness h;
    GameManager& manager = GameManager::getInstance();

    const engine::Vector<RefStory*> stories = manager.loadOp(fixture("bad_stories.json").c_str());
    // Elements 1 to 4 are bad in four different ways, yet the one after them is still read: a bad
    // element costs only itself. The index in the log is the place in the file, not in the
    // resulting list.
    EXPECT_EQ(englishTexts(stories), (std::vector<std::string>{"kept 0", "kept 5"}));
    EXPECT_TRUE(h.logged("bad_stories.json: narrationList[1] skipped: \"time\" is missing"));
    EXPECT_TRUE(h.logged("bad_stories.json: narrationList[2] skipped: \"time\" is not a number"));
    EXPECT_TRUE(h.logged("bad_stories.json: narrationList[3] skipped: not an object"));
    EXPECT_TRUE(h.logged("bad_stories.json: narrationList[4] skipped: \"imgId\" is not a string"));

    manager.loadManta(fixture("bad_mantas.json").c_str());
    // Here the first element is already bad, so the list starts with element 1 of the file.
    EXPECT_EQ(mantaIds(manager.getMantaList()), std::vector<std::string>{"kept"});
    EXPECT_TRUE(h.logged("bad_mantas.json: mantaList[0] skipped: \"speedMax\" is not an integer"));
    EXPECT_TRUE(h.logged("bad_mantas.json: mantaList[2] skipped: \"okiami\" is not an integer"));
    EXPECT_TRUE(h.logged("bad_mantas.json: mantaList[3] skipped: \"cure\" is missing"));
    h.step(1);
}

TEST(DataFiles, CommentsAreAllowedAsInLayouts) {
    Harness h;
    const engine::Vector<RefStory*> list =
        GameManager::getInstance().loadOp(fixture("commented.json").c_str());
    EXPECT_EQ(englishTexts(list), std::vector<std::string>{"one"});
    // "not read" is the wording for a file refused as a whole. Comments must not lead there, nor
    // cost the record they stand beside.
    EXPECT_FALSE(h.logged("not read"));
    h.step(1);
}

// A 400 KB nest of arrays once overflowed the stack; a 5 MB file was read whole. Both
// are refused with one line, and each list stays as a bad file leaves it.
TEST(DataFiles, DeeplyNestedAndOverSizeFilesAreRefused) {
    // A complete, valid record. It stands first in both files, so an empty result proves that the
    // file was refused as a whole and not read up to the trouble.
    const std::string record = R"({"imgId": "", "bgm": "", "textJp": "", "textEg": "kept", )"
                               R"("eventId": "", "time": 1})";
    struct Case {
        const char* file;
        std::string content;
        const char* logged;
    };
    // Each file breaks one limit only. The nest has 200000 brackets each way, about 400 KB, well
    // below the size limit but far deeper than 64 levels. The padded file is shallow, but its 5 <<
    // 20 = 5242880 bytes of padding alone exceed 4194304.
    const Case cases[] = {
        {"deep.json",
         "{\"narrationList\": [" + record + ", " + std::string(200000, '[') +
             std::string(200000, ']') + "]}",
         "deep.json: not read: nested deeper than 64 levels"},
        {"huge.json",
         "{\"narrationList\": [" + record + "], \"pad\": \"" + std::string(5 << 20, 'x') + "\"}",
         "bytes, more than the 4194304 allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Harness h;
        const std::string path = h.dataDir() + c.file;
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the loader opens it; a named stream would have to be closed
        // first.
        std::ofstream(path, std::ios::binary) << c.content;
        GameManager& manager = GameManager::getInstance();

        EXPECT_TRUE(manager.loadOp(path.c_str()).empty());
        manager.loadNarration(fixture("narration_a.json").c_str());
        manager.loadNarration(path.c_str());
        EXPECT_TRUE(manager.getNarrationList().empty());
        manager.setMantaList({});
        manager.loadManta(fixture("mantas.json").c_str());
        manager.loadManta(path.c_str());
        // The two good records loaded just before survive, while the narration list above ends up
        // empty: the manta loader does not clear its list when a file is refused.
        EXPECT_EQ(manager.getMantaList().size(), 2u);

        // On failure the whole log is printed, as the reason given for the refusal may differ from
        // the one expected.
        EXPECT_TRUE(h.logged(c.logged)) << ::testing::PrintToString(h.logLines());
        h.step(1);
    }
}

// The shipped files must fit the schema: start-up reads them without skipping.
TEST(DataFiles, StartUpLoadsTheShippedOpeningAndMantaLists) {
    Harness h;
    AppDelegate app;
    ASSERT_TRUE(h.launch(app));
    GameManager& manager = GameManager::getInstance();

    EXPECT_FALSE(manager.getOpeningList().empty());
    ASSERT_FALSE(manager.getMantaList().empty());
    const std::vector<std::string> ids = mantaIds(manager.getMantaList());
    // Looked up by membership, so the shipped list may grow or be reordered without breaking the
    // test, as long as these three ids stay.
    for (const char* id : {"manta", "mantax", "mantany"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    // A skipped record or a refused file leaves the lists merely shorter, which the checks above
    // could miss; the log gives it away.
    EXPECT_FALSE(h.logged("skipped"));
    EXPECT_FALSE(h.logged("not read"));
    EXPECT_NE(manager.getGameStatus(), nullptr);
}

// ---- animations --------------------------------------------------------------------------

class AnimationCacheTest : public ::testing::Test {
protected:
    // Registers wing_00.png to wing_11.png. The two-digit padding has to match the names that
    // addAnimationCache() looks up, and a frame's index in frames_ equals its number.
    void SetUp() override {
        for (int i = 0; i < 12; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "wing_%02d.png", i);
            engine::SpriteFrame* frame = engine::SpriteFrame::createPlaceholder();
            engine::SpriteFrameCache::getInstance().addSpriteFrame(frame, name);
            frames_.push_back(frame);
        }
    }
    // The frame comes first, to drain the pool while both caches still exist. Then the animations
    // go before the sprite frames they are built from. A "wing" left in the cache would be kept by
    // the next test's call, which would then check the wrong animation.
    void TearDown() override {
        h_.step(1);
        engine::AnimationCache::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
    }
    // Gives null when nothing is stored under the name, which the "fin" case below relies on.
    engine::Animation* cached(const char* name) const {
        return engine::AnimationCache::getInstance().getAnimation(name);
    }

    Harness h_;
    // Plain pointers that own nothing, kept only to compare identities with the frames of a built
    // animation.
    std::vector<engine::SpriteFrame*> frames_;
};

TEST_F(AnimationCacheTest, BuildsALoopingAnimationOfTheNumberedFrames) {
    // Both ends are included: 9 to 11 gives 11 - 9 + 1 = 3 frames. The range crosses from one
    // digit to two, so wrong padding would lose wing_09.png.
    GameManager::getInstance().addAnimationCache("wing", 9, 11, 0.1f);
    engine::Animation* animation = cached("wing");
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->getFrames().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(animation->getFrames().at(i), frames_[9 + i]) << "frame " << i;
    EXPECT_FLOAT_EQ(animation->getDelayPerUnit(), 0.1f);
    EXPECT_EQ(animation->getLoops(), engine::Animation::LOOP_FOREVER);
    EXPECT_TRUE(animation->getRestoreOriginalFrame());
}

TEST_F(AnimationCacheTest, ASecondCallUnderTheSameNameKeepsTheFirst) {
    GameManager::getInstance().addAnimationCache("wing", 0, 3, 0.1f);
    engine::Animation* first = cached("wing");
    // The second call differs in both range and delay. Had it won, there would be 1 frame at 0.5 s
    // instead of the 4 frames at 0.1 s checked below.
    GameManager::getInstance().addAnimationCache("wing", 5, 5, 0.5f);
    ASSERT_EQ(cached("wing"), first);
    EXPECT_EQ(first->getFrames().size(), 4u);
    EXPECT_FLOAT_EQ(first->getDelayPerUnit(), 0.1f);
}

TEST_F(AnimationCacheTest, FirstEqualToLastGivesOneFrame) {
    GameManager::getInstance().addAnimationCache("wing", 4, 4, 0.2f);
    ASSERT_NE(cached("wing"), nullptr);
    ASSERT_EQ(cached("wing")->getFrames().size(), 1u);
    EXPECT_EQ(cached("wing")->getFrames().at(0), frames_[4]);
}

TEST_F(AnimationCacheTest, MissingFramesAreLeftOutAndLogged) {
    // Frames 10 and 11 exist, 12 and 13 do not: two are kept, two are counted in the log, and 12
    // is named as the first one missing.
    GameManager::getInstance().addAnimationCache("wing", 10, 13, 0.1f);
    ASSERT_NE(cached("wing"), nullptr);
    EXPECT_EQ(cached("wing")->getFrames().size(), 2u);
    EXPECT_TRUE(h_.logged("2 frame(s) not in the sprite frame cache (first \"wing_12.png\")"));

    // With no frame at all nothing is stored, so a call after the sheet loads can succeed.
    GameManager::getInstance().addAnimationCache("fin", 0, 2, 0.1f);
    // An empty animation stored here would do lasting harm: as the first entry under a name is
    // kept, a later call with the sheet loaded could not replace it.
    EXPECT_EQ(cached("fin"), nullptr);
    EXPECT_TRUE(h_.logged("no animation stored"));
}

}  // namespace
