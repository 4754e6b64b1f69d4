/*
 * Runs one enemy node that behaves in two ways, chosen each frame by flagMax_: a turret that fires
 * a wide beam at intervals, or a boss that fires small darts in successive phases. Both ways share
 * updateLaser_ as the time since the last shot. The turret is itself the hit area of its beam,
 * switched on and off through its tag by the beam's actions, while darts are separate hazards
 * handed to registerHazard with their own radius and damage.
 */
#include "enemies/EnemyLaser.h"

#include "app/SoundUtil.h"

#include <engine/action/Actions.h>
#include <engine/scene/DrawNode.h>

#include <new>

namespace {

const char* const kTurretImage = "enemy_rasar.png";
const char* const kMaxImage = "enemy_max.png";
const char* const kLaserSound = "se_maoudamashii_magical26.mp3";
const engine::Color4F kLaserRed(1.0f, 0.0f, 0.0f, 0.6f);

// The red bar every dart is drawn with: 100 long, 20 thick, pointing left.
engine::DrawNode* dartShape() {
    engine::DrawNode* shape = engine::DrawNode::create();
    shape->drawSegment({0, 0}, {-100, 0}, 10, kLaserRed);
    shape->setAnchorPoint({0.5f, 0.5f});
    shape->setPosition(0, 0);
    return shape;
}

}  // namespace

bool EnemyLaser::init() {
    if (!EnemySprite::init()) return false;
    if (!initWithImage(kTurretImage)) return false;
    // These count while createLaser has the turret tagged as a band, so they are the strength of
    // the beam; the values set on the beam node are not.
    setHitR(50);
    setDamage(5);
    updateLaser_ = 0;
    updateLaserMax_ = 5.0f;
    flagMax_ = false;
    updatePosition_ = 0;
    updatePositionMax_ = 0;
    mini_ = false;
    flag3way_ = false;
    miniCnt_ = 0;
    scheduleUpdate();
    return true;
}

// Timers and phase fields carry over. A turret that had counted 4 s fires its first dart on its
// next attacking frame, since 4 is already above the 0.1 s gap.
void EnemyLaser::setMax() {
    flagMax_ = true;
    setTexture(std::string(kMaxImage));
}

// ---- per-frame update ------------------------------------------------------------------

void EnemyLaser::update(float dtSec) {
    // With attacks off no timer advances, so the wait goes on later from where it stood. Beams and
    // darts already launched run on, as they are driven by actions.
    if (!getFlagAttack()) return;
    if (flagMax_)
        updateMax(dtSec);
    else
        updateTurret(dtSec);
}

void EnemyLaser::updateTurret(float dtSec) {
    updateLaser_ += dtSec;
    if (updateLaser_ > updateLaserMax_) {
        updateLaser_ = 0;
        createLaser(getPosition() + engine::Vec2(-100, 0));
    }
}

void EnemyLaser::updateMax(float dtSec) {
    updatePosition_ += dtSec;
    updateLaser_ += dtSec;
    if (updatePosition_ > 0.5f) {
        updatePosition_ = 0;
        // The move covers whatever height is missing: at y 440 it climbs 20 in half a second. The
        // -4 is the leftward creep, added with each correction.
        runAction(engine::MoveBy::create(0.5f, {-4, kMaxHeight - getPositionY()}));
    }
    const float x = getPositionX();
    const float y = getPositionY();
    if (mini_) {
        if (updateLaser_ > 0.5f) {
            updateLaser_ = 0;
            ++miniCnt_;
            createMiniLaser({x - 70, y + 100}, 20);
            createMiniLaser({x - 70, y - 100}, 20);
        }
        // The count is tested after the shot that raised it, so the sixth pair is still fired
        // before the phase changes. The counter must return to 0 here because the single-dart
        // phase uses it too.
        if (miniCnt_ > 5) {
            miniCnt_ = 0;
            mini_ = false;
            flag3way_ = true;
        }
    } else if (!flag3way_) {
        if (updateLaser_ > 0.1f) {
            updateLaser_ = 0;
            ++miniCnt_;
            createMiniLaser({x - 100, y}, 15);
        }
        // The same test after counting lets the 31st dart out, then hands over to the pairs. Both
        // phase flags start false, which makes this branch the first phase.
        if (miniCnt_ > 30) {
            miniCnt_ = 0;
            mini_ = true;
        }
    } else if (updateLaser_ > 0.2f) {
        // Nothing in this branch counts or clears flag3way_, so the salvos repeat for as long as
        // attacks are on.
        updateLaser_ = 0;
        createMiniLaser({x - 100, y}, 15);
        createMiniRotateLaser({x - 70, y + 100}, 5, 45);
        createMiniRotateLaser({x - 70, y - 100}, 5, -45);
    }
}

// ---- hazards ---------------------------------------------------------------------------

void EnemyLaser::setBandTag(int tag) {
    // The stage removes a tag-100 node at the end of its frame; a beam call-back
    // in between must not take that back.
    if (getTag() == ObjectKind::kRemove) return;
    setTag(tag);
}

void EnemyLaser::createLaser(const engine::Vec2& /*position*/) {
    engine::DrawNode* shape = engine::DrawNode::create();
    shape->drawSegment({0, 0}, {-1000, 0}, 50, kLaserRed);
    shape->setAnchorPoint({1.0f, 0.5f});
    shape->setPosition(0, 0);

    EnemySprite* beam = EnemySprite::create();
    beam->addChild(shape);
    beam->setPosition(kMuzzleX, kMuzzleY);
    beam->setHitR(50);
    beam->setDamage(1);
    beam->setTag(ObjectKind::kBody);
    beam->setScale(0.1f);
    // The call-backs reach the turret through the beam's parent rather than a
    // captured pointer: a beam outliving its turret then changes nothing.
    auto bandTag = [](int tag) {
        return engine::CallFuncN::create([tag](engine::Node* holder) {
            if (auto* turret = dynamic_cast<EnemyLaser*>(holder->getParent()))
                turret->setBandTag(tag);
        });
    };
    // The beam waits 0.5 s behind the flash and grows for 0.3 s before the turret becomes a band.
    // The tag goes back to body before the closing 0.3 s, so the fading beam does no harm, and the
    // node is gone 2.1 s after the shot.
    beam->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.5f), engine::ScaleTo::create(0.3f, 1.0f),
        bandTag(ObjectKind::kBand), engine::DelayTime::create(1.0f), bandTag(ObjectKind::kBody),
        engine::ScaleTo::create(0.3f, -1.0f, 0.0f), engine::RemoveSelf::create()));
    addChild(beam);

    engine::DrawNode* flash = engine::DrawNode::create();
    flash->drawDot({0, 0}, 50, kLaserRed);
    flash->setPosition(kMuzzleX, kMuzzleY);
    flash->setAnchorPoint({0.0f, 0.5f});
    flash->setTag(ObjectKind::kBody);
    flash->runAction(engine::Sequence::create(
        engine::ScaleTo::create(0.3f, 3.0f), engine::DelayTime::create(0.2f),
        engine::CallFunc::create([] {}), engine::RemoveSelf::create()));
    addChild(flash);

    SoundUtil::getInstance().playSE(kLaserSound);
}

void EnemyLaser::createMiniLaser(const engine::Vec2& position, int damage) {
    EnemySprite* dart = EnemySprite::create();
    dart->addChild(dartShape());
    dart->setPosition(position);
    dart->setTag(ObjectKind::kProjectile);
    dart->setHitR(50);
    dart->setDamage(damage);
    // No remove step: the stage takes the dart after a hit or past the left edge.
    dart->runAction(
        engine::Sequence::create(engine::MoveBy::create(1.5f, {-1000, 0}),
                                 engine::CallFunc::create([dart] { dart->setFlagDelete(true); })));
    registerHazard(dart);
    SoundUtil::getInstance().playSE(kLaserSound);
}

void EnemyLaser::createMiniRotateLaser(const engine::Vec2& position, int damage, int angle) {
    EnemySprite* dart = EnemySprite::create();
    dart->addChild(dartShape());
    dart->setPosition(position);
    dart->setTag(ObjectKind::kProjectile);
    dart->setHitR(30);
    dart->setDamage(damage);
    // The tilt takes no time, so the dart is turned from the start while the move sets the 1.5 s
    // length of the pair. An angle of 45 climbs 2700 and -45 drops as far. No sound is played
    // here, as the straight dart of the same salvo plays it.
    dart->runAction(engine::Sequence::create(
        engine::Spawn::create(
            engine::MoveBy::create(1.5f, {-1000, 60.0f * static_cast<float>(angle)}),
            engine::RotateTo::create(0, static_cast<float>(angle))),
        engine::CallFunc::create([dart] { dart->setFlagDelete(true); })));
    registerHazard(dart);
}
