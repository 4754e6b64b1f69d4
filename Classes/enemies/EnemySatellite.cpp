/*
 * Counts time while attacking is switched on, then fires a single staged strike: five beams hung
 * on the satellite as children, and one large flash registered as a separate hazard. Both run on
 * independent sequences whose durations are matched by hand, so a change to one needs the same
 * change in the other. The beams finish by raising the event that kills the salmon.
 */
#include "enemies/EnemySatellite.h"

#include "app/CustomEvent.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/SoundUtil.h"

#include <engine/action/Actions.h>
#include <engine/event/EventDispatcher.h>
#include <engine/scene/DrawNode.h>

#include <new>

namespace {

constexpr const char* kImage = "en_eddie.png";
constexpr const char* kSeBeam = "se_maoudamashii_onepoint12.mp3";
constexpr const char* kSeFlash = "se_maoudamashii_battle02.mp3";
// The -200 offset in createLaser() centres exactly five beams spaced 100 apart, so another count
// needs another offset.
constexpr int kBeams = 5;

}  // namespace

bool EnemySatellite::init() {
    if (!EnemySprite::init() || !initWithImage(kImage)) return false;
    setAnchorPoint({0.5f, 0.5f});
    updateLaser_ = 0;
    updateLaserMax_ = 3.0f;
    scheduleUpdate();
    return true;
}

void EnemySatellite::update(float dtSec) {
    if (!getFlagAttack()) return;
    updateLaser_ += dtSec;
    if (!(updateLaser_ > updateLaserMax_)) return;
    updateLaser_ = 0;
    // The first shot comes after 3 s; this long interval then holds back a second one for 100 s of
    // attacking time.
    updateLaserMax_ = 100.0f;
    createLaser(getPosition());
}

void EnemySatellite::createLaser(const engine::Vec2&) {
    const float w = getContentSize().width;
    for (int i = 0; i < kBeams; ++i) {
        engine::DrawNode* beam = engine::DrawNode::create();
        beam->drawSegment({0, 0}, {1, 1}, 30, {1, 1, 1, 0.9f});
        beam->setContentSize({10, 10});
        beam->setAnchorPoint({0.5f, 1.0f});  // hangs from its top middle
        beam->setPosition(w / 2 + 100.0f * static_cast<float>(i) - 200, 0);
        beam->setScale(1);
        beam->setTag(ObjectKind::kBody);
        const float fi = static_cast<float>(i);
        // Beam i starts 0.3 * i later but waits 0.3 * i less, so all five begin to merge at 3.8 s
        // and vanish at 5.1 s. Each then raises the event, five times in total. The dispatch must
        // precede RemoveSelf because it still uses the beam.
        beam->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.5f + 0.3f * fi),
            engine::CallFunc::create([] { SoundUtil::getInstance().playSE(kSeBeam); }),
            engine::ScaleTo::create(0.3f, 1, 1000), engine::DelayTime::create(3.0f - 0.3f * fi),
            engine::Spawn::create(engine::MoveTo::create(0.5f, engine::Vec2(w / 2, 0)),
                                  engine::ScaleTo::create(0.5f, 3, 1000)),
            engine::DelayTime::create(0.5f), engine::ScaleTo::create(0.3f, 0),
            // Heard only by salmon that still exist: a removed one has stopped listening.
            engine::CallFunc::create([beam] {
                beam->getEventDispatcher()->dispatchCustomEvent(CustomEvent::SALMON_DEAD);
            }),
            engine::RemoveSelf::create()));
        addChild(beam);
    }

    GameStatus* status = GameManager::getInstance().getGameStatus();
    // Without a status the height counts as 0 and the flash sits at y 100.
    const float height = status ? status->getHeight() : 0.0f;
    EnemySprite* flash = EnemySprite::create();
    flash->setPosition(320, 100 - height);
    engine::DrawNode* dot = engine::DrawNode::create();
    dot->drawDot({0, 0}, 1700, {1, 1, 1, 0.9f});
    dot->setAnchorPoint({0.5f, 0.5f});
    flash->addChild(dot);
    flash->setHitR(0);
    flash->setDamage(0);
    flash->setTag(ObjectKind::kBody);
    flash->setScale(0);
    // Full size is reached at 4.3 s, when the beams have merged. Only then do the band tag and hit
    // values apply, and they last through the shrinking until 5.1 s.
    flash->runAction(engine::Sequence::create(
        engine::DelayTime::create(4.0f), engine::Spawn::create(engine::ScaleTo::create(0.3f, 1)),
        engine::CallFunc::create([flash] {
            flash->setTag(ObjectKind::kBand);
            flash->setHitR(1500);
            flash->setDamage(3);
            SoundUtil::getInstance().playSE(kSeFlash);
        }),
        engine::DelayTime::create(0.5f), engine::ScaleTo::create(0.3f, 0),
        engine::CallFunc::create([flash] { flash->setTag(ObjectKind::kRemove); })));
    registerHazard(flash);
}
