// The autopilot through the desktop's input door: whole games from launch to
// the result with the shipped scripts, how late it sees, its feel for the
// manta's flight against the stage's own, its way through the menus, and the
// --autoplay / --skill flags.
#include "Autopilot.h"
#include "DesktopOptions.h"
#include "DesktopRun.h"
#include "FlightModel.h"
#include "PilotSkill.h"
#include "StageFixture.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"
#include "app/RefStory.h"
#include "enemies/EnemySprite.h"
#include "screens/SC_Result.h"
#include "screens/SC_SelectManta.h"
#include "stage/SC_Main.h"

#include <engine/base/Random.h>
#include <engine/core/Director.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/ui/Slider.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using desktop_test::DesktopRun;

// The game in the harness with the autopilot at its input door; every event the
// router applies is kept, to see whose it was.
class PilotRun {
public:
    explicit PilotRun(pilot::AutopilotSettings settings) : settings_(std::move(settings)) {
        run.router.setObserver(
            [this](std::uint64_t, const desktop::InputEvent& e) { applied.push_back(e); });
    }
    ~PilotRun() { engine::Director::getInstance()->setInputPump(nullptr); }

    // Unlocks the mantas, seeds the game and launches it with the pilot in place.
    bool launch(const std::vector<std::string>& unlock, long seed) {
        for (const std::string& id : unlock) {
            engine::RefPtr<RefManta> manta(RefManta::create());
            manta->setMantaId(id);
            GameManager::getInstance().releaseManta(manta.get());
        }
        engine::Random::seed(seed);
        autopilot = std::make_unique<pilot::Autopilot>(run.router, settings_);
        engine::Director::getInstance()->setInputPump([this] {
            autopilot->onFrame();
            run.router.pumpFrame();
        });
        return run.launch();
    }
    // Steps until done() or maxFrames; false when it ran out.
    template <typename Done>
    bool stepUntil(Done done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            run.h.step(1);
        }
        return done();
    }
    // Events that did not come from the pilot as commands of its own source.
    int foreignEvents() const {
        int n = 0;
        for (const desktop::InputEvent& e : applied)
            if (e.kind != desktop::InputKind::Command || e.source != pilot::Autopilot::kSource) ++n;
        return n;
    }

    DesktopRun run;
    std::unique_ptr<pilot::Autopilot> autopilot;
    std::vector<desktop::InputEvent> applied;

private:
    pilot::AutopilotSettings settings_;
};

RefManta* mantaWithId(const std::string& id) {
    for (RefManta* m : GameManager::getInstance().getMantaList())
        if (m->getMantaId() == id) return m;
    return nullptr;
}

// ---- whole games ---------------------------------------------------------------------------

// The basic manta flies narration.json. narration_x.json is the Christmas manta's
// script and only that manta's run loads it, so the Christmas manta flies it here
// with the basic manta's values (power, hit, cure, top speed): the script and the
// Christmas stage are the real ones, the difficulty is the basic manta's.
struct ScriptCase {
    const char* mantaId;
    const char* script;
};

class AutopilotClears : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(AutopilotClears, TheShippedScriptFromLaunchToTheResultWithTheBasicMantasValues) {
    const ScriptCase c = GetParam();
    pilot::AutopilotSettings settings;
    settings.mantaId = c.mantaId;
    settings.seed = 7;
    PilotRun pilotRun(settings);
    ASSERT_TRUE(pilotRun.launch({c.mantaId}, 7));

    RefManta* basic = mantaWithId("manta");
    RefManta* flown = mantaWithId(c.mantaId);
    ASSERT_TRUE(basic && flown);
    flown->setPowerMax(basic->getPowerMax());
    flown->setHit(basic->getHit());
    flown->setCure(basic->getCure());
    flown->setSpeedMax(basic->getSpeedMax());

    double scriptSec = 0;
    const engine::Vector<RefStory*> lines = GameManager::getInstance().loadOp(c.script);
    ASSERT_FALSE(lines.empty());
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) scriptSec += lines.at(i)->getTime();

    const pilot::Autopilot& autopilot = *pilotRun.autopilot;
    ASSERT_TRUE(pilotRun.stepUntil([&] { return autopilot.finished(); }, 60 * 60 * 8))
        << "the run reaches a result screen";
    EXPECT_EQ(autopilot.trouble(), "");
    ASSERT_NE(pilotRun.run.screen<SC_Result>(), nullptr);

    const pilot::RunOutcome& r = autopilot.watch().outcome();
    EXPECT_TRUE(r.ended);
    EXPECT_TRUE(r.clear) << "lost on line " << r.lineNumber << " \"" << r.line << "\"";
    EXPECT_EQ(r.line, "ending");
    EXPECT_GT(r.power, 0);
    EXPECT_GT(r.krill, 50) << "it picks up krill on the way";
    EXPECT_GE(r.stageFrames, static_cast<int>(scriptSec * 60)) << "the whole script played";
    // The stage ran the file this manta selects.
    const engine::Vector<RefStory*>& played = GameManager::getInstance().getNarrationList();
    ASSERT_EQ(played.size(), lines.size());
    EXPECT_EQ(played.at(0)->getTextEg(), lines.at(0)->getTextEg());
    // Its only way in was the input map's commands, from a source of its own.
    EXPECT_GT(pilotRun.applied.size(), 100u);
    EXPECT_EQ(pilotRun.foreignEvents(), 0);
}

INSTANTIATE_TEST_SUITE_P(ShippedScripts, AutopilotClears,
                         ::testing::Values(ScriptCase{"manta", "narration.json"},
                                           ScriptCase{"mantax", "narration_x.json"}),
                         [](const auto& info) { return std::string(info.param.mantaId); });

// ---- on a stage of the test's own -----------------------------------------------------------

// The stage opened directly with a script of the test's own and the pilot flying.
class PilotOnStage : public ::testing::Test {
protected:
    void start(const std::vector<stage_test::Line>& script, int controlType,
               pilot::Skill skill = pilot::Skill::Good) {
        GameManager::getInstance().load();
        const std::filesystem::path dir = std::filesystem::path(run.h.dataDir()) / "script";
        std::filesystem::create_directories(dir);
        for (const char* name : {"narration.json", "narration_x.json"})
            std::ofstream(dir / name) << stage_test::scriptJson(script);
        engine::FileUtils::getInstance().addSearchPath(dir.string(), true);

        GameManager::getInstance().getGameStatus()->setRefManta(mantaWithId("manta"));
        GameManager::getInstance().setControlType(controlType);
        engine::Random::seed(3);
        pilot::AutopilotSettings settings;
        settings.controlType = controlType;
        settings.skill = skill;
        autopilot = std::make_unique<pilot::Autopilot>(run.router, settings);
        engine::Director::getInstance()->setInputPump([this] {
            if (flying) autopilot->onFrame();
            run.router.pumpFrame();
        });
        engine::Director::getInstance()->replaceScene(SC_Main::createScene(""));
        run.h.step(1);
        stage = run.screen<SC_Main>();
        ASSERT_NE(stage, nullptr);
    }
    ~PilotOnStage() override { engine::Director::getInstance()->setInputPump(nullptr); }

    GameStatus* status() { return GameManager::getInstance().getGameStatus(); }

    DesktopRun run;
    std::unique_ptr<pilot::Autopilot> autopilot;
    SC_Main* stage = nullptr;
    bool flying = true;
};

// A talk keeps the sky empty (no krill, no attacks), so only what the test puts
// up moves the pilot.
const std::vector<stage_test::Line> kQuietTalk = {{"on", 600, "talk"}};

struct Reaction {
    pilot::Skill skill;
    int reactionMs;
};

class PilotSeesLate : public PilotOnStage, public ::testing::WithParamInterface<Reaction> {};

TEST_P(PilotSeesLate, ABandAtItsHeightMovesItOnlyAfterItsReactionDelay) {
    const Reaction c = GetParam();
    start(kQuietTalk, desktop::kControlButtons, c.skill);
    run.h.advance(3);  // settled: hovering where it is
    const float before = autopilot->target();
    ASSERT_LT(std::fabs(before - status()->getHeight()), 120.0f);

    // A beam across the manta's height, shown from the next frame on.
    EnemySprite* band = EnemySprite::create();
    band->setPosition(320, SC_Main::kPlayerY);
    band->setTag(ObjectKind::kBand);
    band->setHitR(150);
    band->setDamage(1);
    stage->getLayer(SC_Main::kLayerObject)->addChild(band);
    const float height = status()->getHeight();

    int frames = 0;
    while (std::fabs(autopilot->target() - height) < 150.0f && frames < 120) {
        run.h.step(1);
        ++frames;
    }
    const int delay = c.reactionMs * 60 / 1000;
    // The first sight with the band is frames-ago's; the planner runs every few frames.
    EXPECT_GE(frames, delay + 1) << "it cannot act on what it has not seen yet";
    EXPECT_LE(frames, delay + pilot::Autopilot::kPlanEvery + 1) << "and acts once it has";
}

INSTANTIATE_TEST_SUITE_P(Skills, PilotSeesLate,
                         ::testing::Values(Reaction{pilot::Skill::Novice, 400},
                                           Reaction{pilot::Skill::Good, 250},
                                           Reaction{pilot::Skill::Expert, 150}),
                         [](const auto& info) { return pilot::skillName(info.param.skill); });

// The planner tries courses with its own copy of the flight rules: it must fly as
// the stage does, frame for frame, under the same hands through the same door.
class PilotsFeel : public PilotOnStage, public ::testing::WithParamInterface<int> {};

TEST_P(PilotsFeel, MatchesTheStagesFlightFrameByFrame) {
    const int control = GetParam();
    flying = false;
    start(kQuietTalk, control);
    run.h.step(30);

    // Holds that wind the pull up and down: a dive straight out of a full climb, long
    // dives to the sea, a climb straight after one, idles, and up to the ceiling.
    using pilot::Hand;
    std::vector<Hand> hands;
    for (auto [hand, frames] : {std::pair{Hand::Up, 40},
                                {Hand::Down, 10},
                                {Hand::None, 25},
                                {Hand::Down, 60},
                                {Hand::Up, 35},
                                {Hand::Down, 8},
                                {Hand::None, 50},
                                {Hand::Down, 90},
                                {Hand::None, 1},
                                {Hand::Up, 220}})
        hands.insert(hands.end(), static_cast<std::size_t>(frames), hand);

    GameStatus* s = status();
    const pilot::FlightModel model(control != 0, stage->getMantaSelect()->getSpeedMax());
    auto* slider = engine::layout::findChild<engine::ui::Slider>(stage, "slider");
    pilot::FlightState predicted{s->getHeight(), s->getBuoyancy(), s->getAcc(), s->getSpeed(),
                                 static_cast<float>(slider->getPercent())};
    Hand held = Hand::None;
    float lowest = 1e9f, highest = -1e9f;
    auto command = [](Hand h) {
        return h == Hand::Up ? desktop::Command::Up : desktop::Command::Down;
    };
    for (std::size_t i = 0; i < hands.size(); ++i) {
        const Hand hand = hands[i];
        if (hand != held) {
            if (held != Hand::None)
                run.router.inject(desktop::InputEvent::commandEvent(
                    command(held), pilot::Autopilot::kSource, false));
            if (hand != Hand::None)
                run.router.inject(desktop::InputEvent::commandEvent(
                    command(hand), pilot::Autopilot::kSource, true));
        }
        model.step(predicted, hand, held);
        held = hand;
        run.h.step(1);
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_NEAR(predicted.height, s->getHeight(), 1e-3);
        ASSERT_NEAR(predicted.buoyancy, s->getBuoyancy(), 1e-3);
        ASSERT_NEAR(predicted.acc, s->getAcc(), 1e-3);
        ASSERT_NEAR(predicted.speed, s->getSpeed(), 1e-3);
        if (control != 0) {
            ASSERT_EQ(std::lround(predicted.knob), slider->getPercent());
        }
        lowest = std::min(lowest, s->getHeight());
        highest = std::max(highest, s->getHeight());
    }
    EXPECT_EQ(lowest, 0.0f) << "down to the sea";
    EXPECT_EQ(highest, pilot::FlightModel::kMaxHeight) << "and up to the ceiling";
}

INSTANTIATE_TEST_SUITE_P(Controls, PilotsFeel,
                         ::testing::Values(desktop::kControlButtons, desktop::kControlSlider),
                         [](const auto& info) { return info.param ? "slider" : "buttons"; });

// ---- menus ---------------------------------------------------------------------------------

TEST(MenuPilot, ChoosesAMantaFurtherDownTheListAndTheSliderThroughTheMenus) {
    pilot::AutopilotSettings settings;
    settings.mantaId = "mantagreen";
    settings.controlType = desktop::kControlSlider;
    PilotRun pilotRun(settings);
    ASSERT_TRUE(pilotRun.launch({"mantagreen"}, 1));
    ASSERT_TRUE(
        pilotRun.stepUntil([&] { return pilotRun.run.screen<SC_Main>() != nullptr; }, 60 * 90))
        << "through the story, the title and the selection to the stage";
    GameManager& gm = GameManager::getInstance();
    EXPECT_EQ(gm.getGameStatus()->getRefManta()->getMantaId(), "mantagreen");
    EXPECT_EQ(gm.getControlType(), desktop::kControlSlider);
    EXPECT_EQ(pilotRun.foreignEvents(), 0);
}

TEST(MenuPilot, StopsAtALockedMantaAndSaysSo) {
    pilot::AutopilotSettings settings;
    settings.mantaId = "mantablack";
    PilotRun pilotRun(settings);
    ASSERT_TRUE(pilotRun.launch({}, 1));
    ASSERT_TRUE(pilotRun.stepUntil([&] { return pilotRun.autopilot->finished(); }, 60 * 90));
    EXPECT_EQ(pilotRun.autopilot->trouble(), "the manta 'mantablack' is locked");
    pilotRun.run.h.advance(2);
    EXPECT_NE(pilotRun.run.screen<SC_SelectManta>(), nullptr) << "nothing bought, nothing flown";
    EXPECT_FALSE(GameManager::getInstance().isReleasedManta(mantaWithId("mantablack")));
}

// ---- flags ---------------------------------------------------------------------------------

TEST(AutoplayFlags, ParseOrSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string skillOrError;
    };
    const Case cases[] = {
        {{"--autoplay"}, true, "good"},
        {{"--autoplay", "--skill", "expert"}, true, "expert"},
        {{"--skill=novice", "--autoplay"}, true, "novice"},
        {{"--headless", "--autoplay"}, true, "good"},  // no --frames: it stops at the result
        {{"--headless"}, false, "--headless needs --frames"},
        {{"--skill", "novice"}, false, "--skill is for --autoplay"},
        {{"--autoplay", "--skill", "pro"}, false, "--skill must be 'novice', 'good' or 'expert'"},
        {{"--autoplay", "--replay", "run.rec"}, false, "--autoplay cannot be used with --replay"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const desktop::ParsedCommandLine parsed = desktop::parseCommandLine(c.args);
        if (c.ok) {
            ASSERT_EQ(parsed.command, desktop::DesktopCommand::Run) << parsed.error;
            EXPECT_TRUE(parsed.options.autoplay);
            EXPECT_EQ(parsed.options.skill, c.skillOrError);
            EXPECT_TRUE(pilot::parseSkill(parsed.options.skill).has_value());
        } else {
            ASSERT_EQ(parsed.command, desktop::DesktopCommand::Error);
            EXPECT_NE(parsed.error.find(c.skillOrError), std::string::npos) << parsed.error;
        }
    }
}

}  // namespace
