// Shared dialogs: the message, settings and ranking-name dialogs on a running
// scene — modal touch handling, their buttons and switches, the ranking entry
// point — and the game-font replacement of labels.
#include "GameSettings.h"
#include "app/GameManager.h"
#include "app/SoundUtil.h"
#include "platform/LobiInterface.h"

#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/Audio.h>
#include <engine/platform/JavaBridge.h>
#include <engine/scene/Layer.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>
#include <engine/ui/Button.h>
#include <engine/ui/CheckBox.h>
#include <engine/ui/Text.h>
#include <engine/ui/TextField.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::testing::Harness;
using engine::testing::JavaCallRecord;

// One constant serves both the stub's registration and the lookups of recorded calls; if the two
// spellings differed, the checks that expect no call would pass for the wrong reason.
constexpr const char* kSignup = "signupAndSendRanking";

// Each test gets a running scene with a single layer that serves as parent for the dialogs, and a
// host stub whose reply is picked through hostAnswer_. Taps and typing go in through the harness;
// results are read from the layer's children, the saved name, the log and the recorded host calls.
class Dialogs : public ::testing::Test {
protected:
    // The harness is built here, before SetUp runs, so a derived fixture that needs other search
    // paths has to hand its options over through this constructor.
    explicit Dialogs(engine::testing::HarnessOptions options = {}) : h_(std::move(options)) {}

    void SetUp() override {
        engine::JavaBridge& bridge = engine::JavaBridge::getInstance();
        // A host that answers a sign-up as the desktop's does, through the game's native.
        bridge.registerStaticMethod(
            BELLORY_HOST_ACTIVITY_CLASS, kSignup, "(Ljava/lang/String;II)V",
            [this](const std::vector<engine::JValue>&) {
                // The stub reads hostAnswer_ when the call arrives, so a test may change the
                // answer between two visits. The reply is delivered inside the host call itself,
                // before it returns; with None the call just returns and the game gets no reply.
                if (hostAnswer_ != Answer::None) {
                    engine::JavaBridge::getInstance().callNative(
                        BELLORY_HOST_ACTIVITY_CLASS, LobiInterface::kSignupAnswerNative,
                        hostAnswer_ == Answer::Accept ? engine::JNI_TRUE : engine::JNI_FALSE);
                }
                return engine::JValue{};
            });
        // No handler is given: the settings test needs only the record of the call and its
        // arguments.
        bridge.registerStaticMethod(BELLORY_HOST_ACTIVITY_CLASS, "openBrowser",
                                    "(Ljava/lang/String;)V");
        // The scene must be running before a dialog opens, since taps and key events are delivered
        // to the running scene.
        engine::Scene* scene = engine::Scene::create();
        layer_ = engine::Layer::create();
        scene->addChild(layer_);
        engine::Director::getInstance()->runWithScene(scene);
        h_.step(1);
    }

    // The layer's children named name (dialogs are named after their layout).
    int count(const std::string& name) const {
        // Counts direct children only, so 0 means closed or not shown, 1 open, and 2 would reveal
        // a dialog opened twice. A comparison adds 0 or 1.
        int n = 0;
        for (engine::Node* child : layer_->getChildren()) n += child->getName() == name;
        return n;
    }
    // Gives null both when nothing has that path and when the node found is of another type, so a
    // wrong widget class in a layout fails like a missing one. A path such as
    // "LA_InfoDialog/lbMsg" is needed where two dialogs use the same label name.
    template <typename T>
    T* find(const std::string& path) const {
        return dynamic_cast<T*>(h_.find(path));
    }

    // Types name into the open entry and confirms it.
    void enterName(const std::string& name) {
        // A failed ASSERT leaves only this helper, not the calling test, which runs on; its own
        // checks on dialogs and saved name then fail as well.
        ASSERT_TRUE(h_.tap("tfCode"));
        h_.typeText(name);
        ASSERT_TRUE(h_.tap("btnOk"));
        h_.step(1);
    }

    // Refuse sends a negative reply, while None stands for a host that stays silent. The game must
    // not keep the name in either case.
    enum class Answer { Accept, Refuse, None };
    Answer hostAnswer_ = Answer::Accept;
    // Members are initialised in the order of declaration, so the harness exists before manager_
    // below fetches the GameManager instance. Keep h_ ahead of it.
    Harness h_;
    engine::Layer* layer_ = nullptr;
    GameManager& manager_ = GameManager::getInstance();
};

// ---- message dialog ------------------------------------------------------------------------

TEST_F(Dialogs, MessageShowsInTheGameFontAndShieldsTheSceneUntilClosed) {
    // The button behind is tapped twice, once with the dialog open and once after it closed. The
    // second tap has to count, otherwise the first zero could just mean that the button was out of
    // reach anyway.
    int behindTaps = 0;
    auto* behind = engine::ui::Button::create();
    behind->setContentSize({200, 200});
    behind->setPosition({320, 700});
    behind->addClickEventListener([&behindTaps](engine::Ref*) { ++behindTaps; });
    layer_->addChild(behind);

    manager_.showMsgDialog(layer_, "hello bear");
    ASSERT_EQ(count("LA_InfoDialog"), 1);
    engine::Node* dialog = h_.find("LA_InfoDialog");
    EXPECT_EQ(dialog->getLocalZOrder(), GameManager::kDialogZOrder);
    EXPECT_EQ(dialog->getPosition(), engine::Vec2(0, 0));

    auto* msg = find<engine::ui::Text>("LA_InfoDialog/lbMsg");
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->getString(), "hello bear");
    EXPECT_EQ(msg->getFontName(), GameManager::kFontFile);
    // A lookup by path yields one node and would not notice a leftover, so the whole dialog is
    // walked. If the label replaced for the game font were still attached, the count would be 2.
    int labels = 0;
    dialog->walkInDrawOrder([&labels](engine::Node* n) { labels += n->getName() == "lbMsg"; });
    EXPECT_EQ(labels, 1) << "the intermediate copy is gone";

    h_.tap(behind);
    EXPECT_EQ(behindTaps, 0) << "a touch went through the dialog";

    ASSERT_TRUE(h_.tap("btnClose"));
    h_.step(1);
    EXPECT_EQ(count("LA_InfoDialog"), 0);
    h_.tap(behind);
    EXPECT_EQ(behindTaps, 1);
}

// Runs the same setup with a search path whose info dialog layout has no close button.
class DialogsWithBrokenLayout : public Dialogs {
protected:
    // Static because it is called while the base class is still waiting to be constructed, when no
    // member may be used yet.
    static engine::testing::HarnessOptions options() {
        engine::testing::HarnessOptions o;
        o.searchPaths = {std::string(BELLORY_TEST_FIXTURES) + "/game/layouts_without_close"};
        return o;
    }
    DialogsWithBrokenLayout() : Dialogs(options()) {}
};

// A modal dialog that cannot be closed would block every touch for good.
TEST_F(DialogsWithBrokenLayout, AMessageDialogWithoutItsCloseButtonIsNotShown) {
    // The refusal has to leave nothing on the layer and name the layout and the absent button in
    // the log.
    manager_.showMsgDialog(layer_, "stuck?");
    h_.step(1);
    EXPECT_EQ(count("LA_InfoDialog"), 0);
    EXPECT_TRUE(h_.logged("LA_InfoDialog.csb has no \"btnClose\"; dialog not shown"));
}

// ---- settings dialog -----------------------------------------------------------------------

TEST_F(Dialogs, SettingsReflectTheSavedFlagsAndTogglesApplyAtOnce) {
    // The two flags start out different, so a dialog that swaps them or shows one for both is
    // caught. Music is started first because the volume checks below need a running track.
    SoundUtil& sound = SoundUtil::getInstance();
    sound.setBgmVolumeFlag(true);
    sound.setSeVolumeFlag(false);
    sound.playBGM("bgm_calm.mp3");

    manager_.showSettingDialog(layer_, [] {});
    auto* bgm = find<engine::ui::CheckBox>("cbBgm");
    auto* se = find<engine::ui::CheckBox>("cbSe");
    ASSERT_NE(bgm, nullptr);
    ASSERT_NE(se, nullptr);
    EXPECT_TRUE(bgm->isSelected());
    EXPECT_FALSE(se->isSelected()) << "the layout's own \"selected\" must not win";
    for (const char* name : {"lbBgm", "lbSe"}) {
        auto* label = find<engine::ui::Text>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->getFontName(), GameManager::kFontFile) << name;
    }

    // Switching music off sets the volume to 0 but leaves the track playing. That is why the later
    // tap only has to bring the volume back to 1, with no second playBGM call.
    h_.tap(bgm);
    EXPECT_FALSE(bgm->isSelected());
    EXPECT_FLOAT_EQ(h_.audio().musicVolume, 0.0f) << "the running track is silenced at once";
    EXPECT_TRUE(h_.audio().musicPlaying);
    EXPECT_EQ(h_.audio().musicFile, "bgm_calm.mp3");
    // The starting values went in through SoundUtil; reading them back from GameManager shows that
    // the switch changed the stored flag and not just the volume.
    EXPECT_FALSE(manager_.getBgmVolumeFlag());

    h_.tap(se);
    EXPECT_TRUE(se->isSelected());
    EXPECT_FLOAT_EQ(h_.audio().effectsVolume, 1.0f);
    EXPECT_TRUE(manager_.getSeVolumeFlag());

    h_.tap(bgm);
    EXPECT_FLOAT_EQ(h_.audio().musicVolume, 1.0f);
    EXPECT_TRUE(manager_.getBgmVolumeFlag());
}

// The callers pause scheduling before opening it and resume in the callback.
TEST_F(Dialogs, ClosingSettingsRunsTheCallbackAfterTheDialogIsGone) {
    engine::Director* director = engine::Director::getInstance();
    // With the director paused, closing must work from the touch alone. A close that waited for a
    // scheduled action would never reach the callback that resumes the director.
    director->pause();
    int closed = 0;
    // Starts as true so that the check below also fails if the callback never runs.
    bool dialogStillThere = true;
    manager_.showSettingDialog(layer_, [&] {
        ++closed;
        dialogStillThere = count("LA_Pause") != 0;
        director->resume();
    });
    ASSERT_EQ(count("LA_Pause"), 1);
    EXPECT_EQ(h_.find("LA_Pause")->getLocalZOrder(), GameManager::kDialogZOrder);

    // The link opens the browser and leaves the dialog open, so the callback count must still be 0
    // afterwards.
    ASSERT_TRUE(h_.tap("btnLink"));
    const std::vector<JavaCallRecord> opened = h_.javaCallsTo("openBrowser");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].args, std::vector<std::string>{BELLORY_URL_BLOG});
    EXPECT_EQ(closed, 0);

    ASSERT_TRUE(h_.tap("btnClose"));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(dialogStillThere);
    EXPECT_FALSE(director->isPaused());
}

// ---- ranking ---------------------------------------------------------------------------------

TEST_F(Dialogs, EmptyNameShowsTheMessageAboveTheEntryWhichStaysOpen) {
    // The arguments after the layer are the board and then the score: board 0, score 120.
    manager_.showRanking(layer_, 0, 120);
    ASSERT_EQ(count("LA_RankingDialog"), 1);
    EXPECT_TRUE(h_.javaCallsTo(kSignup).empty()) << "no name saved: ask first";
    auto* field = find<engine::ui::TextField>("tfCode");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getTextHorizontalAlignment(), engine::TextHAlignment::CENTER);
    for (const char* name : {"LA_RankingDialog/lbMsg", "LA_RankingDialog/lbMsgEg"})
        EXPECT_EQ(find<engine::ui::Text>(name)->getFontName(), GameManager::kFontFile) << name;

    // Confirming with nothing typed must neither send nor save; it only puts the message on top of
    // the entry.
    ASSERT_TRUE(h_.tap("btnOk"));
    ASSERT_EQ(count("LA_InfoDialog"), 1);
    EXPECT_EQ(count("LA_RankingDialog"), 1);
    EXPECT_EQ(find<engine::ui::Text>("LA_InfoDialog/lbMsg")->getString(),
              "Please input name 1-8 chara.");
    EXPECT_TRUE(h_.javaCallsTo(kSignup).empty());
    EXPECT_EQ(manager_.loadRankingName(), "");

    // The message is drawn above the entry, so the entry's buttons are out of reach.
    engine::Node* entry = h_.find("LA_RankingDialog");
    engine::Node* message = h_.find("LA_InfoDialog");
    // Both dialogs have the same z-order, so the order of arrival decides which is on top: the
    // later one, here the message.
    EXPECT_EQ(message->getLocalZOrder(), entry->getLocalZOrder());
    EXPECT_GT(message->getOrderOfArrival(), entry->getOrderOfArrival());
    // Had this tap reached the entry's button, the empty name would have opened a second message
    // and the count would be 2.
    h_.tap("btnOk");
    EXPECT_EQ(count("LA_InfoDialog"), 1);

    ASSERT_TRUE(h_.tap("btnClose"));
    h_.step(1);
    EXPECT_EQ(count("LA_InfoDialog"), 0);
    ASSERT_EQ(count("LA_RankingDialog"), 1);

    ASSERT_TRUE(h_.tap("btnCancel"));
    h_.step(1);
    EXPECT_EQ(count("LA_RankingDialog"), 0);
    EXPECT_TRUE(h_.javaCallsTo(kSignup).empty());
}

// The name is stored as a result of the host's reply, not of the tap on OK. Since the stub replies
// within the call, it can be checked right after enterName.
TEST_F(Dialogs, AConfirmedNameIsSavedOnceTheHostAcceptsItAndUsedDirectlyAfterwards) {
    manager_.showRanking(layer_, 0, 40);
    enterName("bear");

    EXPECT_EQ(count("LA_RankingDialog"), 0);
    EXPECT_EQ(count("LA_InfoDialog"), 0);
    EXPECT_EQ(manager_.loadRankingName(), "bear");
    std::vector<JavaCallRecord> calls = h_.javaCallsTo(kSignup);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].className, BELLORY_HOST_ACTIVITY_CLASS);
    // The host takes score before board, the reverse of showRanking: (0, 40) arrives as "40", "0",
    // and (1, 7) below as "7", "1".
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"bear", "40", "0"})) << "name, score, board";

    manager_.showRanking(layer_, 1, 7);
    EXPECT_EQ(count("LA_RankingDialog"), 0) << "a saved name is not asked again";
    calls = h_.javaCallsTo(kSignup);
    // The harness keeps adding to its record, so the size is the total for the test and the second
    // visit is found at index 1.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"bear", "7", "1"}));
}

TEST_F(Dialogs, ANameTheHostDoesNotAcceptIsNotKeptAndTheNextVisitAsksAgain) {
    // Both answers run in one test on the same state, so each round must end with no name kept and
    // the entry cancelled, or the next would start differently.
    for (const Answer answer : {Answer::Refuse, Answer::None}) {
        SCOPED_TRACE(answer == Answer::Refuse ? "refused" : "never answered");
        hostAnswer_ = answer;
        manager_.showRanking(layer_, 0, 40);
        enterName("bear");
        EXPECT_EQ(count("LA_RankingDialog"), 0) << "sent: the entry closes";
        EXPECT_EQ(manager_.loadRankingName(), "");

        manager_.showRanking(layer_, 0, 50);
        EXPECT_EQ(count("LA_RankingDialog"), 1) << "nothing kept: the name is asked again";
        ASSERT_TRUE(h_.tap("btnCancel"));
        h_.step(1);
    }
    // Each round calls showRanking twice, but only the confirmed entry sends: two rounds give 2
    // calls, not 4.
    EXPECT_EQ(h_.javaCallsTo(kSignup).size(), 2u);
    EXPECT_TRUE(h_.logged("the ranking refused the name"));
}

// A stored name skips the entry and goes straight to the host. If a refusal left it stored, each
// later visit would resend it and the player would never get to type another.
TEST_F(Dialogs, ASavedNameTheHostNowRefusesIsForgotten) {
    // Kept by an earlier version, which saved a name before the board had seen it.
    manager_.saveRankingName("bad\tname");
    hostAnswer_ = Answer::Refuse;
    manager_.showRanking(layer_, 0, 40);
    EXPECT_EQ(count("LA_RankingDialog"), 0);
    ASSERT_EQ(h_.javaCallsTo(kSignup).size(), 1u);
    // The tab arrives unchanged, so the stored name is passed on as it is and the verdict lies
    // with the host.
    EXPECT_EQ(h_.javaCallsTo(kSignup)[0].args.at(0), "bad\tname");
    EXPECT_EQ(manager_.loadRankingName(), "");

    hostAnswer_ = Answer::Accept;
    manager_.showRanking(layer_, 0, 40);
    ASSERT_EQ(count("LA_RankingDialog"), 1) << "the next visit asks instead of resending";
    enterName("kuma");
    EXPECT_EQ(manager_.loadRankingName(), "kuma");
}

// ---- keys and fonts ---------------------------------------------------------------------------

// Key events are not touches: a scene's back-key listener still hears the key
// while a modal dialog is open (the manta selection returns to the title so).
TEST_F(Dialogs, TheBackKeyStillReachesTheSceneWhileADialogIsOpen) {
    // Two dialogs are stacked on purpose, and the count must be exactly 1: neither swallows the
    // key, and the listener hears it once.
    int backs = 0;
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [&backs](engine::KeyCode key, engine::Event*) {
        backs += key == engine::KeyCode::Back;
    };
    layer_->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, layer_);

    manager_.showSettingDialog(layer_, [] {});
    manager_.showMsgDialog(layer_, "on top");
    h_.keyRelease(engine::KeyCode::Back);
    EXPECT_EQ(backs, 1);
}

// The label is replaced by a new one, so callers must go on with the returned pointer. The
// properties set here differ from the usual defaults, which lets the checks tell a copied value
// from an untouched one.
TEST_F(Dialogs, ApplyTextFontTwiceLeavesOneLabelWithTheLastText) {
    engine::Node* parent = engine::Node::create();
    layer_->addChild(parent);
    parent->addChild(engine::Node::create(), 1);
    auto* original = engine::ui::Text::create("first", "", 24);
    original->setName("lbScore");
    original->setAnchorPoint({0, 1});
    original->setPosition({12, 34});
    original->setTextColor(engine::Color4B(10, 20, 30, 255));
    original->setColor(engine::Color3B{200, 100, 50});
    original->setScale(2);
    original->setVisible(false);
    original->setTag(7);
    parent->addChild(original, 5);

    engine::ui::Text* once = manager_.applyTextFont(original);
    // The text changes between the two calls, so the second copy must take the label's current
    // string, not the one it was created with.
    once->setString("second");
    engine::ui::Text* twice = manager_.applyTextFont(once);

    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 2u) << "one label besides the other child";
    EXPECT_EQ(engine::layout::findChild(parent, "lbScore"), twice);
    EXPECT_EQ(twice->getParent(), parent);
    EXPECT_EQ(twice->getString(), "second");
    EXPECT_EQ(twice->getFontName(), GameManager::kFontFile);
    EXPECT_FLOAT_EQ(twice->getFontSize(), 24.0f);
    EXPECT_EQ(twice->getAnchorPoint(), engine::Vec2(0, 1));
    EXPECT_EQ(twice->getPosition(), engine::Vec2(12, 34));
    EXPECT_EQ(twice->getTextColor(), engine::Color4B(10, 20, 30, 255));
    EXPECT_EQ(twice->getColor(), (engine::Color3B{200, 100, 50}));
    EXPECT_EQ(twice->getLocalZOrder(), 5);
    // Not carried over: the copy is visible, at scale 1, untagged.
    EXPECT_TRUE(twice->isVisible());
    EXPECT_FLOAT_EQ(twice->getScale(), 1.0f);
    EXPECT_NE(twice->getTag(), 7);

    // Null is passed through, so the result of a failed label lookup can be handed in directly.
    EXPECT_EQ(manager_.applyTextFont(nullptr), nullptr);
}

}  // namespace
