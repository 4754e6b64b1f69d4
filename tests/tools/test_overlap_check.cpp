// The overlap check on small hand-built trees: each kind of fault is found, and what
// the player cannot see or touch is left alone.
#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/scene/Label.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>
#include <engine/testing/OverlapCheck.h>
#include <engine/ui/Button.h>
#include <engine/ui/Panel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::testing::OverlapException;
using engine::testing::OverlapFinding;
using Kind = OverlapFinding::Kind;

// Each test gets a fresh fixture with its own scene, so node names can repeat between tests. The
// helpers add nodes to that scene, check() gathers the findings and named() turns those of one
// kind into strings to compare.
class OverlapCheck : public ::testing::Test {
protected:
    void SetUp() override {
        scene_ = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene_);
        h_.step(1);
    }
    engine::Label* label(const std::string& name, const std::string& text, float x, float y) {
        engine::Label* l = engine::Label::createWithTTF(text, "fonts/JKG-M_3.ttf", 24);
        l->setName(name);
        l->setPosition(x, y);
        scene_->addChild(l);
        return l;
    }
    // The fixed 100 by 60 size, centred on the position, lets the tests work edges out by hand: at
    // x 620 the button spans 570 to 670, which is 30 past a 640 wide screen. Without a parent it
    // goes straight into the scene.
    engine::ui::Button* button(const std::string& name, float x, float y,
                               engine::Node* parent = nullptr) {
        auto* b = engine::ui::Button::create();
        b->setName(name);
        b->setContentSize(engine::Size(100, 60));
        b->setPosition(x, y);
        (parent ? parent : scene_)->addChild(b);
        return b;
    }
    // A modal root as the game's dialogs make: a swallowing listener that claims all.
    engine::Node* modal(const std::string& name) {
        engine::Node* root = engine::Node::create();
        root->setName(name);
        root->setContentSize(engine::Size(640, 960));
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
        root->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, root);
        // The root is as large as the screen and its high order puts it above buttons added to the
        // scene without one, so it lies over them wherever they stand.
        scene_->addChild(root, 6000000);
        return root;
    }
    // Runs a frame before looking, so a test can change a node and call this again to judge the
    // new state.
    std::vector<OverlapFinding> check() {
        h_.step(1);
        return engine::testing::checkOverlaps({scene_});
    }
    // Keeps the order of the findings. The tests compare whole lists, so an extra finding of the
    // same kind fails them as surely as a missing one. A finding about a single node has an empty
    // second name and yields just the first.
    static std::vector<std::string> named(const std::vector<OverlapFinding>& found, Kind kind) {
        std::vector<std::string> out;
        for (const OverlapFinding& f : found)
            if (f.kind == kind) out.push_back(f.first + (f.second.empty() ? "" : " + " + f.second));
        return out;
    }

    engine::testing::Harness h_;
    engine::Scene* scene_ = nullptr;
};

TEST_F(OverlapCheck, TwoLabelsOverlappingAreFoundAndApartOrHiddenAreNot) {
    label("lbA", "HISCORE", 200, 500);
    label("lbB", "KRILL", 220, 505);
    label("lbFar", "FAR", 500, 100);
    // From here on, each label sits on the visible pair but is out of sight for a different
    // reason: its own flag, zero scale, zero opacity or a hidden parent.
    engine::Label* hidden = label("lbHidden", "HIDDEN", 205, 500);
    hidden->setVisible(false);
    engine::Label* flat = label("lbFlat", "FLAT", 205, 500);
    flat->setScale(0);
    engine::Label* clear = label("lbClear", "CLEAR", 205, 500);
    clear->setOpacity(0);
    engine::Node* hiddenParent = engine::Node::create();
    hiddenParent->setVisible(false);
    scene_->addChild(hiddenParent);
    engine::Label* inside = engine::Label::createWithTTF("INSIDE", "fonts/JKG-M_3.ttf", 24);
    inside->setPosition(205, 500);
    hiddenParent->addChild(inside);

    EXPECT_EQ(named(check(), Kind::LabelsOverlap), std::vector<std::string>{"lbA + lbB"});
}

TEST_F(OverlapCheck, LabelOrButtonPastAnyEdgeIsFoundAndOneJustInsideIsNot) {
    label("lbLeft", "LEFT", 0, 500);  // anchored at its middle: half past the edge
    label("lbTop", "TOP", 320, 955);
    label("lbInside", "IN", 320, 480);
    button("btnRight", 620, 300);
    button("btnFits", 590, 300 + 80);  // 540..640: touches the edge, does not cross it
    EXPECT_EQ(named(check(), Kind::PastTheScreen),
              (std::vector<std::string>{"lbLeft", "lbTop", "btnRight"}));
}

TEST_F(OverlapCheck, LabelClippedAwayByAScrollingPanelIsNotPastTheScreen) {
    auto* panel = engine::ui::Panel::create();
    panel->setContentSize(engine::Size(640, 200));
    panel->setClippingEnabled(true);
    scene_->addChild(panel);
    engine::Label* gone = engine::Label::createWithTTF("SCROLLED", "fonts/JKG-M_3.ttf", 24);
    gone->setName("lbScrolled");
    gone->setPosition(320, -100);  // below the panel, and below the screen
    panel->addChild(gone);
    EXPECT_TRUE(check().empty());
}

TEST_F(OverlapCheck, ButtonUnderAModalLayerIsCoveredButTheDialogsOwnButtonIsNot) {
    button("btnStart", 320, 300);
    engine::Node* dialog = modal("LA_Dialog");
    // A child of the modal root, so the root's full-screen listener must not count as covering it.
    button("btnOk", 320, 500, dialog);
    const auto found = check();
    EXPECT_EQ(named(found, Kind::ButtonCovered), std::vector<std::string>{"btnStart + LA_Dialog"});
}

TEST_F(OverlapCheck, ButtonUnderAnotherButtonIsCoveredUnlessTheTopOneIsDisabledOrHidden) {
    button("btnBelow", 320, 300);
    // Spans 290 to 390 by 280 to 340 and so contains the middle of btnBelow at 320, 300. Added
    // later, it is the one on top.
    engine::ui::Button* above = button("btnAbove", 340, 310);
    EXPECT_EQ(named(check(), Kind::ButtonCovered), std::vector<std::string>{"btnBelow + btnAbove"});
    above->setVisible(false);
    EXPECT_TRUE(named(check(), Kind::ButtonCovered).empty());
    // Shown again first, so that the last check depends on the touch switch alone.
    above->setVisible(true);
    above->setTouchEnabled(false);
    EXPECT_TRUE(named(check(), Kind::ButtonCovered).empty());
}

TEST_F(OverlapCheck, ExceptionsMatchByShotAndBothNodesInEitherOrder) {
    label("lbA", "HISCORE", 200, 500);
    label("lbB", "KRILL", 220, 505);
    label("lbEdge", "EDGE", 0, 100);
    const auto found = check();
    // Fatal, because the next two lines index both findings. They pick by kind and so do not
    // depend on the order of the report.
    ASSERT_EQ(found.size(), 2u);
    const OverlapFinding& pair = found[0].kind == Kind::LabelsOverlap ? found[0] : found[1];
    const OverlapFinding& edge = found[0].kind == Kind::LabelsOverlap ? found[1] : found[0];

    const std::vector<OverlapException> list = {
        {"en_*", "lbB", "lb?", "not this one: '?' is no wildcard"},
        {"en_*", "lbB", "lbA", "the pair, named the other way round"},
        {"*_title", "lbEdge", "", "past the edge on the title only"},
    };
    const OverlapException* e = engine::testing::excepted(list, "en_select", pair);
    ASSERT_NE(e, nullptr);
    // If '?' stood for any character, the first entry would fit this pair as well; comparing the
    // reason shows that the second one matched.
    EXPECT_EQ(e->reason, "the pair, named the other way round");
    EXPECT_EQ(engine::testing::excepted(list, "ja_select", pair), nullptr) << "another shot";
    EXPECT_NE(engine::testing::excepted(list, "ja_title", edge), nullptr);
    EXPECT_EQ(engine::testing::excepted(list, "ja_select", edge), nullptr);
    // A pair exception never excuses a single node past the edge, nor the reverse.
    EXPECT_EQ(engine::testing::excepted({{"*", "lbEdge", "*", "pair"}}, "x", edge), nullptr);
    EXPECT_EQ(engine::testing::excepted({{"*", "lbA", "", "edge"}}, "x", pair), nullptr);
}

TEST(OverlapGlob, StarsMatchAnyRunAndEverythingElseMatchesItself) {
    // A star takes empty text too, yet the pair exception above with a star as its second name
    // does not excuse a single node, so excepted() has to tell the two apart by more than the
    // glob.
    EXPECT_TRUE(engine::testing::globMatch("*", ""));
    // Slashes are ordinary characters: the second star takes "Main/spStatus" in one run.
    EXPECT_TRUE(engine::testing::globMatch("?/SC_*/btn*", "?/SC_Main/spStatus/btnPause"));
    EXPECT_TRUE(engine::testing::globMatch("*a*b*", "xxaxxbxx"));
    EXPECT_FALSE(engine::testing::globMatch("?/SC_*", "x/SC_Main"));
    // The pattern must use up the whole text: after "ab" the x is left over.
    EXPECT_FALSE(engine::testing::globMatch("*ab", "abx"));
    EXPECT_FALSE(engine::testing::globMatch("", "a"));
}

}  // namespace
