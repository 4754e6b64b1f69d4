/*
 * Runs the flying stage: it builds the scene from a layout, flies the manta, and plays a narration
 * script whose lines trigger the battles. init() builds everything and schedules update() last;
 * each frame then plays a due narration line, works out the flight, moves the scenery and objects,
 * and tests hits. Narration events create the enemies and keep them in members that later events
 * need, so the order of the script's lines matters. Spawned krill, clouds and ships wait in the
 * GameStatus list until the frame's end, and objects tagged kRemove are swept out just before.
 * Clearing updateFlag_ ends the run, after which a screenshot leads to the next scene.
 */
#include "stage/SC_Main.h"

#include "GameSettings.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"
#include "app/RefStory.h"
#include "app/SoundUtil.h"
#include "app/Utils.h"
#include "enemies/EnemySprite.h"
#include "platform/NendUtil.h"
#include "screens/SC_Result.h"
#include "screens/SC_Story.h"
#include "stage/BackGroundSprite.h"
#include "stage/LayerManager.h"

#include <engine/action/Actions.h>
#include <engine/base/Log.h>
#include <engine/base/Random.h>
#include <engine/core/Director.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/event/Touch.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/Capture.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/ParticleSystem.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>
#include <engine/scene/SpriteBatch.h>
#include <engine/scene/TextureCache.h>
#include <engine/ui/Button.h>
#include <engine/ui/Slider.h>
#include <engine/ui/Text.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

// Bounds may come in either order: they are swapped first.
float clampf(float v, float a, float b) {
    // A NaN fails both comparisons and comes back as the upper bound.
    if (a > b) std::swap(a, b);
    if (v < a) return a;
    if (v < b) return v;
    return b;
}

// init() refuses to build the stage without a status, and the later methods rely on that.
GameStatus* status() { return GameManager::getInstance().getGameStatus(); }

template <typename T>
T* requireChild(engine::Node* root, const LayoutChild<T>& child) {
    // A missing child is only logged here; the caller decides whether it matters. init() gives up
    // without the header, the status panel, the sky or the controls, but carries on without the
    // texts, the icon or the skip button.
    T* node = findChild(root, child);
    if (!node) engine::log("SC_Main: %s has no %s of the expected type", child.file, child.path);
    return node;
}

// The fourteen strips, back to front.
struct LayerRow {
    // The key getLayer() finds a strip by; scenery that needs no lookup carries 0.
    int tag;
    const char* picture;
    float ratioX, ratioY;
    bool selfMove;
    float x, y;
    bool newYearOnly;
};
// buildLayers() adds the rows in this order. The three skies lie one behind another, so fading the
// day sky uncovers the evening sky, and fading that one uncovers the back sky; fadeSky() depends
// on this. The children of the object row are moved one by one in moveObjects().
constexpr LayerRow kLayers[] = {
    {SC_Main::kLayerBackSky, "bg_sky_blue.png", 0, 0.05f, false, 0, 0, false},
    {SC_Main::kLayerEveningSky, "bg_sky_red.png", 0, 0.05f, false, 0, 0, false},
    {SC_Main::kLayerDaySky, "bg_sky.png", 0, 0.05f, false, 0, 0, false},
    {0, "bg_fuji.png", 0, 0.05f, false, 0, 0, true},
    {0, "bg_cloud_00.png", 0.2f, 0.1f, false, 0, -100, false},
    {0, "bg_sea_s_03.png", 0.2f, 0.15f, false, 0, -450, false},
    {0, "bg_sea_s_02.png", 0.4f, 0.2f, false, 0, -350, false},
    {SC_Main::kLayerBgEnemy, "bg_enemy_00.png", 0, 0.15f, true, 0, 0, false},
    {0, "bg_sea_s_01.png", 0.6f, 0.3f, false, 0, -250, false},
    {0, "bg_sea_s_00.png", 1, 0.6f, false, 0, -150, false},
    {SC_Main::kLayerObject, "", 0, 0, false, 0, 0, false},
    {SC_Main::kLayerFollow, "bg_enemy_00.png", 0, 1, true, 0, 0, false},
    {SC_Main::kLayerMotherShip, "bg_enemy_00.png", 0, 0.15f, true, 0, 0, false},
    {SC_Main::kLayerPlayer, "bg_enemy_00.png", 0, 0, false, 0, 0, false},
};

}  // namespace

// ---- construction ----------------------------------------------------------------------

engine::Scene* SC_Main::createScene(const std::string& mantaId) {
    return sceneWithLayer<SC_Main>(engine::Scene::create(), "SC_Main", mantaId);
}

// The argument is not used: init() takes the manta from GameStatus, which must hold one before the
// stage is created.
bool SC_Main::init(const std::string& /*mantaId*/) { return init(); }

// Lets go of whatever is still being held ahead, be it the stage's own pictures or those saveSC()
// fetched for the result.
void SC_Main::onExit() {
    picturesAhead_.release();
    Layer::onExit();
}

// The order counts: the manta comes before the power, the layers before the player, and the
// controls before buildControls(). A false return at any step means that no usable stage was
// built.
bool SC_Main::init() {
    if (!Layer::init()) return false;
    GameManager& gm = GameManager::getInstance();
    GameStatus* s = status();
    if (!s || !s->getRefManta()) {
        // The manta selection always sets one; without it nothing below has a meaning.
        engine::log("SC_Main: no manta chosen for the run; the stage is not built");
        return false;
    }

    mantaSelect_ = s->getRefManta();
    // Decoded meanwhile on worker threads, so an enemy's first showing does not wait.
    picturesAhead_.fetch(stagePictures(), engine::TextureCache::kPrefetchAheadBytes);
    gm.loadNarration(gm.isXmasManta() ? "narration_x.json" : "narration.json");
    if (gm.getNarrationList().size() == 0)
        engine::log("SC_Main: the narration script is empty; the stage runs without one");

    s->startGame();
    // Set after startGame(), so the run opens with the manta's full power whatever startGame()
    // leaves there.
    s->setPower(static_cast<float>(mantaSelect_->getPowerMax()));
    // Clears the counters and enemy pointers before anything below can use them.
    gameStart();

    engine::FileUtils::getInstance().addSearchPath("layouts");
    engine::Node* layout = engine::layout::load(Layout::kFile);
    addChild(layout);

    // Header.
    spHeader_ = requireChild(layout, Layout::spHeader);
    if (!spHeader_) return false;
    // The header starts shrunk to nothing; eventOn() grows it to full size and endConversation()
    // shrinks it again.
    spHeader_->setScale(0);
    if (auto* eg = requireChild(layout, Layout::lbEnglish)) lbEg_ = gm.applyTextFont(eg);
    if (auto* jp = requireChild(layout, Layout::lbJapanese)) lbJp_ = gm.applyTextFont(jp);
    spIcon_ = requireChild(layout, Layout::spIcon);
    if (spIcon_) spIcon_->setTexture(std::string());
    btnSkip_ = requireChild(layout, Layout::btnSkip);
    if (btnSkip_) {
        btnSkip_->setScale(1.2f);
        btnSkip_->setPositionX(btnSkip_->getPositionX() - 10);
        Utils::onReleased(btnSkip_, [this] { skipNaration(); });
        btnSkip_->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::FadeTo::create(0.3f, 0), engine::FadeIn::create(0.3f))));
    }

    // Status panel.
    spStatus_ = requireChild(layout, Layout::spStatus);
    if (!spStatus_) return false;
    if (auto* num = requireChild(layout, Layout::lbOkiamiNum)) {
        lbOkiamiNum_ = gm.applyTextFont(num);
        lbOkiamiNum_->enableOutline(engine::Color4B{255, 127, 0, 255}, 2);
    }
    spPower_ = engine::Sprite::create();
    spPower_->setPosition(17, 7);
    spPower_->setAnchorPoint({0, 0});
    spPower_->setColor(engine::Color3B{255, 190, 0});
    spStatus_->addChild(spPower_, 2000000);
    // The panel starts out shifted by kStatusShift. eventOn() moves it back by the same amount and
    // endConversation() shifts it again, both by relative moves, so the script has to alternate
    // them or the panel drifts.
    spStatus_->setPositionY(spStatus_->getPositionY() + kStatusShift);
    Utils::onReleased(requireChild(layout, Layout::btnPause), [this] {
        // The director stays paused until the dialog runs the callback, which is the only place
        // here that resumes it.
        engine::Director::getInstance()->pause();
        GameManager::getInstance().showSettingDialog(
            this, [] { engine::Director::getInstance()->resume(); });
    });

    // Background and the player.
    auto* sky = requireChild(layout, Layout::spBgSky);
    if (!sky) return false;
    bgBase_ = LayerManager::create();
    bgBase_->setContentSize({1000000, 2000});
    sky->addChild(bgBase_);
    buildLayers();
    // Kept because the frame loop and the events use this layer constantly. It can only be found
    // once buildLayers() has run.
    objectLayer_ = getLayer(kLayerObject);

    player_ = Player::create();
    // The frame loop and the events use these three without testing them again, so the stage is
    // refused here if one is missing.
    if (!player_ || !objectLayer_ || !getLayer(kLayerPlayer)) {
        engine::log("SC_Main: the player or its layers could not be made");
        return false;
    }
    player_->setAnchorPoint({0.5f, 0.5f});
    player_->setPosition(kPlayerX, kPlayerY);
    player_->setScale(0.4f);
    player_->actionNormal();
    // Turns on the player's own tilt check, which does nothing while this flag is false.
    player_->setFlagUpdate(true);
    getLayer(kLayerPlayer)->addChild(player_);

    spDown_ = requireChild(layout, Layout::spDown);
    spUp_ = requireChild(layout, Layout::spUp);
    slider_ = requireChild(layout, Layout::slider);
    if (!spDown_ || !spUp_ || !slider_) return false;
    buildControls();

    updatePower();

    const bool seasonal = gm.isXmasManta() || gm.isNewYearManta();
    // createOkiami() takes only the texture from this batch; the krill themselves go into the
    // object layer.
    batchOkiami_ = engine::SpriteBatch::create(seasonal ? "okiami_x.png" : "okiami.png", 29);
    addChild(batchOkiami_);

    fase_ = FASE_CALM;
    // Comes after all the building, so the first update() finds every member it needs.
    scheduleUpdate();
    NendUtil::removeAd();
    return true;
}

// Adds the strips in table order and leaves out the New Year row for other mantas.
void SC_Main::buildLayers() {
    const bool newYear = GameManager::getInstance().isNewYearManta();
    for (const LayerRow& row : kLayers) {
        if (row.newYearOnly && !newYear) continue;
        BackGroundSprite* strip = BackGroundSprite::create(std::string(row.picture), row.ratioX,
                                                           row.ratioY, row.selfMove);
        bgBase_->addLayer(strip, row.tag, engine::Vec2(row.x, row.y));
    }
}

void SC_Main::buildControls() {
    slider_->setScale9Enabled(true);
    slider_->setPositionY(slider_->getPositionY() - 100);
    // Any control type but 0 means the slider; 0 means the two touch zones. Only the chosen kind
    // gets listeners, and flyControls() makes the same choice each frame, so the two tests must
    // agree.
    if (GameManager::getInstance().getControlType() != 0) {
        spUp_->setVisible(false);
        spDown_->setVisible(false);
        slider_->setVisible(true);
        // The event type is ignored: whatever the slider reports, its present percentage is taken.
        slider_->addEventListener([this](engine::Ref*, engine::ui::Slider::EventType) {
            onSliderPercent(slider_->getPercent());
        });
    } else {
        spUp_->setVisible(true);
        spDown_->setVisible(true);
        slider_->setVisible(false);
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            setCtrlListener(PlayerState::kDown), spDown_);
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            setCtrlListener(PlayerState::kUp), spUp_);
    }
}

BackGroundSprite* SC_Main::getLayer(int tag) const {
    // Gives null before bgBase_ exists, for an unknown tag, and for a child that is not a strip.
    return bgBase_ ? dynamic_cast<BackGroundSprite*>(bgBase_->getChildByTag(tag)) : nullptr;
}

// Puts the run's counters, timers and enemy pointers back to their start values. It touches no
// nodes, so init() can call it before the layout is loaded.
void SC_Main::gameStart() {
    idxStory_ = 0;
    updateFlag_ = true;
    updateNaration_ = 0;
    updateNarationMax_ = 0;
    updateCloud_ = 0;
    updateStr_ = 0;
    accY_ = 0;
    speedX_ = 0;
    textSpeed_ = 1;
    eddie_ = nullptr;
    enemyMax_ = nullptr;
    okiamiHeight_ = 480;
    okiamiEnabled_ = true;
    meterOkiami_ = 0;
    meterOkiamiMax_ = 1000;
    maxShip_ = nullptr;
    enemyEddie_ = nullptr;
    enemySalmon_ = nullptr;
    enemyRobot_ = nullptr;
    narrationExhausted_ = false;
}

// ---- controls --------------------------------------------------------------------------

engine::EventListenerTouchOneByOne* SC_Main::setCtrlListener(int type) {
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The zone is picked when the listener is made, so spUp_ and spDown_ must already be set.
    engine::Sprite* zone = type == PlayerState::kUp ? spUp_ : spDown_;
    listener->onTouchBegan = [this, zone, type](engine::Touch* touch, engine::Event*) {
        // Turning the touch into the zone's own coordinates lets a plain box from 0 to its content
        // size decide the hit, wherever the zone is placed or however it is scaled.
        const engine::Vec2 p = zone->convertToNodeSpace(touch->getLocation());
        const engine::Size size = zone->getContentSize();
        // Returning false leaves the touch to other listeners.
        if (!engine::Rect(0, 0, size.width, size.height).containsPoint(p)) return false;
        if (updateFlag_) {
            zone->setOpacity(100);
            player_->setState(type);
            if (type == PlayerState::kUp)
                player_->actionUp();
            else
                player_->actionDown();
        }
        return true;  // claimed inside the zone even once the run has ended
    };
    listener->onTouchEnded = [this, zone](engine::Touch*, engine::Event*) {
        // Once the run has ended, letting go changes neither the player's state nor its posture.
        if (!updateFlag_) return;
        zone->setOpacity(255);
        player_->setState(PlayerState::kNone);
        player_->actionNormal();
    };
    return listener;
}

void SC_Main::onSliderPercent(int percent) {
    // Squaring with b * |b| keeps the sign, so the control is gentle near the middle and strong at
    // the ends. Percent 50 gives 0. Percent 20 gives b = 30, an acceleration of 1.125, a speed
    // change of -0.09 per frame and a tilt of -30 degrees. Percent 100 gives -3.125, +0.25 and 50
    // degrees.
    const int b = 50 - percent;
    accY_ = static_cast<float>(b * std::abs(b)) / 800.0f;
    speedX_ = -(static_cast<float>(b * std::abs(b)) / 10000.0f);
    const float tilt = static_cast<float>(percent - 50);
    // The tilt goes on the two sprites and not on the player node. flyControls() applies the
    // stored acceleration and speed change in every frame until the slider moves again.
    if (player_->getTrueForm()) player_->getTrueForm()->setRotation(tilt);
    if (player_->getManta()) player_->getManta()->setRotation(tilt);
}

void SC_Main::skipNaration() {
    // Later lines last a tenth of their time, so a 3 s line takes 0.3 s, until an "on", "off" or
    // "off_noattack" line sets the speed back to 1. The 0.1 s limit below cuts short the line now
    // showing.
    textSpeed_ = 10;
    if (btnSkip_) btnSkip_->setVisible(false);
    updateNarationMax_ = 0.1f;
}

// ---- spawns ----------------------------------------------------------------------------

void SC_Main::createOkiami(const engine::Vec2& pos) {
    // Without a batch texture the krill loads its own picture. The new krill joins the object
    // layer only when flushRegistry() runs at the end of the frame.
    engine::Sprite* krill = batchOkiami_ && batchOkiami_->getTexture()
                                ? engine::Sprite::createWithTexture(batchOkiami_->getTexture())
                                : engine::Sprite::create("okiami.png");
    krill->setScale(0.3f);
    krill->setAnchorPoint({0.5f, 0.5f});
    krill->setPosition(pos);
    krill->setTag(ObjectKind::kKrill);
    status()->addGameObjectList(krill);
}

void SC_Main::createCloud(const engine::Vec2& pos, float scale) {
    EnemySprite* cloud = EnemySprite::create();
    cloud->setTexture(std::string("obj_cloud.png"));
    cloud->setPosition(pos);
    cloud->setScale(scale);
    // Harmless objects drift with the scenery and leave at the left edge, with no hit test.
    cloud->setTag(ObjectKind::kHarmless);
    status()->addGameObjectList(cloud);
}

void SC_Main::createRasar(const engine::Vec2& pos, bool isMax) {
    EnemySprite* rasar = EnemySprite::create();
    rasar->setTexture(std::string(isMax ? "enemy_max.png" : "enemy_rasar.png"));
    rasar->setAnchorPoint({0.5f, 0.5f});
    rasar->setFlippedX(true);
    rasar->setScale(0.25f);
    rasar->setPosition(pos);
    // This goes to the background enemy layer, which moveObjects() does not walk, so it cannot hit
    // the player. isMax changes only the picture. The list lets eventAttackLaser() send it off the
    // screen.
    getLayer(kLayerBgEnemy)->addChild(rasar);
    rasar->runAction(engine::MoveBy::create(0.5f, {500, 0}));
    enemyLasarList_.pushBack(rasar);
}

void SC_Main::createShip(const engine::Vec2& pos, float scale) {
    // A ship is two nodes: this body in the object layer and a picture in the background layer.
    // They are kept in separate lists because they leave at different times, the body in
    // eventAttackRobot() and the picture in eventAttackSatellite().
    EnemyShip* ship = EnemyShip::create();
    ship->setAnchorPoint({0.5f, 0.5f});
    ship->setPosition(pos);
    ship->setScale(scale);
    ship->setTag(ObjectKind::kBody);
    status()->addGameObjectList(ship);
    enemyShipList_.pushBack(ship);

    const bool xmas = GameManager::getInstance().isXmasManta();
    engine::Sprite* picture = engine::Sprite::create(xmas ? "enemy_ship_x.png" : "enemy_ship.png");
    picture->setAnchorPoint({0.5f, 0.5f});
    picture->setPosition(pos);
    picture->setScale(scale);
    getLayer(kLayerBgEnemy)->addChild(picture);
    // Lowered by 300 and then raised by 300, so the picture surfaces and comes to rest exactly at
    // pos.
    picture->setPositionY(picture->getPositionY() - 300);
    picture->runAction(engine::MoveBy::create(0.5f, {0, 300}));
    enemyShipDummyList_.pushBack(picture);
}

// Lets the projectiles and bodies of the object layer attack. The robot and the salmon live in the
// background layer, where this walk does not reach them, so they are switched on by hand.
void SC_Main::startAttack() {
    for (engine::Node* child : objectLayer_->getChildren()) {
        if (child->getTag() != ObjectKind::kProjectile && child->getTag() != ObjectKind::kBody)
            continue;
        if (auto* enemy = dynamic_cast<EnemySprite*>(child)) enemy->setFlagAttack(true);
    }
    if (enemyRobot_) enemyRobot_->setFlagAttack(true);
    if (enemySalmon_) enemySalmon_->setFlagAttack(true);
}

// Silences the same enemies startAttack() wakes and moves those in the object layer by offset.
// eventOn() passes a zero offset, so they only stop attacking; eventAttackMax() pushes them 1000
// to the right. Nothing is removed here.
void SC_Main::stopAttack(const engine::Vec2& offset, float durationSec) {
    for (engine::Node* child : objectLayer_->getChildren()) {
        if (child->getTag() != ObjectKind::kProjectile && child->getTag() != ObjectKind::kBody)
            continue;
        if (auto* enemy = dynamic_cast<EnemySprite*>(child)) enemy->setFlagAttack(false);
        child->runAction(engine::MoveBy::create(durationSec, offset));
    }
    if (enemyRobot_) enemyRobot_->setFlagAttack(false);
    if (enemySalmon_) enemySalmon_->setFlagAttack(false);
}

void SC_Main::removeEnemy() {
    for (engine::Node* child : objectLayer_->getChildren()) {
        if (child->getTag() != ObjectKind::kProjectile && child->getTag() != ObjectKind::kBody)
            continue;
        // Only a flag is set, so the list of children does not change while it is being walked.
        if (auto* enemy = dynamic_cast<EnemySprite*>(child)) enemy->setFlagDelete(true);
    }
}

// ---- frame loop ------------------------------------------------------------------------

void SC_Main::update(float dtSec) {
    // Tested only at the start, so the frame that ends the run still finishes its moves, its
    // removals and the flush.
    if (!updateFlag_) return;
    GameStatus* s = status();

    updateNaration_ += dtSec;
    updateCloud_ += dtSec;
    updateStr_ += dtSec;

    if (updateNaration_ > updateNarationMax_) {
        // Reset first, because updateNaration() then sets how long the new line lasts.
        updateNaration_ = 0;
        updateNaration();
    }

    float acc = s->getAcc();
    float speed = s->getSpeed();
    float buoyancy = s->getBuoyancy();
    // Works on local copies; the results are limited below and written back to the status
    // together.
    flyControls(acc, speed, buoyancy);
    // The button controls allow speeds down to 3, but this limit lifts them to at least 10. For
    // the slider these two lines are the only limits on speed and buoyancy.
    speed = clampf(speed, 10, mantaSelect_->getSpeedMax());
    buoyancy = clampf(buoyancy, -20, 30);

    float h = s->getHeight() + buoyancy;
    if (h > kMaxHeight) {
        // At the top or bottom the buoyancy is cut to the distance really covered, so the scenery
        // and objects move by the same amount as the height. At height 5 with buoyancy -12 the
        // height becomes 0 and the buoyancy -5.
        buoyancy = kMaxHeight - s->getHeight();
        h = kMaxHeight;
    } else if (h < 0) {
        buoyancy = -s->getHeight();
        h = 0;
    }
    s->setAcc(acc);
    s->setSpeed(speed);
    s->setBuoyancy(buoyancy);
    s->setHeight(h);

    bgBase_->move(-speed, -buoyancy);
    // The krill meter counts distance flown, not time, so faster flight brings the next row
    // sooner.
    meterOkiami_ += speed;
    player_->setSeaSpeed(h < 200);
    appendOkiami();

    if (updateCloud_ > 1) {
        updateCloud_ = 0;
        // The cloud belongs at an altitude of about 2000 to 2200; taking off the present height
        // gives its screen position. At height 500, altitude 2000 becomes y 1500.
        const float y = static_cast<float>(engine::Random::next() % 200 + 2000) - s->getHeight();
        const float scale = static_cast<float>(engine::Random::next() % 10) / 10.0f + 0.5f;
        createCloud({2000, y}, scale);
    }

    moveObjects(speed, buoyancy);

    // Once five seconds have passed, each frame has an even chance of a remark. A failed draw
    // leaves the timer running, so the next frame tries again. Before that no random number is
    // drawn.
    if (updateStr_ > 5 && engine::Random::next() % 2 == 0) {
        updateStr_ = 0;
        player_->showMsgNormal(fase_);
    }

    // Checked after moveObjects(), where damage is taken, so a deadly hit ends the run in the same
    // frame.
    if (isGameOver()) gameOver();

    deleteEnemyObjectByTag(kLayerObject);
    deleteEnemyObjectByTag(kLayerFollow);
    // Comes last, so objects spawned in this frame get their first move and hit test in the next
    // one.
    flushRegistry();
}

void SC_Main::flyControls(float& acc, float& speed, float& buoyancy) {
    const float speedMax = mantaSelect_->getSpeedMax();
    if (GameManager::getInstance().getControlType() != 0) {
        // The slider sets the acceleration outright but adds to the speed in every frame.
        acc = accY_;
        speed += speedX_;
        buoyancy = buoyancy + acc;
        return;
    }
    switch (player_->getState()) {
        case PlayerState::kUp:
            // Climbing costs speed. The acceleration stops at 1 and the buoyancy at 20.
            acc += 0.3f;
            speed -= 0.2f;
            if (acc > 1) acc = 1;
            buoyancy = clampf(buoyancy + acc, -5, 20);
            speed = clampf(speed, 3, speedMax);
            break;
        case PlayerState::kDown:
            acc -= 0.3f;
            speed += 0.5f;
            buoyancy = clampf(buoyancy + acc, -20, 20);
            if (buoyancy == 20) player_->showMsgDown(fase_);
            speed = clampf(speed, 3, speedMax);
            if (speed == kHighSpeed) player_->showMsgHighSpeed(fase_);
            break;
        case PlayerState::kNone:
            // Gravity of a kind: the acceleration sinks to -1 and the buoyancy with it, but no
            // lower than -5. Letting go in a dive at -20 therefore brings the buoyancy straight up
            // to -5, while 6 with an acceleration of -1 drops to 4.
            acc -= 0.1f;
            if (acc < -1) acc = -1;
            // The acceleration counts twice while no button is held.
            buoyancy = buoyancy + acc;
            buoyancy = clampf(buoyancy + acc, -5, 20);
            speed = clampf(speed, 3, speedMax);
            break;
        default:
            break;
    }
}

void SC_Main::moveObjects(float speed, float buoyancy) {
    GameStatus* s = status();
    const float hit = mantaSelect_->getHit();
    // Drifting objects pass at half the flight speed. Bodies and bands take only the vertical part
    // and so keep their place across the screen.
    const engine::Vec2 drift(-speed / 2, -buoyancy);
    const engine::Vec2 rise(0, -buoyancy);
    // Moves are zero-length moves applied at the next action step (instant moves:
    // a MoveBy's positions without its action), so every test below sees the
    // position from before this frame's move.
    for (int i = 0; i < static_cast<int>(objectLayer_->getChildrenCount()); ++i) {
        engine::Node* n = objectLayer_->getChildren().at(static_cast<std::size_t>(i));
        const int tag = n->getTag();
        const auto remove = [&] {
            objectLayer_->removeChild(n, true);
            // The next child slides into the freed slot, so the index steps back or that child
            // would be skipped. The node may be gone after this call and must not be used again in
            // its case.
            --i;
        };
        switch (tag) {
            case ObjectKind::kBody:
                // Bodies only follow the altitude; touching one does no harm here.
                n->runInstantMove(rise);
                break;
            case ObjectKind::kKrill:
                n->runInstantMove(drift);
                // The manta's hit value scales the reach: a value of 0.5 collects krill within 50
                // units.
                if (player_->getPosition().distance(n->getPosition()) < hit * 100) {
                    SoundUtil::getInstance().playSE(kKrillSound);
                    s->addOkiami(1);
                    s->addPower(mantaSelect_->getCure());
                    updatePower();
                    remove();
                    // One krill in five brings a remark, when the draw is a multiple of 5.
                    if (engine::Random::next() % 5 == 0) player_->showMsgOkiami(fase_);
                    updateOkiami();
                } else if (doOutLeftScreen(n)) {
                    remove();
                }
                break;
            case ObjectKind::kProjectile:
            case ObjectKind::kLasting: {
                n->runInstantMove(drift);
                auto* enemy = dynamic_cast<EnemySprite*>(n);
                if (enemy && doHitPlayer(enemy)) {
                    // The damage is read before remove(), which may free the enemy.
                    s->addPower(-enemy->getDamage());
                    updatePower();
                    showHitEffect();
                    // A projectile is used up by its hit. A lasting object stays and takes power
                    // again in every frame in which it still touches the player.
                    if (tag == ObjectKind::kProjectile) remove();
                    player_->showMsgDamage(fase_);
                } else if (doOutLeftScreen(n)) {
                    remove();
                }
                break;
            }
            case ObjectKind::kHarmless:
                n->runInstantMove(drift);
                if (doOutLeftScreen(n)) remove();
                break;
            case ObjectKind::kBand: {
                n->runInstantMove(rise);
                auto* enemy = dynamic_cast<EnemySprite*>(n);
                if (!enemy) break;
                // A band reaches across the whole screen, so only the heights are compared. With a
                // hit radius of 40 and a manta hit value of 0.5 it covers 20 units above and below
                // its centre, edges included, and hurts in every frame the player is inside.
                const float band = static_cast<float>(enemy->getHitR()) * hit;
                const float py = player_->getPositionY();
                if (n->getPositionY() - band <= py && py <= n->getPositionY() + band) {
                    s->addPower(-enemy->getDamage());
                    updatePower();
                    player_->actionDamage();
                    showHitEffect();
                }
                break;
            }
            default:
                break;
        }
    }
}

void SC_Main::showHitEffect() {
    auto* effect = engine::ParticleSystem::create(kHitParticle);
    // Without the effect the hit still counts; it just shows no particles.
    if (!effect) return;
    effect->resetSystem();
    effect->setPosition(player_->getPositionX() - 25, player_->getPositionY());
    effect->setAutoRemoveOnFinish(true);
    effect->setScale(0.5f);
    getLayer(kLayerPlayer)->addChild(effect);
}

void SC_Main::flushRegistry() {
    GameStatus* s = status();
    const float x0 = objectLayer_->getPositionX();
    for (engine::Node* node : s->getAddGameObjectList()) {
        // Spawn positions are given without the layer's own offset, so its x is taken off here.
        // With the layer at x -300, a spawn at 1000 is stored as 1300 and still appears at 1000.
        // The y needs no such step from the spawning code.
        node->setPositionX(node->getPositionX() - x0);
        objectLayer_->addChild(node);
    }
    s->clearGameObjectList();
}

void SC_Main::updatePower() {
    const int powerMax = mantaSelect_->getPowerMax();
    double w = 0;
    if (powerMax > 0) {
        // Full power fills the whole width and half power fills half of it.
        w = status()->getPower() * (kPowerBarWidth / powerMax);
    } else if (!reportedPowerMax_) {
        // A manta record with no power range: an empty bar instead of a division by zero.
        reportedPowerMax_ = true;
        engine::log("SC_Main: manta \"%s\" has powerMax %d; the power bar stays empty",
                    mantaSelect_->getMantaId().c_str(), powerMax);
    }
    spPower_->setTextureRect(engine::Rect(0, 0, static_cast<float>(w), kPowerBarHeight));
}

void SC_Main::updateOkiami() {
    if (!lbOkiamiNum_) return;
    char text[32];
    // Padded to four digits, as in "x0007"; a count above 9999 simply gets longer.
    std::snprintf(text, sizeof text, "x%04d", status()->getOkiami());
    lbOkiamiNum_->setString(text);
    lbOkiamiNum_->runAction(engine::Sequence::create(engine::ScaleTo::create(0.1f, 1.3f),
                                                     engine::ScaleTo::create(0.1f, 1.0f)));
}

void SC_Main::appendOkiami() {
    // Lays a row of five krill each time enough distance has been flown.
    if (!(meterOkiami_ > meterOkiamiMax_)) return;
    // Emptied even when krill are switched off, so the end of a conversation starts no saved-up
    // row.
    meterOkiami_ = 0;
    if (!okiamiEnabled_) return;  // no krill during conversations
    const int r = engine::Random::next();
    const float h0 = status()->getHeight();
    // okiamiHeight_ is the altitude where the last row left off, so the rows form one winding
    // path. From 480 a rising row lies at 480, 630, 780, 930 and 1080 and leaves 1230.
    if (r % 2 == 0 && okiamiHeight_ <= 1000) {
        for (int i = 0; i < 5; ++i) {
            createOkiami({1000.0f + 80.0f * i, okiamiHeight_ - h0});
            okiamiHeight_ += 150;
        }
        meterOkiamiMax_ = 1000;
    } else if (r % 2 == 1 && okiamiHeight_ >= 1000) {
        for (int i = 0; i < 5; ++i) {
            createOkiami({1000.0f + 150.0f * i, okiamiHeight_ - h0});
            okiamiHeight_ -= 100;
        }
        meterOkiamiMax_ = 2000;
    } else {
        // A level row, when the draw asks to climb from above 1000 or to sink from below it. The
        // stored height stays as it is.
        for (int i = 0; i < 5; ++i) createOkiami({1000.0f + 150.0f * i, okiamiHeight_ - h0});
        meterOkiamiMax_ = 1500;
    }
}

bool SC_Main::doHitPlayer(EnemySprite* enemy) {
    // The reach is the enemy's hit radius times the manta's hit value, so a radius of 100 and a
    // value of 0.5 hit within 50 units. The two positions are compared as stored, without
    // conversion between their layers.
    return player_->getPosition().distance(enemy->getPosition()) <
           static_cast<float>(enemy->getHitR()) * mantaSelect_->getHit();
}

bool SC_Main::doOutLeftScreen(engine::Node* node) {
    // The width is the unscaled one, so a shrunken object travels well past the edge before it
    // goes: at a width of 100 it leaves once x is below -100.
    return node->getPositionX() < -node->getContentSize().width;
}

void SC_Main::deleteEnemyObjectByTag(int layerTag) {
    // Other code only tags objects with kRemove; taking them out here keeps the layer's list
    // unchanged while events and actions are running.
    engine::Node* layer = getLayer(layerTag);
    if (!layer) return;
    for (std::size_t i = 0; i < layer->getChildrenCount();) {
        engine::Node* child = layer->getChildren().at(i);
        if (child->getTag() == ObjectKind::kRemove)
            layer->removeChild(child, true);  // the next child moves into slot i
        else
            ++i;
    }
}

bool SC_Main::isGameOver() { return status()->getPower() <= 0; }

// ---- narration -------------------------------------------------------------------------

const std::unordered_map<std::string, SC_Main::EventHandler>& SC_Main::narrationEvents() {
    // Built once, on first use. The keys must match the script's event ids letter for letter; a
    // new event needs a handler and a row here.
    static const std::unordered_map<std::string, EventHandler> table = {
        {"on", &SC_Main::eventOn},
        {"off", &SC_Main::eventOff},
        {"off_noattack", &SC_Main::eventOffNoAttack},
        {"EddieAppear", &SC_Main::eventEddieAppear},
        {"EddieSurprised", &SC_Main::eventEddieSurprised},
        {"EddieBellory", &SC_Main::eventEddieBellory},
        {"ending", &SC_Main::eventEnding},
        {"AttackStart", &SC_Main::eventAttackStart},
        {"AttackStart2", &SC_Main::eventAttackStart2},
        {"MaxAppear", &SC_Main::eventMaxAppear},
        {"AttackLaser", &SC_Main::eventAttackLaser},
        {"AttackLaser2", &SC_Main::eventAttackLaser2},
        {"AttackMax", &SC_Main::eventAttackMax},
        {"MaxDisappear", &SC_Main::eventMaxDisappear},
        {"AttackShip", &SC_Main::eventAttackShip},
        {"EddieRobot", &SC_Main::eventEddieRobot},
        {"AttackRobot", &SC_Main::eventAttackRobot},
        {"MaxRobot", &SC_Main::eventMaxRobot},
        {"AttackRobot2", &SC_Main::eventAttackRobot2},
        {"ShakeRobot", &SC_Main::eventShakeRobot},
        {"SalmonAppear", &SC_Main::eventSalmonAppear},
        {"AttackSalmon", &SC_Main::eventAttackSalmon},
        {"AttackSatellite", &SC_Main::eventAttackSatellite},
    };
    return table;
}

// Plays one line: picture, music, event, then texts, and moves on to the next line.
void SC_Main::updateNaration() {
    const engine::Vector<RefStory*>& list = GameManager::getInstance().getNarrationList();
    if (idxStory_ < 0 || static_cast<std::size_t>(idxStory_) >= list.size()) {
        // A script without an "ending" line: the stage flies on without narration.
        if (!narrationExhausted_) {
            narrationExhausted_ = true;
            engine::log(
                "SC_Main: the narration ran past its last line (%d lines) without "
                "\"ending\"; no more lines play",
                static_cast<int>(list.size()));
        }
        // No timer can exceed this, so the narration rests. A press on skip brings it back here
        // once more, and the flag above keeps the log to a single entry.
        updateNarationMax_ = INFINITY;
        return;
    }
    RefStory* line = list.at(static_cast<std::size_t>(idxStory_));
    const std::string& eventId = line->getEventId();
    // Set before the duration is worked out, so the closing line gets its full time even after a
    // skip. An "on" line resets the speed in its handler, too late for its own duration.
    if (eventId == "off" || eventId == "off_noattack") textSpeed_ = 1;
    const float duration = line->getTime() / textSpeed_;
    // Events turn altitudes into screen heights with this value. It is the height before this
    // frame's flight step, as update() plays the line first.
    lineHeight_ = status()->getHeight();

    if (!line->getImgId().empty() && spIcon_) spIcon_->setTexture(line->getImgId());
    SoundUtil::getInstance().playMusicCue(line->getBgm());

    if (!eventId.empty()) {
        const auto& table = narrationEvents();
        // An id without a row is passed over silently, and the line still shows its texts.
        if (auto it = table.find(eventId); it != table.end()) (this->*(it->second))();
    }

    if (lbJp_) lbJp_->setString(line->getTextJp());
    if (lbEg_) lbEg_->setString(line->getTextEg());
    // Set after the event, so a handler cannot change how long its own line lasts.
    updateNarationMax_ = duration;
    ++idxStory_;
}

// Lets an event skip the part whose object does not exist. The index in the log is that of the
// current line, counted from 0, because it is raised only after the event.
bool SC_Main::requireMade(const void* object, const char* what, const char* eventId) {
    if (object) return true;
    engine::log(
        "SC_Main: narration line %d: \"%s\" needs %s, which no earlier event made; "
        "skipped",
        idxStory_, eventId, what);
    return false;
}

void SC_Main::eventOn() {
    spHeader_->runAction(engine::ScaleTo::create(0.3f, 1));
    textSpeed_ = 1;
    // A zero move: enemies stay where they are and only stop attacking during the conversation.
    stopAttack({0, 0}, 0);
    spStatus_->runAction(engine::MoveBy::create(0.3f, {0, -kStatusShift}));
    okiamiEnabled_ = false;
    if (btnSkip_) btnSkip_->setVisible(true);
}

// Undoes what eventOn() did to the header, the panel and the krill. With attack false the enemies
// stay quiet until a later event wakes them.
void SC_Main::endConversation(bool attack) {
    spHeader_->runAction(engine::ScaleTo::create(0.3f, 0));
    if (attack) startAttack();
    spStatus_->runAction(engine::MoveBy::create(0.3f, {0, kStatusShift}));
    okiamiEnabled_ = true;
}

void SC_Main::eventOff() { endConversation(true); }
void SC_Main::eventOffNoAttack() { endConversation(false); }

void SC_Main::eventEddieAppear() {
    // The plane is only a picture in the background layer. The pointer is kept because four later
    // events move it.
    eddie_ = engine::Sprite::create("enemy_fighter.png");
    eddie_->setAnchorPoint({0.5f, 0.5f});
    eddie_->setFlippedX(true);
    eddie_->setScale(0.25f);
    eddie_->setPosition(-100, 600);
    getLayer(kLayerBgEnemy)->addChild(eddie_);
    // Glides from -100 to 400 in five seconds.
    eddie_->runAction(engine::MoveBy::create(5, {500, 0}));
}

void SC_Main::eventEddieSurprised() {
    if (!requireMade(eddie_, "the fighter's plane", "EddieSurprised")) return;
    eddie_->runAction(engine::MoveBy::create(2, {-200, 0}));
}

void SC_Main::eventEddieBellory() { SoundUtil::getInstance().playSE("bellory_fix.mp3"); }

void SC_Main::eventEnding() { gameClear(); }

// ---- enemy events ----------------------------------------------------------------------
// A part of an event that needs an object no earlier line made is skipped with
// a log line (requireMade); the rest of the event still runs.

EnemyLaser* SC_Main::addTurret(float y, bool attack) {
    // Enters from the right and stops at x 590. It goes straight into the object layer, since
    // events run before moveObjects() starts its walk over the children.
    EnemyLaser* turret = EnemyLaser::create();
    turret->setScale(0.5f);
    turret->setAnchorPoint({0.5f, 0.5f});
    turret->setPosition(840, y);
    turret->runAction(engine::MoveBy::create(0.5f, {-250, 0}));
    turret->setTag(ObjectKind::kBody);
    if (attack) turret->setFlagAttack(true);
    objectLayer_->addChild(turret);
    // The list lets eventAttackLaser() send the turrets away and eventMaxDisappear() tag them.
    enemyLasarList_.pushBack(turret);
    return turret;
}

void SC_Main::fadeSky(int layerTag) {
    BackGroundSprite* sky = getLayer(layerTag);
    // Uncovers whichever sky lies behind in kLayers.
    if (sky && sky->getBg1()) sky->getBg1()->runAction(engine::FadeOut::create(0.3f));
}

void SC_Main::eventAttackStart() {
    if (requireMade(eddie_, "the fighter's plane", "AttackStart"))
        eddie_->runAction(engine::MoveBy::create(1, {900, 0}));
    enemyEddie_ = EnemyEddie::create();
    enemyEddie_->setScale(0.5f);
    enemyEddie_->setAnchorPoint({0.5f, 0.5f});
    // The fighter comes in level with the player and stops at x 590, waiting half a second while
    // the plane leaves.
    enemyEddie_->setPosition(840, player_->getPositionY());
    enemyEddie_->runAction(engine::Sequence::create(engine::DelayTime::create(0.5f),
                                                    engine::MoveBy::create(0.5f, {-250, 0})));
    enemyEddie_->setAttackMode(1);
    enemyEddie_->setTag(ObjectKind::kBody);
    objectLayer_->addChild(enemyEddie_);
    // From here on the player's remarks come from the battle phase.
    fase_ = FASE_BATTLE;
}

void SC_Main::eventAttackStart2() {
    if (!requireMade(enemyEddie_, "the fighter", "AttackStart2")) return;
    enemyEddie_->setAttackMode(2);
}

void SC_Main::eventMaxAppear() {
    createRasar({-150, 800}, false);
    createRasar({-100, 700}, true);
    createRasar({-150, 600}, false);
}

void SC_Main::eventAttackLaser() {
    if (requireMade(enemyEddie_, "the fighter", "AttackLaser")) enemyEddie_->setAttackMode(2);
    // The old ones slide out to the right and are tagged only once they have gone.
    for (EnemySprite* old : enemyLasarList_) {
        old->runAction(engine::Sequence::create(
            engine::MoveBy::create(0.3f, {1000, 0}),
            engine::CallFuncN::create([](engine::Node* n) { n->setTag(ObjectKind::kRemove); })));
    }
    // Emptied before the new turrets are added, so that the list holds only those. The slides
    // started above go on without it.
    enemyLasarList_.clear();
    const float h0 = lineHeight_;
    // The turrets stand at altitudes 0, 1000 and 2000. At height 600 that means y -600, 400 and
    // 1400, so the player meets them by climbing and diving. They hold fire until startAttack().
    for (int i = 0; i < 3; ++i) addTurret(1000.0f * i - h0, false);
}

void SC_Main::eventAttackLaser2() {
    const float h0 = lineHeight_;
    // These fill the gaps at altitudes 500, 1500 and 2500 and fire at once.
    for (int i = 0; i < 3; ++i) addTurret(1000.0f * i + 500.0f - h0, true);
}

void SC_Main::eventAttackMax() {
    // Called before the boss is added, so the boss itself is neither silenced nor pushed away.
    stopAttack({1000, 0}, 0.3f);
    enemyMax_ = EnemyLaser::create();
    enemyMax_->setMax();
    enemyMax_->setScale(0.5f);
    enemyMax_->setFlagAttack(true);
    enemyMax_->setAnchorPoint({0.5f, 0.5f});
    // The altitude itself is the screen y here, as the battle was tuned.
    enemyMax_->setPosition(840, lineHeight_);
    enemyMax_->runAction(engine::MoveBy::create(0.5f, {-250, 0}));
    enemyMax_->setTag(ObjectKind::kBody);
    objectLayer_->addChild(enemyMax_);
}

void SC_Main::eventMaxDisappear() {
    if (requireMade(enemyMax_, "the boss", "MaxDisappear")) {
        if (auto* effect = engine::ParticleSystem::create(kHitParticle)) {
            effect->resetSystem();
            effect->setPosition(enemyMax_->getPosition());
            effect->setAutoRemoveOnFinish(true);
            effect->setScale(4);
            getLayer(kLayerPlayer)->addChild(effect);
        }
        enemyMax_->setTag(ObjectKind::kRemove);
        enemyMax_ = nullptr;  // removed at the end of this frame
    }
    if (requireMade(enemyEddie_, "the fighter", "MaxDisappear")) {
        // The fighter waits for the blast, then leaves to the left, but it stays in enemyEddie_
        // for later events.
        enemyEddie_->runAction(engine::Sequence::create(engine::DelayTime::create(0.3f),
                                                        engine::MoveBy::create(0.3f, {-1000, 0})));
        enemyEddie_->setAttackMode(0);
    }
    for (EnemySprite* turret : enemyLasarList_) turret->setTag(ObjectKind::kRemove);
}

void SC_Main::eventAttackShip() {
    createShip({300, 450}, 0.8f);
    fase_ = FASE_BATTLE;
    if (requireMade(enemyEddie_, "the fighter", "AttackShip")) enemyEddie_->setAttackMode(3);
}

void SC_Main::eventEddieRobot() {
    if (requireMade(enemyEddie_, "the fighter", "EddieRobot")) {
        // The callback runs 0.3 s later, when the member may already hold another fighter. The
        // copy makes sure the right one is tagged, and the member is cleared only if it still
        // points to it.
        EnemyEddie* fighter = enemyEddie_;
        fighter->runAction(engine::Sequence::create(
            engine::MoveBy::create(0.3f, {500, 0}), engine::CallFunc::create([this, fighter] {
                fighter->setTag(ObjectKind::kRemove);
                if (enemyEddie_ == fighter) enemyEddie_ = nullptr;  // gone this frame
            })));
    }
    if (requireMade(eddie_, "the fighter's plane", "EddieRobot")) {
        eddie_->setFlippedX(true);
        eddie_->setRotation(90);
        // The same plane returns from above and stops at y 500; eventAttackRobot() later takes it
        // on down to -500.
        eddie_->setPosition(320, 2500);
        eddie_->runAction(engine::MoveBy::create(2, {0, -2000}));
    }
}

void SC_Main::eventAttackRobot() {
    if (requireMade(eddie_, "the fighter's plane", "AttackRobot"))
        eddie_->runAction(engine::MoveBy::create(2, {0, -1000}));
    // Only the bodies go here; the ships' pictures stay until eventAttackSatellite().
    for (EnemyShip* ship : enemyShipList_) ship->setTag(ObjectKind::kRemove);
    enemyShipList_.clear();
    enemyRobot_ = EnemyRobot::create();
    enemyRobot_->setAnchorPoint({0.5f, 0.5f});
    enemyRobot_->setPosition(320, -220);
    // Waits a second, then rises from -220 to 480. As the robot is in the background layer,
    // moveObjects() leaves it alone.
    enemyRobot_->runAction(engine::Sequence::create(engine::DelayTime::create(1),
                                                    engine::MoveBy::create(1.5f, {0, 700})));
    enemyRobot_->setScale(0.7f);
    enemyRobot_->setFlagAttack(true);
    getLayer(kLayerBgEnemy)->addChild(enemyRobot_);
}

void SC_Main::eventMaxRobot() {
    const bool xmas = GameManager::getInstance().isXmasManta();
    maxShip_ = engine::Sprite::create(xmas ? "enemy_ship_max_x.png" : "enemy_ship_max.png");
    maxShip_->setAnchorPoint({0.5f, 0.5f});
    maxShip_->setPosition(-500, 300);
    maxShip_->runAction(engine::MoveTo::create(0.5f, {300, 350}));
    maxShip_->setScale(0.8f);
    // This layer lies in front of the object layer, so the ship passes over the enemies there.
    getLayer(kLayerMotherShip)->addChild(maxShip_);
}

void SC_Main::eventAttackRobot2() {
    fadeSky(kLayerDaySky);
    // With the evening sky gone as well, the rearmost sky shows, where gameClear() later hangs its
    // picture for this manta. The skies fade even when the ship or the robot is missing.
    if (GameManager::getInstance().isXmasManta()) fadeSky(kLayerEveningSky);
    if (!requireMade(maxShip_, "the mother ship", "AttackRobot2") ||
        !requireMade(enemyRobot_, "the robot", "AttackRobot2"))
        return;
    // Holds the robot until the callback has run, even if it leaves its layer during the 0.3 s the
    // ship takes to shrink.
    engine::RefPtr<EnemyRobot> robot(enemyRobot_);
    maxShip_->runAction(engine::Sequence::create(engine::ScaleTo::create(0.3f, 0),
                                                 engine::CallFunc::create([robot] {
                                                     robot->setMode(ROBOT_MODE_MAX);
                                                     robot->setFlagAttack(true);
                                                     robot->transMax();
                                                 })));
}

void SC_Main::eventShakeRobot() {
    if (!requireMade(enemyRobot_, "the robot", "ShakeRobot")) return;
    auto step = [](float dx) { return engine::MoveBy::create(0.05f, {dx, 0}); };
    // The steps add up to zero (-20 + 40 - 20, twice), so the robot shakes for ever without
    // drifting. One round takes 0.9 s, pauses included.
    enemyRobot_->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::DelayTime::create(0.3f), step(-20), step(40), step(-20),
                                 step(-20), step(40), step(-20), engine::DelayTime::create(0.3f))));
}

void SC_Main::eventSalmonAppear() {
    if (requireMade(enemyRobot_, "the robot", "SalmonAppear")) {
        // Ends the robot's own frame updates before it tips over and sinks out of view.
        enemyRobot_->unscheduleUpdate();
        enemyRobot_->runAction(engine::Spawn::create(engine::MoveBy::create(0.5f, {-200, -800}),
                                                     engine::RotateBy::create(0.5f, -90)));
    }
    enemySalmon_ = EnemySalmon::create();
    enemySalmon_->setAnchorPoint({0.5f, 0.5f});
    enemySalmon_->setPosition(320, -220);
    enemySalmon_->runAction(engine::MoveBy::create(1.5f, {0, 700}));
    enemySalmon_->setScale(0.7f);
    // Rises without attacking; startAttack() or eventAttackSalmon() sets it going.
    enemySalmon_->setFlagAttack(false);
    getLayer(kLayerBgEnemy)->addChild(enemySalmon_);
    SoundUtil::getInstance().playSE("se_maoudamashii_explosion06.mp3");
}

void SC_Main::eventAttackSalmon() {
    // Comes before the check, so the sky changes even without a salmon.
    fadeSky(kLayerEveningSky);
    if (!requireMade(enemySalmon_, "the salmon", "AttackSalmon")) return;
    enemySalmon_->setFlagAttack(true);
}

void SC_Main::eventAttackSatellite() {
    for (engine::Sprite* picture : enemyShipDummyList_)
        picture->runAction(engine::MoveBy::create(0.5f, {2000, 0}));
    EnemySatellite* satellite = EnemySatellite::create();
    satellite->setTag(ObjectKind::kBody);
    // Placed at altitude 4000, so at height 1500 it is at y 2500. As a body it then follows the
    // altitude, and the player has to climb to reach it.
    satellite->setPosition(320, 4000.0f - lineHeight_);
    objectLayer_->addChild(satellite);
    if (requireMade(enemySalmon_, "the salmon", "AttackSatellite"))
        enemySalmon_->setStopAttack(true);
}

// ---- end of run ------------------------------------------------------------------------

void SC_Main::gameOver() {
    // Stops the frame loop, so this runs once per run. The screenshot is asked for before the
    // player turns over and falls.
    updateFlag_ = false;
    player_->runAction(engine::Sequence::create(engine::CallFunc::create([this] { saveSC(); }),
                                                engine::RotateTo::create(0.3f, 180),
                                                engine::MoveTo::create(0.3f, {0, -500})));
}

void SC_Main::gameClear() {
    // Called from the narration in the middle of update(), so the current frame still runs to its
    // end. Each way below finishes in saveSCwithClear(), after two seconds, one second or at once.
    updateFlag_ = false;
    GameManager& gm = GameManager::getInstance();
    if (gm.isXmasManta()) {
        engine::Sprite* merry = engine::Sprite::create("merry.png");
        merry->setAnchorPoint({0.5f, 0.5f});
        merry->setPosition(320, 680);
        merry->setOpacity(0);
        merry->setScale(0.7f);
        // The rearmost layer; for this manta eventAttackRobot2() has faded the two skies in front
        // of it.
        getLayer(kLayerBackSky)->addChild(merry);
        merry->runAction(
            engine::Sequence::create(engine::FadeIn::create(1), engine::DelayTime::create(1),
                                     engine::CallFunc::create([this] { saveSCwithClear(); })));
    } else if (gm.isNewYearManta()) {
        player_->showMsgClear();
        player_->runAction(engine::Sequence::create(
            engine::DelayTime::create(1), engine::CallFunc::create([this] { saveSCwithClear(); })));
    } else {
        saveSCwithClear();
    }
}

void SC_Main::saveSC() {
    // The game is over: the rest of the stage's pictures will not be shown.
    picturesAhead_.release();
    picturesAhead_.fetch(resultPictures());
    engine::captureScreen(
        [](bool succeeded, const std::string& fullPath) {
            // A failed capture stores an empty path, so no picture from an earlier run is left in
            // its place. The callback holds nothing of the stage and can come after it has gone.
            status()->setScPath(succeeded ? fullPath : std::string());
            openResultScene();
        },
        BELLORY_SCREENSHOT_FAULT_FILE);
}

void SC_Main::saveSCwithClear() {
    // The stage stays alive until the player's fly-off has run.
    engine::RefPtr<SC_Main> self(this);
    engine::captureScreen(
        [self](bool succeeded, const std::string& fullPath) {
            status()->setScPath(succeeded ? fullPath : std::string());
            // Starts only once the capture has reported back, so the picture shows the player
            // still in place.
            self->player_->runAction(
                engine::Sequence::create(engine::MoveTo::create(0.5f, {1000, -200}),
                                         engine::CallFunc::create([] { openEndingStory(); })));
        },
        BELLORY_SCREENSHOT_CLEAR_FILE);
}

void SC_Main::openResultScene() {
    engine::Director::getInstance()->replaceScene(SC_Result::createScene(SC_Result::kGameOver));
}

void SC_Main::openEndingStory() {
    engine::Director::getInstance()->replaceScene(SC_Story::createScene(SC_Story::kModeEnding));
}
