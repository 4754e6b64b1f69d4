/*
 * Builds one 640 by 960 scene that shows the engine's labels, sprites, actions, widgets, drawing
 * and particles, each with a visible reaction. create runs init, which calls the add methods in
 * turn, and each places its nodes at fixed positions. The nodes that change later are kept in
 * members, and the listeners update them through the captured scene. Apart from the running
 * actions and particles, everything after init happens in those listeners.
 */
#include "DemoScene.h"

#include <engine/action/Actions.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/scene/DrawNode.h>
#include <engine/scene/Label.h>
#include <engine/scene/ParticleSystem.h>
#include <engine/scene/Sprite.h>
#include <engine/ui/Button.h>
#include <engine/ui/CheckBox.h>
#include <engine/ui/Slider.h>
#include <engine/ui/TextField.h>

#include <cmath>
#include <string>

namespace desktop {

using engine::Color3B;
using engine::Color4B;
using engine::Color4F;
using engine::Label;
using engine::Rect;
using engine::Size;
using engine::Sprite;
using engine::Vec2;

namespace {

const char* const kFont = Label::DEFAULT_FONT_FILE;

// The anchor is the middle, so position is the text's centre; a caller that needs another
// alignment changes the anchor afterwards, as the Sparkles caption does.
Label* makeLabel(const std::string& text, float size, const Vec2& position, const char* name) {
    Label* label = Label::createWithTTF(text, kFont, size);
    label->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    label->setPosition(position);
    label->setName(name);
    return label;
}

// A texture-less sprite: a plain rectangle in its colour, the way power bars are drawn.
Sprite* makeBox(const Size& size, const Color3B& color, const char* name) {
    // Without a texture, the texture rect alone gives the box its size. Position and anchor are
    // left to the caller.
    Sprite* box = Sprite::create();
    box->setTextureRect(Rect(0, 0, size.width, size.height));
    box->setColor(color);
    box->setName(name);
    return box;
}

}  // namespace

// init can fail, so it runs apart from the constructor. A failed scene is deleted before it
// reaches autorelease, and the caller gets null.
DemoScene* DemoScene::create() {
    auto* scene = new DemoScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool DemoScene::init() {
    // Nothing is added when the base fails; create then deletes the scene.
    if (!Scene::init()) return false;
    setName("DemoScene");
    addBackdrop();
    addLabels();
    addSprites();
    addButton();
    addCheckBox();
    addSlider();
    addTextField();
    addDrawing();
    addBackKeyCounter();
    return true;
}

void DemoScene::addBackdrop() {
    Sprite* sky = makeBox(Size(640, 960), Color3B{18, 38, 66}, "bgSky");
    sky->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    // The sky's order of -10 is below the sea's -9, so the sea covers the lowest 200 units of the
    // sky, and both stay behind the children added without an order.
    addChild(sky, -10);
    Sprite* sea = makeBox(Size(640, 200), Color3B{14, 70, 110}, "bgSea");
    sea->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    addChild(sea, -9);
}

void DemoScene::addLabels() {
    Label* title = makeLabel("Bellory engine demo", 44, Vec2(320, 905), "lblTitle");
    title->setTextColor(Color4B{255, 236, 170, 255});
    title->enableOutline(Color4B{90, 40, 10, 255}, 3);
    addChild(title);
    addChild(makeLabel("クマとマンタのエンジンデモ", 28, Vec2(320, 852), "lblJapanese"));
}

void DemoScene::addSprites() {
    // The same picture twice; the second is flipped, so it faces the other way.
    const struct {
        const char* name;
        const char* caption;
        float x;
        bool flipped;
    } mantas[] = {{"spManta", "sprite", 180, false}, {"spMantaFlipped", "flipped", 460, true}};
    for (const auto& m : mantas) {
        Sprite* manta = Sprite::create("demo/manta.png");
        manta->setName(m.name);
        manta->setPosition(m.x, 760);
        manta->setFlippedX(m.flipped);
        addChild(manta);
        // A gentle bob, so the actions are seen running.
        const float rise = m.flipped ? -14.0f : 14.0f;
        // The two moves cancel out, so the sprite does not drift however long it repeats. In a
        // cycle of 2.4 s the first goes from 760 to 774 and back, while the flipped one goes down
        // to 746 and back.
        manta->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::MoveBy::create(1.2f, Vec2(0, rise)),
                                     engine::MoveBy::create(1.2f, Vec2(0, -rise)))));
        // Added to the scene and not to the manta, so the caption neither bobs nor flips.
        addChild(makeLabel(m.caption, 20, Vec2(m.x, 695), ""));
    }
}

void DemoScene::addButton() {
    auto* button = engine::ui::Button::create("demo/button_normal.png", "demo/button_pressed.png",
                                              "demo/button_disabled.png");
    button->setName("btnTap");
    button->setPosition(Vec2(200, 610));
    button->setTitleText("Tap me");
    button->setTitleFontSize(30);
    button->setTitleColor(Color3B::WHITE);
    addChild(button);

    tapsLabel_ = makeLabel("Taps: 0", 30, Vec2(460, 610), "lblTaps");
    addChild(tapsLabel_);
    button->addTouchEventListener([this](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        // A touch reports several event types; counting only ENDED adds one for a finished tap,
        // not one for each event.
        if (type != engine::ui::Widget::TouchEventType::ENDED) return;
        ++taps_;
        tapsLabel_->setString("Taps: " + std::to_string(taps_));
    });
}

void DemoScene::addCheckBox() {
    auto* check = engine::ui::CheckBox::create("demo/check_bg.png", "demo/check_cross.png");
    check->setName("chkSparkles");
    check->setPosition(Vec2(130, 515));
    // Ticked before the listener is attached, so this first setting does not reach it.
    check->setSelected(true);
    addChild(check);

    Label* caption = makeLabel("Sparkles", 30, Vec2(170, 515), "lblSparkles");
    // Anchored at its left edge, so the text runs to the right from x 170, clear of the box at
    // 130.
    caption->setAnchorPoint(Vec2(0.0f, 0.5f));
    addChild(caption);

    check->addEventListener([this](engine::Ref*, engine::ui::CheckBox::EventType type) {
        // addDrawing, which creates the particle system, runs after this method in init, so the
        // listener checks for it first.
        if (!sparkles_) return;
        if (type == engine::ui::CheckBox::EventType::SELECTED) {
            sparkles_->resetSystem();
        } else {
            sparkles_->stopSystem();
        }
    });
}

void DemoScene::addSlider() {
    auto* slider = engine::ui::Slider::create("demo/slider_bar.png", "demo/slider_ball.png");
    slider->loadProgressBarTexture("demo/slider_progress.png");
    slider->setName("sldBar");
    slider->setPosition(Vec2(320, 420));
    addChild(slider);

    // Starts empty; setBarPercent at the end writes the first text. That method uses both
    // barLabel_ and bar_, so both must exist before it is called.
    barLabel_ = makeLabel("", 24, Vec2(320, 460), "lblBar");
    addChild(barLabel_);

    // The bar is a texture-less sprite whose texture rect sets its width.
    Sprite* track = makeBox(Size(kBarWidth, 18), Color3B{40, 50, 60}, "barTrack");
    track->setAnchorPoint(Vec2(0.0f, 0.5f));
    // With the anchor at the left edge, half the width left of 320 centres the track. The level
    // shares this position and anchor, so it shrinks towards the left end.
    track->setPosition(320 - kBarWidth / 2, 370);
    addChild(track);
    bar_ = makeBox(Size(kBarWidth, 18), Color3B{241, 196, 15}, "barLevel");
    bar_->setAnchorPoint(Vec2(0.0f, 0.5f));
    bar_->setPosition(track->getPosition());
    addChild(bar_);

    slider->addEventListener([this, slider](engine::Ref*, engine::ui::Slider::EventType) {
        setBarPercent(slider->getPercent());
    });
    slider->setPercent(50);
    // Called directly, so the bar and its label match the slider's 50 whether or not setPercent
    // reports an event.
    setBarPercent(50);
}

void DemoScene::setBarPercent(int percent) {
    // The percentage becomes a width: 25 gives a quarter of kBarWidth. The cast makes the division
    // a float one, so fractions are kept.
    bar_->setTextureRect(Rect(0, 0, kBarWidth * static_cast<float>(percent) / 100.0f, 18));
    barLabel_->setString("Bar: " + std::to_string(percent) + "%");
}

void DemoScene::addTextField() {
    // Added before the field at the same centre, so it lies behind it. Its 380 by 60 leaves a
    // border of 10 at the sides and 8 above and below the text area of 360 by 44.
    Sprite* frame = makeBox(Size(380, 60), Color3B{236, 240, 241}, "txtNameFrame");
    frame->setPosition(320, 285);
    addChild(frame);

    auto* field = engine::ui::TextField::create("Type your name", kFont, 30);
    field->setName("txtName");
    field->setTextColor(Color4B{30, 40, 50, 255});
    field->setMaxLengthEnabled(true);
    field->setMaxLength(12);
    field->setTextAreaSize(Size(360, 44));
    field->setTextHorizontalAlignment(engine::TextHAlignment::CENTER);
    field->setTextVerticalAlignment(engine::TextVAlignment::CENTER);
    field->setPosition(Vec2(320, 285));
    addChild(field);

    helloLabel_ = makeLabel("Hello!", 28, Vec2(320, 225), "lblHello");
    addChild(helloLabel_);
    field->addEventListener([this, field](engine::Ref*, engine::ui::TextField::EventType type) {
        using Type = engine::ui::TextField::EventType;
        // Only edits change the greeting; the field's other events leave it as it is.
        if (type != Type::INSERT_TEXT && type != Type::DELETE_BACKWARD) return;
        const std::string& name = field->getString();
        // Deleting the last character brings back the plain greeting instead of "Hello, !".
        helloLabel_->setString(name.empty() ? "Hello!" : "Hello, " + name + "!");
    });
}

void DemoScene::addDrawing() {
    // Waves drawn as round-ended segments with dots on the crests.
    auto* waves = engine::DrawNode::create();
    waves->setName("drawWaves");
    const Color4F foam{0.85f, 0.95f, 1.0f, 0.9f};
    for (int row = 0; row < 2; ++row) {
        // The rows run at heights 175 and 135.
        const float baseY = 175.0f - row * 40.0f;
        Vec2 previous(0, baseY);
        // Steps of 16 up to and including 640 give 40 segments a row, enough for the sine to look
        // smooth across the full width.
        for (int x = 16; x <= 640; x += 16) {
            // The height swings 8 either side of baseY. The factor 0.045 makes a wave about 140
            // long, and row 0 has its first crest near x 35, where its dots begin.
            const Vec2 next(static_cast<float>(x),
                            baseY + 8.0f * std::sin(x * 0.045f + row * 1.7f));
            // Each segment starts where the last one ended, so the line has no gaps. The second
            // row is thinner, 1.7 against 2.5.
            waves->drawSegment(previous, next, 2.5f - row * 0.8f, foam);
            previous = next;
        }
        for (int x = 35 + row * 40; x < 640; x += 140) {
            waves->drawDot(Vec2(static_cast<float>(x), baseY + 10.0f + row * 2.0f), 4.0f, foam);
        }
    }
    addChild(waves);

    sparkles_ = engine::ParticleSystem::create("demo/sparkle.plist");
    sparkles_->setName("sparkles");
    sparkles_->setPosition(Vec2(320, 60));
    addChild(sparkles_);
}

void DemoScene::addBackKeyCounter() {
    backLabel_ = makeLabel("Back key: 0", 22, Vec2(320, 20), "lblBack");
    addChild(backLabel_);
    auto* keys = engine::EventListenerKeyboard::create();
    // Released, as the game's screens act on it.
    keys->onKeyReleased = [this](engine::KeyCode key, engine::Event*) {
        // The listener hears each key, so all but Back are passed over.
        if (key != engine::KeyCode::Back) return;
        ++backs_;
        backLabel_->setString("Back key: " + std::to_string(backs_));
    };
    // Registered against this scene, whose label and counter the handler changes.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

}  // namespace desktop
