// The stage's enemy events: the battle's course as the narration script drives
// it, the order the script must respect, and the whole real scripts flown from
// their first line to the ending story.
#include "StageFixture.h"
#include "enemies/EnemyEddie.h"
#include "enemies/EnemyLaser.h"
#include "enemies/EnemyRobot.h"
#include "enemies/EnemySalmon.h"
#include "enemies/EnemySatellite.h"
#include "enemies/EnemyShip.h"
#include "screens/SC_Story.h"
#include "stage/BackGroundSprite.h"

#include <engine/platform/Audio.h>
#include <engine/scene/ParticleSystem.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using stage_test::Line;

// Shared steps for driving the narration. A test sets its script with useScript, starts the run,
// and then plays lines by their index in that script, in rising order. After a line has played, it
// inspects the enemies the stage holds and the layers they sit on.
class EnemyEvents : public stage_test::StageFixture {
protected:
    // A manta that cannot lose the run.
    SC_Main* startTough(const std::string& id = "manta") {
        return start(customManta(id, 100000000, 1.0f, 20, 0));
    }
    // Steps until the line at index idx is the next to play (or has played).
    void stepUntilNext(int idx, int maxFrames = 2000) {
        // The frame limit turns a stuck script into a failed assertion instead of an endless loop.
        // Having already gone past idx fails as well, which is why lines must be played in rising
        // order. A failed ASSERT leaves only this helper, not the test that called it.
        for (int n = 0; n < maxFrames && stage_->getIdxStory() < idx; ++n) h_.step(1);
        ASSERT_EQ(stage_->getIdxStory(), idx);
    }
    // Steps until the line at idx has played, with the run's altitude held at
    // height up to its start (the events place enemies by it).
    void playLine(int idx, float height = -1) {
        // Lines before idx that the test did not ask for are played on the way, without holding
        // the altitude.
        stepUntilNext(idx);
        // Returns on the step where the index moves on to idx + 1, so the caller sees the state as
        // the line has just left it, before its movements have had time to finish. The height is
        // set again before each step because the run would otherwise change it; the default of -1
        // leaves it alone.
        for (int n = 0; n < 2000 && stage_->getIdxStory() <= idx; ++n) {
            if (height >= 0) {  // held until the line starts
                status()->setHeight(height);
                status()->setBuoyancy(0);
            }
            h_.step(1);
        }
        ASSERT_EQ(stage_->getIdxStory(), idx + 1);
    }
    template <typename T>
    std::vector<T*> onLayer(int layerTag) const {
        // Looks at the layer's direct children only and keeps their drawing order.
        std::vector<T*> out;
        for (engine::Node* n : stage_->getLayer(layerTag)->getChildren())
            if (auto* t = dynamic_cast<T*>(n)) out.push_back(t);
        return out;
    }
    // Compares addresses and does not look inside the node, so it can be asked about an enemy that
    // has already left the layer.
    bool onObjectLayer(const engine::Node* node) const {
        for (engine::Node* n : objectLayer()->getChildren())
            if (n == node) return true;
        return false;
    }
    std::vector<std::string> skipLines() const {
        std::vector<std::string> out;
        // Picks out skipped events by a phrase of the log text, so a change to that wording must
        // be made here too. Otherwise the tests that expect an empty list would pass without
        // checking anything.
        for (const std::string& l : h_.logLines())
            if (l.find("which no earlier event made") != std::string::npos) out.push_back(l);
        return out;
    }
};

// A script up to the turrets: fighter, emitters, the first turret wave, "off",
// the second wave.
std::vector<Line> laserScript() {
    // The tests address these lines by index: 0 and 1 bring the fighter, 4 the emitters, 5 the
    // first turrets, 6 the "off" that sets them firing, 7 the second wave, and 8 is the closing
    // line. Inserting a line shifts every number used after it.
    return {Line("EddieAppear", 3.0f), Line("AttackStart", 3.0f),  Line("off", 3.0f),
            Line("on", 3.0f),          Line("MaxAppear", 3.0f),    Line("AttackLaser", 3.0f),
            Line("off", 3.0f),         Line("AttackLaser2", 3.0f), Line("", 5.0f)};
}

TEST_F(EnemyEvents, TheFighterTakesOverFromThePlaneAndTheBattleBegins) {
    useScript({Line("EddieAppear", 3.0f), Line("AttackStart", 3.0f), Line("AttackStart2", 3.0f),
               Line("", 5.0f)});
    ASSERT_NE(startTough(), nullptr);
    EXPECT_EQ(stage_->getFase(), FASE_CALM);
    playLine(0);
    engine::Sprite* plane = stage_->getEddie();
    ASSERT_NE(plane, nullptr);
    // Taken before "AttackStart" plays, since that line sends the plane away.
    const float planeX = plane->getPositionX();
    playLine(1);
    EnemyEddie* fighter = stage_->getEnemyEddie();
    ASSERT_NE(fighter, nullptr);
    EXPECT_EQ(stage_->getFase(), FASE_BATTLE);
    EXPECT_TRUE(onObjectLayer(fighter));
    EXPECT_EQ(fighter->getTag(), ObjectKind::kBody);
    EXPECT_EQ(fighter->getAttackMode(), 1);
    EXPECT_FLOAT_EQ(fighter->getScale(), 0.5f);
    EXPECT_NEAR(fighter->getPositionX(), 840, 1);
    EXPECT_NEAR(fighter->getPositionY(), stage_->getPlayer()->getPositionY(), 40);
    // The fighter is first placed at x 840 and reaches 840 - 250 = 590 after its wait, so the time
    // allowed must cover both the wait and the slide.
    h_.advance(1.2f);
    EXPECT_NEAR(fighter->getPositionX(), 590, 1);    // waited, then slid in by 250
    EXPECT_GT(plane->getPositionX(), planeX + 800);  // the plane flew off
    stepUntilNext(3);
    EXPECT_EQ(fighter->getAttackMode(), 2);
    EXPECT_TRUE(skipLines().empty());
}

TEST_F(EnemyEvents, FirstTurretsWaitForTheNextOffLineAndTheSecondWaveFiresAtOnce) {
    useScript(laserScript());
    ASSERT_NE(startTough(), nullptr);
    playLine(4);
    ASSERT_EQ(stage_->getEnemyLasarList().size(), 3u);  // the three emitter pictures
    // "AttackLaser" replaces the list's contents, so the emitters are held here to let their tags
    // be read after they have gone.
    std::vector<engine::RefPtr<EnemySprite>> emitters(stage_->getEnemyLasarList().begin(),
                                                      stage_->getEnemyLasarList().end());
    // The turrets are placed relative to the altitude at the line's start. From 800 up, the world
    // heights 0, 1000 and 2000 appear at about -800, 200 and 1200 on the screen.
    playLine(5, 800);
    const float h0 = stage_->getLineHeight();
    ASSERT_GT(h0, 300);  // far from sea level, so the placement rule shows
    ASSERT_EQ(stage_->getEnemyLasarList().size(), 3u);
    std::vector<EnemyLaser*> first;
    // The count is 3 both before and after this line, so only the type tells that the emitter
    // pictures have given way to real turrets.
    for (EnemySprite* e : stage_->getEnemyLasarList()) {
        auto* turret = dynamic_cast<EnemyLaser*>(e);
        ASSERT_NE(turret, nullptr);
        first.push_back(turret);
    }
    EXPECT_EQ(stage_->getEnemyEddie()->getAttackMode(), 2);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(onObjectLayer(first[i]));
        EXPECT_FALSE(first[i]->getFlagAttack());
        EXPECT_EQ(first[i]->getTag(), ObjectKind::kBody);
        // World heights 0, 1000, 2000 seen from the line's altitude.
        EXPECT_NEAR(first[i]->getPositionY(), 1000.0f * i - h0, 61);
    }
    // The emitters are retired a little after the line, and the turrets must still be holding fire
    // by then: time alone does not start them, only the "off" line does.
    h_.advance(0.4f);
    for (auto& emitter : emitters) EXPECT_EQ(emitter->getTag(), ObjectKind::kRemove);
    for (EnemyLaser* t : first) EXPECT_FALSE(t->getFlagAttack());  // still waiting

    playLine(6);
    for (EnemyLaser* t : first) EXPECT_TRUE(t->getFlagAttack());

    // The second wave is added behind the first, at indices 3 to 5, and stands 500 higher in the
    // world. From an altitude of 1200 that puts the turrets at about -700, 300 and 1300.
    playLine(7, 1200);
    const float h1 = stage_->getLineHeight();
    ASSERT_GT(h1, 600);
    ASSERT_EQ(stage_->getEnemyLasarList().size(), 6u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* t = dynamic_cast<EnemyLaser*>(stage_->getEnemyLasarList().at(3 + i));
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->getFlagAttack());
        EXPECT_NEAR(t->getPositionY(), 1000.0f * i + 500 - h1, 61);
    }
}

TEST_F(EnemyEvents, TheBossStandsAtTheAltitudeValueAndLeavesWithEveryTurretInOneFrame) {
    std::vector<Line> script = laserScript();
    script.back().time = 3.0f;
    script.insert(script.end(),
                  {Line("AttackMax", 3.0f), Line("MaxDisappear", 3.0f), Line("", 5.0f)});
    useScript(script);
    ASSERT_NE(startTough(), nullptr);
    playLine(8);
    std::vector<EnemyLaser*> turrets;
    // Collected before the boss arrives, so both waves are here and their state can be compared
    // with what "AttackMax" does to them.
    for (EnemySprite* e : stage_->getEnemyLasarList())
        turrets.push_back(dynamic_cast<EnemyLaser*>(e));
    playLine(9, 900);
    const float h0 = stage_->getLineHeight();
    // With an altitude near 900 the boss is expected at y 900. Under the turrets' rule, world
    // height minus altitude, a boss at height 0 would be at -900, and near sea level the two could
    // not be told apart.
    ASSERT_GT(h0, 400);  // so that y = h0 and y = -h0 differ
    EnemyLaser* boss = stage_->getEnemyMax();
    ASSERT_NE(boss, nullptr);
    EXPECT_TRUE(boss->getFlagMax());
    EXPECT_TRUE(boss->getFlagAttack());
    EXPECT_NEAR(boss->getPositionY(), h0, 61);  // the altitude used as screen y
    EXPECT_NEAR(boss->getPositionX(), 840, 1);
    // Turrets resting as bodies (tag 5) stop firing; one mid-beam (tag 200) is
    // not a body and is left to "MaxDisappear".
    int resting = 0;
    for (EnemyLaser* t : turrets) {
        if (t->getTag() != ObjectKind::kBody) continue;
        ++resting;
        EXPECT_FALSE(t->getFlagAttack());
    }
    // Keeps the loop from passing merely because no turret was resting.
    EXPECT_GT(resting, 0);
    EnemyEddie* fighter = stage_->getEnemyEddie();
    h_.advance(0.4f);
    EXPECT_NEAR(fighter->getPositionX(), 590 + 1000, 1);  // flown off to the right
    // The fighter's way back is measured from where it really stopped, not from the rounded 1590.
    const float fighterX = fighter->getPositionX();

    // The stage gives up its pointer to the boss and the turrets leave the layer on the next line.
    // These references keep them all readable for the checks that follow.
    engine::RefPtr<EnemyLaser> bossRef(boss);
    std::vector<engine::RefPtr<EnemySprite>> listed(stage_->getEnemyLasarList().begin(),
                                                    stage_->getEnemyLasarList().end());
    // No time is advanced between this line and the checks, so the boss and the turrets must be
    // off the layer by the end of the frame in which the line plays.
    playLine(10);
    EXPECT_EQ(stage_->getEnemyMax(), nullptr);
    EXPECT_FALSE(onObjectLayer(bossRef.get()));
    for (auto& t : listed) {
        EXPECT_EQ(t->getTag(), ObjectKind::kRemove);
        EXPECT_FALSE(onObjectLayer(t.get()));
    }
    EXPECT_FALSE(onLayer<engine::ParticleSystem>(SC_Main::kLayerPlayer).empty());
    EXPECT_EQ(fighter->getAttackMode(), 0);
    h_.advance(0.7f);
    EXPECT_NEAR(fighter->getPositionX(), fighterX - 1000, 1);
}

TEST_F(EnemyEvents, TheShipsRetireWithTheRobotButTheirPicturesStayUntilTheSatellite) {
    useScript({Line("EddieAppear", 3.0f), Line("AttackStart", 3.0f), Line("AttackShip", 3.0f),
               Line("EddieRobot", 3.0f), Line("AttackRobot", 3.0f), Line("MaxRobot", 3.0f),
               Line("AttackRobot2", 3.0f), Line("ShakeRobot", 3.0f), Line("SalmonAppear", 3.0f),
               Line("AttackSalmon", 3.0f), Line("AttackSatellite", 3.0f), Line("", 5.0f)});
    ASSERT_NE(startTough(), nullptr);
    // Line numbers from here on: 2 "AttackShip", 3 "EddieRobot", 4 "AttackRobot", 5 "MaxRobot", 6
    // "AttackRobot2", 7 "ShakeRobot", 8 "SalmonAppear", 9 "AttackSalmon" and 10 "AttackSatellite".
    playLine(2);
    EXPECT_EQ(stage_->getEnemyEddie()->getAttackMode(), 3);
    ASSERT_EQ(stage_->getEnemyShipList().size(), 1u);
    // The event makes a pair: a ship on the object layer, which takes part in the battle, and a
    // separate picture on the background enemy layer. They are kept in different lists because
    // they leave at different times.
    ASSERT_EQ(stage_->getEnemyShipDummyList().size(), 1u);
    EnemyShip* ship = stage_->getEnemyShipList().at(0);
    engine::Sprite* picture = stage_->getEnemyShipDummyList().at(0);
    engine::RefPtr<EnemyShip> shipRef(ship);
    EXPECT_TRUE(onObjectLayer(ship));  // joined with the registry flush
    EXPECT_EQ(ship->getTag(), ObjectKind::kBody);
    EXPECT_FLOAT_EQ(ship->getScale(), 0.8f);
    EXPECT_EQ(picture->getParent(), stage_->getLayer(SC_Main::kLayerBgEnemy));
    EXPECT_LT(picture->getPositionY(), 450 - 200);  // starts 300 low
    h_.advance(0.6f);
    EXPECT_NEAR(picture->getPositionY(), 450, 1);
    EXPECT_NEAR(picture->getPositionX(), 300, 1);

    // "EddieRobot": the fighter leaves, the plane dives in from above.
    EnemyEddie* fighter = stage_->getEnemyEddie();
    // Held so that the fighter's address stays its own after the stage lets go of it; the search
    // of the layer below goes by address.
    engine::RefPtr<EnemyEddie> fighterRef(fighter);
    playLine(3);
    EXPECT_FLOAT_EQ(stage_->getEddie()->getRotation(), 90);
    h_.advance(0.4f);
    EXPECT_FALSE(onObjectLayer(fighter));
    EXPECT_EQ(stage_->getEnemyEddie(), nullptr);

    playLine(4);
    // The list is emptied and the ship is off its layer as soon as the robot's line plays, while
    // the picture is still in place 0.45 s later.
    EXPECT_EQ(stage_->getEnemyShipList().size(), 0u);
    EXPECT_FALSE(onObjectLayer(shipRef.get()));
    EnemyRobot* robot = stage_->getEnemyRobot();
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(robot->getParent(), stage_->getLayer(SC_Main::kLayerBgEnemy));
    EXPECT_TRUE(robot->getFlagAttack());
    EXPECT_NEAR(robot->getPositionY(), -220, 1);
    h_.advance(0.45f);
    EXPECT_EQ(picture->getParent(), stage_->getLayer(SC_Main::kLayerBgEnemy));
    // Kept until "AttackSatellite", which moves the picture 2000 to the right of this point.
    const float pictureX = picture->getPositionX();

    playLine(5);
    ASSERT_NE(stage_->getMaxShip(), nullptr);
    EXPECT_EQ(stage_->getMaxShip()->getParent(), stage_->getLayer(SC_Main::kLayerMotherShip));
    h_.advance(0.6f);
    EXPECT_NEAR(stage_->getMaxShip()->getPositionX(), 300, 1);
    EXPECT_NEAR(stage_->getMaxShip()->getPositionY(), 350, 1);

    playLine(6);
    // Checked straight after the line, this shows that the change of mode comes at the end of the
    // shrinking and not together with it.
    EXPECT_NE(robot->getMode(), ROBOT_MODE_MAX);  // only once the mother ship has shrunk
    h_.advance(0.4f);
    EXPECT_EQ(robot->getMode(), ROBOT_MODE_MAX);
    EXPECT_FLOAT_EQ(stage_->getMaxShip()->getScale(), 0);
    // The day sky's first picture has faded out while its second picture and the evening sky's
    // first are fully opaque. The evening picture goes only later, with "AttackSalmon".
    EXPECT_EQ(stage_->getLayer(SC_Main::kLayerDaySky)->getBg1()->getOpacity(), 0);
    EXPECT_EQ(stage_->getLayer(SC_Main::kLayerDaySky)->getBg2()->getOpacity(), 255);
    EXPECT_EQ(stage_->getLayer(SC_Main::kLayerEveningSky)->getBg1()->getOpacity(), 255);

    playLine(7);
    EXPECT_GT(robot->getNumberOfRunningActions(), 0u);  // the endless shake

    playLine(8);
    EnemySalmon* salmon = stage_->getEnemySalmon();
    ASSERT_NE(salmon, nullptr);
    EXPECT_FALSE(salmon->getFlagAttack());
    EXPECT_EQ(salmon->getParent(), stage_->getLayer(SC_Main::kLayerBgEnemy));
    // Without its scheduled update the robot's timers no longer run, yet the actions that tip it
    // over and drop it still do, as the next checks show.
    EXPECT_FALSE(robot->isScheduledUpdate());  // its attacks have ended
    const engine::Vec2 robotAt = robot->getPosition();
    h_.advance(0.6f);
    EXPECT_LT(robot->getPositionY(), robotAt.y - 600);
    EXPECT_NEAR(robot->getRotation(), -90, 1);

    playLine(9);
    EXPECT_TRUE(salmon->getFlagAttack());
    h_.advance(0.4f);
    EXPECT_EQ(stage_->getLayer(SC_Main::kLayerEveningSky)->getBg1()->getOpacity(), 0);

    // The satellite belongs at world height 4000, so from an altitude of 1000 it appears at about
    // 3000 on the screen.
    playLine(10, 1000);
    const float h0 = stage_->getLineHeight();
    ASSERT_GT(h0, 500);
    EXPECT_TRUE(salmon->getStopAttack());
    std::vector<EnemySatellite*> satellites = onLayer<EnemySatellite>(SC_Main::kLayerObject);
    ASSERT_EQ(satellites.size(), 1u);
    EXPECT_EQ(satellites[0]->getTag(), ObjectKind::kBody);
    EXPECT_NEAR(satellites[0]->getPositionY(), 4000 - h0, 61);
    h_.advance(0.6f);
    EXPECT_NEAR(picture->getPositionX(), pictureX + 2000, 1);
    EXPECT_TRUE(skipLines().empty());
}

TEST_F(EnemyEvents, TheChristmasMantaFadesBothSkiesAtTheRobotsTransformation) {
    useScript({Line("EddieAppear", 3.0f), Line("AttackStart", 3.0f), Line("EddieRobot", 3.0f),
               Line("AttackRobot", 3.0f), Line("MaxRobot", 3.0f), Line("AttackRobot2", 3.0f),
               Line("", 5.0f)});
    ASSERT_NE(startTough("mantax"), nullptr);
    playLine(5);
    h_.advance(0.4f);
    EXPECT_EQ(stage_->getLayer(SC_Main::kLayerDaySky)->getBg1()->getOpacity(), 0);
    // This is where the two mantas differ: with "manta" the same picture is still at 255 after
    // this event.
    EXPECT_EQ(stage_->getLayer(SC_Main::kLayerEveningSky)->getBg1()->getOpacity(), 0);
    EXPECT_EQ(stage_->getEnemyRobot()->getMode(), ROBOT_MODE_MAX);
}

// A script that uses an object before the line that makes it: the line's part
// that needs it is skipped with a log line, the rest runs and the run goes on.
TEST_F(EnemyEvents, LinesBeforeTheirEnemyExistsAreSkippedWithALogLine) {
    // One scripted event and the wording the log must use for what it lacks.
    struct Case {
        const char* eventId;
        const char* needs;
    };
    // Ordered so that no line makes what a later one lacks.
    const Case cases[] = {
        {"AttackStart2", "the fighter"},
        {"AttackLaser", "the fighter"},
        {"MaxDisappear", "the boss"},
        {"AttackShip", "the fighter"},
        {"EddieRobot", "the fighter"},
        {"AttackRobot2", "the mother ship"},
        {"ShakeRobot", "the robot"},
        {"AttackSalmon", "the salmon"},
        {"AttackSatellite", "the salmon"},
        {"SalmonAppear", "the robot"},
        {"AttackStart", "the fighter's plane"},
        {"AttackRobot", "the fighter's plane"},
    };
    std::vector<Line> script;
    // Short lines keep the run brief; the order of the events matters here, not their timing.
    // "AttackSalmon" and "AttackSatellite", for instance, must come before "SalmonAppear", which
    // makes the salmon even though its own part for the robot is skipped.
    for (const Case& c : cases) script.push_back(Line(c.eventId, 0.2f));
    script.push_back(Line("", 5.0f));
    useScript(script);
    ASSERT_NE(startTough(), nullptr);
    const int n = static_cast<int>(std::size(cases));
    // The last case has index n - 1; the closing line after it keeps the run going while the
    // results are read.
    playLine(n - 1);
    h_.step(5);
    EXPECT_TRUE(stage_->isRunning());
    const std::vector<std::string> skipped = skipLines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eventId);
        // Builds the text to look for, such as "AttackStart2" needs the fighter, with the event in
        // quotes. Any log line containing it will do, so an event may report further things it
        // lacks and the order of the log is free.
        const std::string id = std::string("\"") + c.eventId + "\" needs " + c.needs;
        EXPECT_TRUE(std::any_of(skipped.begin(), skipped.end(), [&](const std::string& l) {
            return l.find(id) != std::string::npos;
        }));
    }
    // The parts that need nothing earlier still ran.
    EXPECT_EQ(stage_->getFase(), FASE_BATTLE);
    EXPECT_NE(stage_->getEnemyRobot(), nullptr);
    EXPECT_NE(stage_->getEnemySalmon(), nullptr);
    EXPECT_EQ(onLayer<EnemySatellite>(SC_Main::kLayerObject).size(), 1u);
}

// The real scripts, flown with an invulnerable manta from the first line to the
// ending story: every line plays, each enemy event leaves its mark, and no line
// logs a problem.
class RealScripts : public EnemyEvents, public ::testing::WithParamInterface<const char*> {};

TEST_P(RealScripts, EveryEventRunsFromTheFirstLineToTheEnding) {
    ASSERT_NE(startTough(GetParam()), nullptr);
    // No script is set in this test, so this is the narration list of the chosen manta's real run.
    const engine::Vector<RefStory*>& list = GameManager::getInstance().getNarrationList();
    ASSERT_GT(list.size(), 0u);
    ASSERT_EQ(list.at(list.size() - 1)->getEventId(), "ending");

    // What each enemy event must have left right after its line played.
    const std::map<std::string, std::function<bool()>> marks = {
        {"AttackStart",
         [&] { return stage_->getEnemyEddie() && stage_->getFase() == FASE_BATTLE; }},
        {"AttackStart2", [&] { return stage_->getEnemyEddie()->getAttackMode() == 2; }},
        {"MaxAppear", [&] { return stage_->getEnemyLasarList().size() == 3; }},
        {"AttackLaser",
         [&] {
             // "MaxAppear" also leaves three entries, so the size proves nothing by itself; the
             // first entry must have become a turret.
             return stage_->getEnemyLasarList().size() == 3 &&
                    dynamic_cast<EnemyLaser*>(stage_->getEnemyLasarList().at(0));
         }},
        {"AttackLaser2", [&] { return stage_->getEnemyLasarList().size() == 6; }},
        {"AttackMax", [&] { return stage_->getEnemyMax() && stage_->getEnemyMax()->getFlagMax(); }},
        {"MaxDisappear",
         [&] { return !stage_->getEnemyMax() && stage_->getEnemyEddie()->getAttackMode() == 0; }},
        {"AttackShip", [&] { return stage_->getEnemyShipList().size() == 1; }},
        {"EddieRobot", [&] { return stage_->getEddie()->getRotation() == 90; }},
        {"AttackRobot",
         [&] { return stage_->getEnemyRobot() && stage_->getEnemyShipList().size() == 0; }},
        {"MaxRobot", [&] { return stage_->getMaxShip() != nullptr; }},
        {"AttackRobot2", [&] { return stage_->getMaxShip()->getNumberOfRunningActions() > 0; }},
        {"ShakeRobot", [&] { return stage_->getEnemyRobot()->getNumberOfRunningActions() > 0; }},
        {"SalmonAppear",
         [&] { return stage_->getEnemySalmon() && !stage_->getEnemyRobot()->isScheduledUpdate(); }},
        {"AttackSalmon", [&] { return stage_->getEnemySalmon()->getFlagAttack(); }},
        {"AttackSatellite",
         [&] {
             return stage_->getEnemySalmon()->getStopAttack() &&
                    onLayer<EnemySatellite>(SC_Main::kLayerObject).size() == 1;
         }},
    };
    std::set<std::string> seen;
    const int lines = static_cast<int>(list.size());
    // The last line is left out because "ending" leads away from the stage to the story screen,
    // which is waited for separately below.
    for (int i = 0; i < lines - 1; ++i) {
        const std::string id = list.at(static_cast<std::size_t>(i))->getEventId();
        playLine(i);
        // A failed assertion inside playLine returns only from playLine. Going on would run marks
        // against enemies that may not exist.
        if (HasFailure()) return;
        // Lines without a mark are simply played. A mark is called right after its own line, since
        // it may use an enemy made by an earlier event or check a state that a later event
        // changes.
        if (auto it = marks.find(id); it != marks.end()) {
            EXPECT_TRUE(it->second()) << "line " << i << " \"" << id << "\"";
            seen.insert(id);
        }
    }
    // An event that occurs twice counts once in the set, so equal sizes mean that every marked
    // event occurred in the script at least once.
    EXPECT_EQ(seen.size(), marks.size());
    EXPECT_GT(status()->getPower(), 0);

    EXPECT_TRUE(h_.stepUntil([&] { return h_.screen<SC_Story>() != nullptr; }, 10.0f));
    // Nothing logged at all: no skipped line, no missing picture or sound.
    for (const std::string& l : h_.logLines()) ADD_FAILURE() << "logged: " << l;
}

// Runs the whole flight once for each manta id, as each may have its own script and takes its own
// path through the sky changes.
INSTANTIATE_TEST_SUITE_P(Mantas, RealScripts, ::testing::Values("manta", "mantax"));

}  // namespace
