#include "enemies/EnemyShip.h"

#include "app/SoundUtil.h"

#include <engine/action/Actions.h>
#include <engine/base/Random.h>
#include <engine/scene/DrawNode.h>

#include <cstdlib>
#include <new>

namespace {
constexpr const char* kTargetImage = "target.png";
constexpr const char* kExplosionSound = "se_maoudamashii_battle03.mp3";
constexpr int kTargetHitR = 100;
constexpr int kTargetDamage = 15;
constexpr float kTargetStartScale = 7.0f;
constexpr float kClosingSec = 0.3f;  // scale-in and fade-in of the mark
constexpr float kArmedSec = 0.4f;    // dangerous time after the explosion
constexpr float kFlashRadius = 150.0f;
}  // namespace

bool EnemyShip::init() {
    // No picture: the ship's body is a decorative sprite of the stage.
    if (!EnemySprite::init()) return false;
    missileH_ = 100.0f;
    updateMissile_ = 0.0f;
    updateMissileMax_ = 0.3f;
    setHitR(0);
    setDamage(0);
    scheduleUpdate();
    return true;
}

void EnemyShip::update(float dtSec) {
    // The timer stands still while attacks are off, so a pause keeps its progress.
    if (!getFlagAttack()) return;
    updateMissile_ += dtSec;
    if (updateMissile_ > updateMissileMax_) {
        updateMissile_ = 0.0f;
        attackRandomTarget();
    }
}

void EnemyShip::attackRandomTarget() {
    for (int i = 0; i < kTargetsPerShelling; ++i) {
        EnemySprite* target = EnemySprite::create();
        if (!target) continue;
        // One picture in every season: the mark has no Christmas variant.
        target->setTexture(kTargetImage);
        target->setAnchorPoint({0.5f, 0.5f});
        // Separate statements: x is drawn before y.
        const int x = 200 + engine::Random::next() % 1280;
        const int y = 200 + engine::Random::next() % 560;
        target->setPosition(static_cast<float>(x), static_cast<float>(y));
        target->setHitR(kTargetHitR);
        target->setDamage(kTargetDamage);
        target->setTag(ObjectKind::kHarmless);

        target->setScale(kTargetStartScale);
        target->setOpacity(0);
        const float delaySec = static_cast<float>(engine::Random::next() % 10) / 10.0f + 0.2f;
        // The target owns its program; capturing the raw pointer is safe because
        // the action dies with the node.
        target->runAction(engine::Sequence::create(
            engine::Spawn::create(engine::ScaleTo::create(kClosingSec, 1.0f),
                                  engine::FadeIn::create(kClosingSec)),
            engine::DelayTime::create(delaySec),
            engine::CallFunc::create([target] { explode(target); }),
            engine::DelayTime::create(kArmedSec),
            engine::CallFunc::create([target] { target->setTag(ObjectKind::kRemove); })));
        EnemySprite::registerHazard(target);
    }
}

void EnemyShip::explode(EnemySprite* target) {
    SoundUtil::getInstance().playSE(kExplosionSound);
    target->setTag(ObjectKind::kProjectile);

    auto* flash = engine::DrawNode::create();
    flash->drawDot({0, 0}, kFlashRadius, engine::Color4F(1.0f, 0.8f, 0.0f, 1.0f));
    flash->setAnchorPoint({0.5f, 0.5f});
    const engine::Size size = target->getContentSize();
    flash->setPosition(size.width / 2, size.height / 2);
    flash->setScale(0);
    flash->runAction(
        engine::Sequence::create(engine::Spawn::create(engine::FadeIn::create(kClosingSec),
                                                       engine::ScaleTo::create(kClosingSec, 1.0f)),
                                 engine::RemoveSelf::create()));
    target->addChild(flash);
}
