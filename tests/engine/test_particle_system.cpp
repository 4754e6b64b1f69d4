// ParticleSystem: reading particle files, emission rate, motion, free and
// relative position types, reset, auto-remove, bad files, the Running contract,
// drawing and the system's own random numbers.
#include "test_platform_support.h"

#include <engine/base/Random.h>
#include <engine/core/Director.h>
#include <engine/platform/FileUtils.h>
#include <engine/render/DrawList.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/ParticleSystem.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using engine::ParticleConfig;
using engine::ParticleSystem;
using engine::Vec2;

// The folder comes from a macro that must be defined when compiling. The slash at the end lets
// tests append a bare file name.
const std::string kFixtures = std::string(BELLORY_TEST_FIXTURES) + "/particles/";

// A steady stream: no spread, no motion unless a test asks for it.
ParticleConfig steadyConfig(int total = 100, float life = 2.0f) {
    // The defaults give 100 particles over 2 seconds, or 50 a second. Most emission counts below
    // are worked out from this ratio of total to life.
    ParticleConfig c;
    c.totalParticles = total;
    c.life = life;
    c.startSize = 10.0f;
    // Emission does not end by itself, so a test that needs an end sets its own duration.
    c.duration = ParticleConfig::DURATION_INFINITY;
    return c;
}

class ParticleSystemTest : public ::testing::Test {
protected:
    // Starts a running scene, since systems outside one are not simulated. The harness is a
    // member, so it is already built when this runs and goes after the test body is done.
    void SetUp() override {
        scene_ = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene_);
    }

    // Places the system before adding it, so that the first particles are emitted at the wanted
    // spot. Returns its argument so that creating and adding fit in one expression.
    ParticleSystem* addToScene(ParticleSystem* system, Vec2 at = {320, 480}) {
        system->setPosition(at);
        scene_->addChild(system);
        return system;
    }

    engine::testing::Harness harness_;
    // A borrowed pointer: the director runs the scene, and the fixture neither retains nor
    // releases it.
    engine::Scene* scene_ = nullptr;
};

// ---- reading files -------------------------------------------------------------------------

TEST_F(ParticleSystemTest, ReadsEveryKeyOfTheParticleFile) {
    ParticleSystem* system = ParticleSystem::create(kFixtures + "sparks.plist");
    // A reference into the system, not a copy, so it is good only while the system lives. No frame
    // is stepped in this test, so the pool keeps it.
    const ParticleConfig& c = system->getConfig();
    EXPECT_EQ(c.totalParticles, 120);
    EXPECT_FLOAT_EQ(c.duration, 1.5f);
    EXPECT_EQ(c.mode, ParticleConfig::Mode::GRAVITY);
    EXPECT_FLOAT_EQ(c.angle, 90);
    EXPECT_FLOAT_EQ(c.angleVariance, 15);
    EXPECT_FLOAT_EQ(c.speed, 200);
    EXPECT_FLOAT_EQ(c.speedVariance, 25);
    EXPECT_EQ(c.gravity, Vec2(3, -400));
    // These four related keys have four different values in the file, so a reader that mixed up
    // two of them would fail here.
    EXPECT_FLOAT_EQ(c.radialAccel, 7);
    EXPECT_FLOAT_EQ(c.radialAccelVariance, 8);
    EXPECT_FLOAT_EQ(c.tangentialAccel, 9);
    EXPECT_FLOAT_EQ(c.tangentialAccelVariance, 11);
    EXPECT_FLOAT_EQ(c.life, 0.75f);
    EXPECT_FLOAT_EQ(c.lifeVariance, 0.25f);
    EXPECT_FLOAT_EQ(c.startSize, 32);
    EXPECT_FLOAT_EQ(c.startSizeVariance, 4);
    // The end size in the file is the marker for "keep the start size" and must arrive as that
    // marker, not as the start size of 32.
    EXPECT_FLOAT_EQ(c.endSize, ParticleConfig::SAME_AS_START);
    EXPECT_FLOAT_EQ(c.endSizeVariance, 2);
    EXPECT_FLOAT_EQ(c.startSpin, 10);
    EXPECT_FLOAT_EQ(c.startSpinVariance, 12);
    EXPECT_FLOAT_EQ(c.endSpin, 360);
    EXPECT_FLOAT_EQ(c.endSpinVariance, 13);
    EXPECT_EQ(c.startColor, engine::Color4F(1, 0.5f, 0.25f, 0.9f));
    EXPECT_EQ(c.startColorVariance, engine::Color4F(0.1f, 0.2f, 0.3f, 0.05f));
    EXPECT_EQ(c.endColor, engine::Color4F(0.125f, 0.375f, 0.625f, 0));
    EXPECT_EQ(c.endColorVariance, engine::Color4F(0.01f, 0.02f, 0.03f, 0.04f));
    EXPECT_EQ(c.sourcePositionVariance, Vec2(20, 5));
    EXPECT_EQ(c.blendFuncSource, 770);
    EXPECT_EQ(c.blendFuncDestination, 1);
    // Follows from the two blend factors just read from the file; no test code has set the mode
    // here.
    EXPECT_TRUE(system->isBlendAdditive());
    EXPECT_EQ(c.textureFileName, "spark.png");
    // Total over life gives 160 a second. The life variance of 0.25 does not enter the rate.
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 120 / 0.75f);

    // The picture is found next to the particle file.
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_FALSE(system->getTexture()->isPlaceholder());
    EXPECT_EQ(system->getTexture()->getPixelsWide(), 8);
    EXPECT_TRUE(system->isActive());
}

TEST_F(ParticleSystemTest, EmbeddedPictureIsReplacedByARoundDotWithALogLine) {
    ParticleSystem* system = ParticleSystem::create(kFixtures + "embedded.plist");
    // The log line names the key that was not used, which points whoever reads the log to the
    // cause.
    EXPECT_TRUE(harness_.logged("textureImageData"));
    ASSERT_NE(system->getTexture(), nullptr);
    // The dot counts as a real picture, unlike the placeholder, so the system still draws
    // something round.
    EXPECT_FALSE(system->getTexture()->isPlaceholder());
    EXPECT_EQ(system->getTexture()->getPath(), "engine:particle-dot");
    // Only the picture is replaced; the other settings of the file still apply.
    EXPECT_EQ(system->getConfig().totalParticles, 10);
}

TEST_F(ParticleSystemTest, MissingOrMalformedFileGivesAnEmptySystemThatRemovesItself) {
    struct Case {
        std::string file;
        std::string logged;
    };
    // Each file fails at a different stage: finding it, parsing the XML, reading a number, and
    // finding the expected structure. All four must end in the same empty system.
    const Case cases[] = {
        {kFixtures + "no_such_file.plist", "not found"},
        {kFixtures + "truncated.plist", "not valid XML"},
        {kFixtures + "not_a_number.plist", "particleLifespan"},
        {kFixtures + "no_dict.plist", "no <plist><dict>"},
    };
    for (const Case& c : cases) {
        // Without this, a line logged for an earlier case could satisfy the check for this one.
        harness_.clearLog();
        ParticleSystem* system = ParticleSystem::create(c.file);
        EXPECT_TRUE(harness_.logged(c.logged))
            << c.file << ": expected a log line with '" << c.logged << "'";
        EXPECT_FALSE(system->isActive()) << c.file;
        // A system with nothing to emit and nothing alive is finished from the start, which is
        // what lets auto-remove work on it.
        EXPECT_TRUE(system->isFinished()) << c.file;

        system->setAutoRemoveOnFinish(true);
        system->retain();  // to look at it after removal
        addToScene(system);
        // Removal comes from the system's own update, so it takes frames in a running scene and
        // does not happen inside create() or addChild().
        harness_.step(2);
        EXPECT_EQ(system->getParent(), nullptr) << c.file << " was not auto-removed";
        EXPECT_EQ(scene_->getChildrenCount(), 0u);
        system->release();
    }
}

// A particle file with the given maxParticles text, padded with a comment of pad bytes.
std::string writeParticleFile(const std::string& path, const std::string& maxParticles,
                              std::size_t pad = 0) {
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the path is returned. The padding sits in a comment after the closing tag,
    // which keeps the XML valid at any size.
    std::ofstream(path, std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n"
        << "<key>maxParticles</key><real>" << maxParticles << "</real>\n"
        << "<key>particleLifespan</key><real>1</real>\n"
        << "</dict></plist>\n<!--" << std::string(pad, 'x') << "-->\n";
    return path;
}

// A stage starts about a hundred emitters of a handful of files.
TEST_F(ParticleSystemTest, ASecondSystemOfTheSameFileNeitherReadsNorParsesItAgain) {
    const std::string path = writeParticleFile(harness_.dataDir() + "sparks.plist", "25");
    ParticleSystem* first = ParticleSystem::create(path);
    EXPECT_EQ(first->getTotalParticles(), 25);

    // Were it read again, this would make the second system an empty one.
    std::ofstream(path, std::ios::binary) << "not a property list";
    // Drops whatever the first load logged, so the empty log at the end speaks for the second load
    // alone.
    harness_.clearLog();
    ParticleSystem* second = ParticleSystem::create(path);
    // A second read would have met the broken text and given an empty, inactive system; 25 can
    // only come from what was kept of the first load.
    EXPECT_EQ(second->getTotalParticles(), 25);
    EXPECT_TRUE(second->isActive());
    EXPECT_EQ(second->getFilePath(), path);
    EXPECT_TRUE(harness_.logLines().empty()) << ::testing::PrintToString(harness_.logLines());
}

// A plain TEST and not the fixture, because the fixture's harness lives for the whole test and
// this case needs two harnesses, one after the other.
TEST(ParticleFiles, AResetForgetsTheFilesRead) {
    // Declared before both harnesses, so the folder outlives them and the path stays the same.
    platform_test::TempDir dir;
    const std::string path = writeParticleFile(dir / "sparks.plist", "25");
    {
        // Ends with this block, and the particle files remembered so far must go with it.
        engine::testing::Harness h;
        EXPECT_EQ(ParticleSystem::create(path)->getTotalParticles(), 25);
    }
    writeParticleFile(path, "40");
    engine::testing::Harness h;
    // 40 means the file was read again; 25 would mean that the first harness's copy had survived
    // under the same path.
    EXPECT_EQ(ParticleSystem::create(path)->getTotalParticles(), 40);
}

TEST_F(ParticleSystemTest, FileOverTheSizeCapGivesTheEmptySystem) {
    // Valid but for its size: read whole, it would give a working system.
    const std::string path = writeParticleFile(harness_.dataDir() + "padded.plist", "25",
                                               engine::FileUtils::kMaxDataFileBytes);
    // The padding alone is as long as the cap, so with the XML around it the file is just over the
    // limit.
    ParticleSystem* system = ParticleSystem::create(path);
    EXPECT_FALSE(system->isActive());
    EXPECT_TRUE(system->isFinished());
    EXPECT_TRUE(harness_.logged("padded.plist"));
    // The number is 4 * 1024 * 1024, written out here, so a change of the cap in FileUtils has to
    // be followed by a change of this text.
    EXPECT_TRUE(harness_.logged("bytes, more than the 4194304 allowed"));
    EXPECT_TRUE(harness_.logged("could not be read; the system is empty"));
}

// Whatever number the file holds, the count is an int the system can hold.
TEST_F(ParticleSystemTest, ParticleCountsPastTheIntRangeAreCapped) {
    struct Case {
        const char* maxParticles;
        int total;
    };
    // The first two are beyond the largest int and stop at the system's own limit of 10000. A
    // negative count becomes 0, and 12.9 is cut to 12, not rounded to 13.
    const Case cases[] = {{"1e30", 10000}, {"3e9", 10000}, {"-1e30", 0}, {"12.9", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxParticles);
        // The index, taken from the element's address, gives each case its own file name. Files
        // are remembered by path, so a shared name would return the first case's count each time.
        const std::string path = writeParticleFile(
            harness_.dataDir() + "count" + std::to_string(&c - cases) + ".plist", c.maxParticles);
        ParticleSystem* system = ParticleSystem::create(path);
        // Holds for a count of 0 too: an odd number in a readable file does not make it a bad
        // file.
        EXPECT_TRUE(system->isActive());
        EXPECT_EQ(system->getTotalParticles(), c.total);
    }
    // The log is not cleared between cases, so this asks only that the cap was reported at least
    // once.
    EXPECT_TRUE(harness_.logged("capped at 10000"));
}

// ---- emission --------------------------------------------------------------------------------

TEST_F(ParticleSystemTest, EmitsTotalParticlesOverLifePerSecond) {
    // 100 particles living 2 s: 50 a second, until the pool is full.
    ParticleSystem* system = addToScene(ParticleSystem::createWithConfig(steadyConfig(100, 2.0f)));
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 50.0f);
    struct Sample {
        int frames;
        int expected;
    };
    int stepped = 0;
    // The frame numbers are totals since the start, so each round steps only the difference. At 50
    // a second, 30, 60 and 90 frames give 25, 50 and 75.
    for (const Sample& s : {Sample{30, 25}, Sample{60, 50}, Sample{90, 75}}) {
        harness_.step(s.frames - stepped);
        stepped = s.frames;
        EXPECT_NEAR(system->getParticleCount(), s.expected, 2) << "after " << s.frames << " frames";
    }
    // Particles that die make room: the count settles at the pool size.
    harness_.step(240);
    EXPECT_NEAR(system->getParticleCount(), 100, 2);
    // The tolerance above would also accept 102, so the pool size is checked as a hard limit here.
    EXPECT_LE(system->getParticleCount(), 100);
}

TEST_F(ParticleSystemTest, ParticlesMoveByTheirVelocityAndGravity) {
    // A life of 10 seconds keeps the one particle alive through the whole measurement.
    ParticleConfig c = steadyConfig(1, 10.0f);
    c.angle = 90;  // straight up
    c.speed = 120;
    c.gravity = {30, -100};
    ParticleSystem* system = addToScene(ParticleSystem::createWithConfig(c), {100, 200});
    // One particle over 10 seconds would mean a rate of 0.1 and a wait of 10 seconds. 120 a second
    // is two a frame, and the pool size still limits it to one.
    system->setEmissionRate(120);  // the one particle comes on the first frame
    harness_.step(1);
    ASSERT_EQ(system->getParticleCount(), 1);
    const Vec2 start = system->getParticleWorldPosition(0);
    harness_.step(60);
    const Vec2 moved = system->getParticleWorldPosition(0) - start;
    // From the velocity after the first frame, one second: s = v t + g t^2 / 2 (a time
    // step integrator lands within a unit of it).
    const Vec2 v(30.0f / 60.0f, 120.0f - 100.0f / 60.0f);
    // The first frame's gravity gives v = (0.5, 118.33). After one second that makes about 15.5
    // across and 68.3 up.
    EXPECT_NEAR(moved.x, v.x + 15.0f, 1.0f);
    EXPECT_NEAR(moved.y, v.y - 50.0f, 1.5f);
}

TEST_F(ParticleSystemTest, SizeAndColourGoFromStartToFinishOverLife) {
    ParticleConfig c = steadyConfig(1, 1.0f);
    c.startSize = 10;
    c.endSize = 30;
    c.startColor = {1, 0, 0, 1};
    c.endColor = {0, 0, 1, 0};
    ParticleSystem* system = addToScene(ParticleSystem::createWithConfig(c));
    system->setEmissionRate(120);
    // A total of 1 over a life of 1 gives one a second, so without the raised rate above the
    // particle would be born much later and not be half way through its life now.
    harness_.step(31);  // emitted on the first frame, then half a second
    ASSERT_GE(system->getParticleCount(), 1);
    // Half way from 10 to 30. The size grows by 20 / 60, about 0.33 a frame, so the tolerance
    // allows for about two frames of difference in age.
    EXPECT_NEAR(system->getParticleSize(0), 20.0f, 0.7f);
    const engine::Color4F colour = system->getParticleColor(0);
    EXPECT_NEAR(colour.r, 0.5f, 0.04f);
    EXPECT_NEAR(colour.b, 0.5f, 0.04f);
    EXPECT_NEAR(colour.a, 0.5f, 0.04f);
}

TEST_F(ParticleSystemTest, RadiusModeCirclesTheEmitterFromStartToEndRadius) {
    ParticleSystem* system =
        addToScene(ParticleSystem::create(kFixtures + "ring.plist"), {300, 400});
    EXPECT_EQ(system->getConfig().mode, ParticleConfig::Mode::RADIUS);
    harness_.step(2);  // 30 a second: the first one comes on the second frame
    ASSERT_GE(system->getParticleCount(), 1);
    // Radius mode places the particle by angle and distance from the emitter, so it starts 100
    // away and not at the emitter itself.
    EXPECT_NEAR(system->getParticleWorldPosition(0).distance({300, 400}), 100.0f, 3.0f);
    harness_.step(29);  // half its life: radius halfway from 100 to 20, 45 degrees turned
    const Vec2 at = system->getParticleWorldPosition(0) - Vec2(300, 400);
    EXPECT_NEAR(at.length(), 60.0f, 3.0f);
    // At 45 degrees and radius 60 the particle is near (42, 42). A turn the other way would give
    // the same length, so only the sign of y tells the direction.
    EXPECT_GT(at.y, 0.0f) << "turning counter-clockwise from angle 0";
}

// ---- position types -----------------------------------------------------------------------------

TEST_F(ParticleSystemTest, FreeParticlesStayInTheWorldAndRelativeOnesFollowTheEmitter) {
    struct Case {
        ParticleSystem::PositionType type;
        Vec2 expectedShift;
    };
    for (const Case& c : {Case{ParticleSystem::PositionType::FREE, {0, 0}},
                          Case{ParticleSystem::PositionType::RELATIVE, {100, -50}}}) {
        // Clears away the previous case's parent and its system before building this one.
        scene_->removeAllChildren();
        // The emitter sits inside a moved parent, so world and node space differ.
        engine::Node* parent = engine::Node::create();
        parent->setPosition(40, 60);
        scene_->addChild(parent);
        ParticleSystem* system = ParticleSystem::createWithConfig(steadyConfig(60, 2.0f));
        system->setPositionType(c.type);
        system->setPosition(200, 300);
        parent->addChild(system);

        harness_.step(30);
        // Without new particles the count stays fixed and index i means the same particle before
        // and after. The oldest is about half a second into a life of 2, so none dies either.
        system->stopSystem();
        const int count = system->getParticleCount();
        ASSERT_GT(count, 5);
        std::vector<Vec2> before;
        for (int i = 0; i < count; ++i) before.push_back(system->getParticleWorldPosition(i));
        // The parent at (40, 60) plus the emitter at (200, 300). Without the parent's share the
        // result would be (200, 300).
        EXPECT_TRUE(before[0].equals({240, 360}, 0.01f))
            << "emitted at the emitter's world position, got " << before[0].x << "," << before[0].y;

        // Moves the emitter by (100, -50). The parent neither scales nor turns, so a relative
        // particle has to shift by the same amount in the world.
        system->setPosition(300, 250);
        // The particles have no speed of their own, so any shift after this step comes from the
        // emitter's move.
        harness_.step(1);
        ASSERT_EQ(system->getParticleCount(), count);
        for (int i = 0; i < count; ++i) {
            const Vec2 shift = system->getParticleWorldPosition(i) - before[i];
            EXPECT_TRUE(shift.equals(c.expectedShift, 0.01f))
                << "type " << static_cast<int>(c.type) << " particle " << i << ": expected shift "
                << c.expectedShift.x << "," << c.expectedShift.y << " got " << shift.x << ","
                << shift.y;
        }
    }
}

TEST_F(ParticleSystemTest, FreeParticlesAreDrawnWhereTheyWereEmitted) {
    ParticleSystem* system =
        addToScene(ParticleSystem::createWithConfig(steadyConfig(1, 5.0f)), {100, 100});
    system->setEmissionRate(120);
    harness_.step(1);
    // No step follows the move, so the drawing itself has to make up for the new position of the
    // node; the next simulation step cannot do it.
    system->setPosition(400, 400);
    engine::DrawList list;
    scene_->visit(list, engine::AffineTransform::IDENTITY);
    // One particle is one quad of four vertices. A fatal check, since the lines below index into
    // the list.
    ASSERT_EQ(list.vertices().size(), 4u);
    // The 10-unit quad is still centred on (100, 100).
    EXPECT_TRUE(list.vertices()[0].position.equals({95, 95}, 0.01f));
    // Size 10 reaches 5 units to each side of the emission point. Had the particle followed the
    // node, this corner would be at (405, 405).
    EXPECT_TRUE(list.vertices()[3].position.equals({105, 105}, 0.01f));
}

// ---- life cycle
// ----------------------------------------------------------------------------------

TEST_F(ParticleSystemTest, ResetSystemClearsParticlesAndEmitsAgain) {
    ParticleConfig c = steadyConfig(100, 2.0f);
    c.duration = 0.5f;
    ParticleSystem* system = addToScene(ParticleSystem::createWithConfig(c));
    harness_.step(60);
    EXPECT_FALSE(system->isActive()) << "emission ends after its duration";
    const int afterDuration = system->getParticleCount();
    // Half a second at 50 a second gives 25. The particles live 2 seconds, so all of them are
    // still there after one second.
    EXPECT_NEAR(afterDuration, 25, 2);

    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 0);
    harness_.step(15);
    // 15 frames at 50 a second are 12.5 particles, again counted from zero.
    EXPECT_NEAR(system->getParticleCount(), 12, 2);
    // A quarter of a second is within the duration of 0.5, so the emission clock must have been
    // set back together with the particles.
    EXPECT_TRUE(system->isActive());
}

TEST_F(ParticleSystemTest, StopSystemLetsLivingParticlesPlayOut) {
    ParticleSystem* system = addToScene(ParticleSystem::createWithConfig(steadyConfig(100, 1.0f)));
    harness_.step(30);
    const int count = system->getParticleCount();
    system->stopSystem();
    harness_.step(10);
    // Stopping ends the emission but keeps the living particles; being inactive and being finished
    // are different states.
    EXPECT_FALSE(system->isActive());
    EXPECT_LE(system->getParticleCount(), count) << "no new particles after stop";
    EXPECT_GT(system->getParticleCount(), 0);
    // 70 frames have now passed since the stop, and a life is 60 frames, so even the youngest
    // particle is dead.
    harness_.step(60);
    EXPECT_TRUE(system->isFinished());
}

TEST_F(ParticleSystemTest, AutoRemoveTakesTheNodeAwayAfterDurationPlusLife) {
    ParticleConfig c = steadyConfig(50, 1.0f);
    c.duration = 0.5f;
    ParticleSystem* system = addToScene(ParticleSystem::createWithConfig(c));
    system->setAutoRemoveOnFinish(true);
    system->retain();  // to look at it after removal

    // The last particles are born near 0.5 seconds and live for 1, so the system is done at about
    // 1.5. This looks just before that moment, and the next advance, to 1.6, just after it.
    harness_.advance(1.4f);
    EXPECT_EQ(system->getParent(), scene_) << "the last particles still live";
    EXPECT_GT(system->getParticleCount(), 0);
    harness_.advance(0.2f);
    EXPECT_EQ(system->getParent(), nullptr) << "removed once duration + life is over";
    // Automatic removal also ends the updates; a removal without clean-up would leave them
    // registered.
    EXPECT_FALSE(system->isScheduledUpdate());
    system->release();
}

TEST_F(ParticleSystemTest, NothingIsSimulatedWhileTheNodeIsNotRunning) {
    ParticleSystem* system = ParticleSystem::createWithConfig(steadyConfig(100, 2.0f));
    // The node moves between parents in this test and is for a time held by none, so the test
    // keeps its own reference.
    system->retain();
    harness_.step(30);
    EXPECT_EQ(system->getParticleCount(), 0) << "never added";

    engine::Node* offstage = engine::Node::create();
    // This tree hangs on no scene, so without the retain the pool would free its root.
    offstage->retain();
    offstage->addChild(system);
    harness_.step(30);
    EXPECT_EQ(system->getParticleCount(), 0) << "in a tree that is not the running scene";

    // Without clean-up, so that the system's update stays registered and can go on once the node
    // enters the running scene.
    offstage->removeChild(system, false);
    scene_->addChild(system);
    harness_.step(30);
    const int running = system->getParticleCount();
    // Only the 30 frames in the scene count. Had the 60 frames before them been simulated or made
    // up for, there would be about 75.
    EXPECT_NEAR(running, 25, 2);

    // Taken out without clean-up: frozen, then going on where it stopped.
    scene_->removeChild(system, false);
    const Vec2 first = system->getParticleWorldPosition(0);
    harness_.step(30);
    EXPECT_EQ(system->getParticleCount(), running);
    // Compared exactly: a frozen particle has not been touched at all.
    EXPECT_EQ(system->getParticleWorldPosition(0), first);
    scene_->addChild(system);
    harness_.step(30);
    // 25 from before plus 25 from these 30 frames. Only one second has been simulated in total, so
    // nothing has reached its life of 2 seconds.
    EXPECT_NEAR(system->getParticleCount(), 50, 2);

    offstage->release();
    system->release();
}

// ---- drawing and randomness
// ------------------------------------------------------------------------

TEST_F(ParticleSystemTest, DrawsOneTintedQuadPerParticleInItsBlendMode) {
    ParticleConfig c = steadyConfig(40, 2.0f);
    // White from start to end leaves the node's own colour and opacity as the only tint, so the
    // vertex colour can be compared exactly whatever the particle's age.
    c.startColor = {1, 1, 1, 1};
    c.endColor = {1, 1, 1, 1};
    ParticleSystem* system = addToScene(ParticleSystem::createWithConfig(c));
    system->setBlendAdditive(true);
    system->setColor(engine::Color3B(255, 0, 0));
    system->setOpacity(128);
    harness_.step(30);
    const int count = system->getParticleCount();
    ASSERT_GT(count, 0);

    engine::DrawList list;
    scene_->visit(list, engine::AffineTransform::IDENTITY);
    EXPECT_EQ(list.vertices().size(), static_cast<std::size_t>(count) * 4);
    ASSERT_EQ(list.commands().size(), 1u) << "every particle shares one texture: one command";
    EXPECT_EQ(list.commands()[0].blend, engine::BlendMode::Additive);
    EXPECT_EQ(list.commands()[0].texture, system->getTexture());
    const engine::Color4B colour = list.vertices()[0].color;
    // The node's red multiplied into white stays red, and its opacity of 128 becomes the alpha.
    EXPECT_EQ(colour, engine::Color4B(255, 0, 0, 128));
    // Nodes drawn after the system share this list and must not inherit its additive mode.
    EXPECT_EQ(list.getBlendMode(), engine::BlendMode::Normal) << "blend mode restored";
}

TEST_F(ParticleSystemTest, RandomSpreadNeverTouchesTheGamesRandomNumbers) {
    ParticleConfig c = steadyConfig(200, 1.0f);
    c.angleVariance = 180;
    c.speed = 50;
    c.speedVariance = 40;
    c.lifeVariance = 0.5f;
    c.sourcePositionVariance = {30, 30};

    engine::Random::seed(42);
    // Values in a braced list are evaluated from left to right, so the array holds the first three
    // numbers in the order they were drawn.
    const long expected[3] = {engine::Random::next(), engine::Random::next(),
                              engine::Random::next()};
    // Seeding again starts the same sequence over. One number taken by the particles from this
    // generator would shift it, and the comparison below would fail.
    engine::Random::seed(42);
    ParticleSystem* system = addToScene(ParticleSystem::createWithConfig(c));
    harness_.step(60);
    // Makes sure that many particles with random spread were really created; with none, the
    // comparison below would prove nothing.
    ASSERT_GT(system->getParticleCount(), 50);
    for (long value : expected) EXPECT_EQ(engine::Random::next(), value);

    // And the spread is real: particles are not all in one place.
    const Vec2 a = system->getParticleWorldPosition(0);
    const Vec2 b = system->getParticleWorldPosition(1);
    // Without this, a system that ignored its variances would pass the test too, because it would
    // draw no random numbers at all.
    EXPECT_GT(a.distance(b), 0.1f);
}

TEST_F(ParticleSystemTest, SameSeedGivesTheSameParticles) {
    ParticleConfig c = steadyConfig(50, 1.0f);
    c.angleVariance = 180;
    c.speed = 60;
    c.speedVariance = 30;
    ParticleSystem* one = addToScene(ParticleSystem::createWithConfig(c));
    ParticleSystem* two = addToScene(ParticleSystem::createWithConfig(c));
    // Both seeds are set before the first step, while no particle exists, so each system draws its
    // numbers from the start of the same sequence.
    one->setRandomSeed(7);
    two->setRandomSeed(7);
    harness_.step(20);
    // A fatal check, so that the loop cannot index past the end of the shorter system.
    ASSERT_EQ(one->getParticleCount(), two->getParticleCount());
    // Positions are compared exactly: the same seed and the same steps must give the same floats,
    // not just nearby ones.
    for (int i = 0; i < one->getParticleCount(); ++i)
        EXPECT_EQ(one->getParticleWorldPosition(i), two->getParticleWorldPosition(i));
}

}  // namespace
