// The demo screen, driven through the harness as a player would: every picture
// it names is shipped, and each widget does what its caption says.
#include "DemoScene.h"
#include "ScreenRegistry.h"

#include <engine/core/Director.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/Label.h>
#include <engine/scene/ParticleSystem.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>
#include <engine/testing/Harness.h>
#include <engine/ui/Slider.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::testing::Harness;

// GoogleTest builds a new fixture for each test, so every test starts from its own harness and
// registry, with a newly created demo scene whose counters, slider and text field are untouched.
class DesktopDemo : public ::testing::Test {
protected:
    void SetUp() override {
        desktop::registerHostScreens(screens_);
        // The scene is created by its registered name, so the screens must be registered first.
        // The frame stepped afterwards runs before any test body looks up a node.
        engine::Director::getInstance()->runWithScene(screens_.create("demo"));
        h_.step(1);
    }

    // A missing node, or one that is not a Label, gives a marker string holding the path. A
    // failing comparison then names the label instead of dereferencing null.
    std::string text(const char* path) {
        auto* label = dynamic_cast<engine::Label*>(h_.find(path));
        return label ? label->getString() : "<no label " + std::string(path) + ">";
    }

    // Declared first, so it is destroyed last: the registry goes while the harness still exists.
    Harness h_;
    desktop::ScreenRegistry screens_;
};

TEST_F(DesktopDemo, OpensByNameWithEveryPictureFound) {
    ASSERT_NE(dynamic_cast<desktop::DemoScene*>(h_.runningScene()), nullptr);
    EXPECT_EQ(screens_.defaultName(), "demo");

    int sprites = 0;
    h_.runningScene()->walkInDrawOrder([&](engine::Node* node) {
        auto* sprite = dynamic_cast<engine::Sprite*>(node);
        if (!sprite || !sprite->getTexture()) return;  // texture-less bars draw their colour
        ++sprites;
        EXPECT_FALSE(sprite->getTexture()->isPlaceholder())
            << "placeholder for " << sprite->getTexture()->getPath() << " (node '"
            << sprite->getName() << "')";
    });
    EXPECT_GE(sprites, 6) << "mantas, button, check box, slider parts";
    auto* sparkles = dynamic_cast<engine::ParticleSystem*>(h_.find("sparkles"));
    ASSERT_NE(sparkles, nullptr);
    EXPECT_GT(sparkles->getTotalParticles(), 0) << "the particle file did not load";
    // Any log line that mentions a path under demo/ fails the test, whatever else it says.
    for (const std::string& line : h_.logLines()) {
        EXPECT_EQ(line.find("demo/"), std::string::npos) << "log: " << line;
    }
}

TEST_F(DesktopDemo, ButtonCountsTapsIntoTheLabel) {
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(h_.tap("btnTap"));
        h_.step(1);
    }
    EXPECT_EQ(text("lblTaps"), "Taps: 3");

    // Released off the button: no tap.
    h_.touchBegin(h_.find("btnTap")->getPosition());
    // The touch begins on the button, so a count made on touch begin would already show 4 here.
    h_.touchMove({320, 40});
    h_.touchEnd({320, 40});
    EXPECT_EQ(text("lblTaps"), "Taps: 3");
}

TEST_F(DesktopDemo, SliderDrivesTheColourBarWidth) {
    auto* slider = dynamic_cast<engine::ui::Slider*>(h_.find("sldBar"));
    ASSERT_NE(slider, nullptr);
    const engine::Rect box = slider->getBoundingBox();
    const float y = box.getMidY();

    h_.touchBegin({box.getMidX(), y});
    // The drag ends at 80 % of the slider's width: a box from x = 100 that is 200 wide is released
    // at 260.
    h_.touchMove({box.getMinX() + box.size.width * 0.8f, y});
    h_.touchEnd({box.getMinX() + box.size.width * 0.8f, y});

    const float width = h_.find("barLevel")->getContentSize().width;
    EXPECT_NEAR(width, desktop::DemoScene::kBarWidth * 0.8f, 1.0f)
        << "at 80 %: expected " << desktop::DemoScene::kBarWidth * 0.8f << ", got " << width;
    EXPECT_EQ(text("lblBar"), "Bar: 80%");
}

TEST_F(DesktopDemo, CheckBoxSwitchesTheSparklesOffAndOn) {
    auto* sparkles = dynamic_cast<engine::ParticleSystem*>(h_.find("sparkles"));
    ASSERT_NE(sparkles, nullptr);
    h_.step(30);
    EXPECT_TRUE(sparkles->isActive());
    EXPECT_GT(sparkles->getParticleCount(), 0);

    h_.tap("chkSparkles");
    EXPECT_FALSE(sparkles->isActive()) << "unticked: emission stops";
    // Stopping emission leaves the living particles in place, so time has to pass before the count
    // can reach 0.
    h_.advance(3.0f);
    EXPECT_EQ(sparkles->getParticleCount(), 0) << "the last sparks have played out";

    h_.tap("chkSparkles");
    h_.step(10);
    EXPECT_TRUE(sparkles->isActive());
    EXPECT_GT(sparkles->getParticleCount(), 0);
}

TEST_F(DesktopDemo, TextFieldGreetsByNameAndBackspaceDeletes) {
    ASSERT_TRUE(h_.tap("txtName"));
    h_.typeText("Kuma");
    EXPECT_EQ(text("lblHello"), "Hello, Kuma!");
    h_.typeText("\b");
    EXPECT_EQ(text("lblHello"), "Hello, Kum!");
    // Three more backspaces take the remaining "Kum". With an empty name the greeting drops the
    // comma as well.
    h_.typeText("\b\b\b");
    EXPECT_EQ(text("lblHello"), "Hello!");
}

TEST_F(DesktopDemo, BackKeyReleasesAreCounted) {
    h_.keyPress(engine::KeyCode::Back);
    EXPECT_EQ(text("lblBack"), "Back key: 0") << "counted on release, not press";
    h_.keyRelease(engine::KeyCode::Back);
    // Releasing Enter must leave the count alone: only the Back release makes it 1.
    h_.keyRelease(engine::KeyCode::Enter);
    EXPECT_EQ(text("lblBack"), "Back key: 1");
}

}  // namespace
