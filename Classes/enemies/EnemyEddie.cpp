#include "enemies/EnemyEddie.h"

#include "app/SoundUtil.h"

#include <engine/action/Actions.h>
#include <engine/base/Random.h>
#include <engine/scene/ParticleSystem.h>

#include <cstdlib>
#include <new>

namespace {
constexpr const char* kFighterImage = "enemy_fighter.png";
constexpr const char* kMissileImage = "en_missile.png";
constexpr const char* kTrailFile = "particle_misile5.plist";
constexpr const char* kMissileSound = "se_maoudamashii_battle03.mp3";
constexpr const char* kGunSound = "se_maoudamashii_battle_gun04.mp3";

constexpr int kFighterHitR = 50;
constexpr int kMissileHitR = 50;
constexpr int kMissileDamage = 20;
constexpr int kBulletHitR = 30;
constexpr int kBulletDamage = 8;
constexpr int kBulletsPerBurst = 10;
constexpr float kBulletGapSec = 0.1f;
constexpr float kBulletFlightSec = 0.5f;
constexpr float kLeftwards = -800.0f;
constexpr float kLungeX = 200.0f;
constexpr float kLungeSec = 0.3f;
constexpr float kHomingSec = 0.5f;

struct Shot {
    float rise;
    float flightTimeSec;
};
constexpr Shot kFanNarrow[] = {{120, 4}, {50, 3}, {-50, 3}, {-120, 4}};
constexpr Shot kFanWide[] = {{200, 4.5f}, {50, 3}, {-50, 3}, {-200, 4.5f}};
}  // namespace

bool EnemyEddie::init() {
    if (!EnemySprite::init()) return false;
    // One picture in every season.
    if (!initWithImage(kFighterImage)) return false;
    // The body is never given a damaging tag, so these are never read in a hit test.
    setHitR(kFighterHitR);
    setDamage(0);
    missileH_ = 1.0f;
    updateMissile_ = 0.0f;
    updateMissileMax_ = 0.5f;
    updatePosition_ = 0.0f;
    updatePositionMax_ = 1.0f;
    attackMode_ = 1;
    scheduleUpdate();
    return true;
}

void EnemyEddie::update(float dtSec) {
    // Both timers run while attacks are off: a held fighter fires on the first
    // frame its attacks come back, if its interval has run over meanwhile.
    updateMissile_ += dtSec;
    updatePosition_ += dtSec;

    if (getFlagAttack() && updateMissile_ > updateMissileMax_) {
        updateMissile_ = 0.0f;
        fire();
    }

    // The stage drifts tag-5 bodies with the scroll; pull back towards home.
    if (updatePosition_ > updatePositionMax_) {
        updatePosition_ = 0.0f;
        runAction(engine::MoveBy::create(kHomingSec, {0.0f, kHomeY - getPositionY()}));
    }
}

void EnemyEddie::fire() {
    switch (attackMode_) {
        case 0:
            // Silent: the timer restarts, the last interval stays.
            break;
        case 1:
            missileH_ = -missileH_;
            createMissile(getPosition(), missileH_ * 50.0f, 3.0f);
            updateMissileMax_ = 0.5f;
            SoundUtil::getInstance().playSE(kMissileSound);
            break;
        case 2: {
            const int r = engine::Random::next() % 3;
            if (r == 0) {
                createGun(-25);
                createGun(25);
                SoundUtil::getInstance().playSE(kGunSound);
            } else {
                for (const Shot& shot : r == 1 ? kFanNarrow : kFanWide)
                    createMissile(getPosition(), shot.rise, shot.flightTimeSec);
                SoundUtil::getInstance().playSE(kMissileSound);
            }
            updateMissileMax_ = 1.0f;
            break;
        }
        case 3:
            createGun(-50);
            createGun(50);
            updateMissileMax_ = 2.0f;
            break;
        default:
            break;
    }
}

void EnemyEddie::createMissile(const engine::Vec2& position, float rise, float flightTimeSec) {
    EnemySprite* missile = EnemySprite::create();
    if (!missile) return;
    missile->setTexture(kMissileImage);
    missile->setPosition(position);
    missile->setScaleX(0.25f);
    missile->setScaleY(0.2f);
    missile->setTag(ObjectKind::kProjectile);
    missile->setHitR(kMissileHitR);
    missile->setDamage(kMissileDamage);

    if (auto* trail = engine::ParticleSystem::create(kTrailFile)) {
        trail->resetSystem();
        trail->setPosition(kTrailPosition);
        // The smoke follows the missile instead of staying where it was puffed.
        trail->setPositionType(engine::ParticleSystem::PositionType::RELATIVE);
        missile->addChild(trail);
    }

    const int slope = 50 - engine::Random::next() % 100;
    missile->runAction(engine::Sequence::create(
        engine::MoveBy::create(kLungeSec, {kLungeX, rise}), engine::DelayTime::create(0.0f),
        engine::MoveBy::create(flightTimeSec, {kLeftwards, static_cast<float>(slope)}),
        engine::CallFunc::create([] {}), engine::RemoveSelf::create()));
    EnemySprite::registerHazard(missile);
}

void EnemyEddie::createGun(int offsetY) {
    for (int i = 0; i < kBulletsPerBurst; ++i) {
        // The fighter owns these programs; they die with it, so `this` is safe.
        runAction(engine::Sequence::create(
            engine::DelayTime::create(static_cast<float>(i) * kBulletGapSec),
            engine::CallFunc::create([this, offsetY] { createGunBullet(offsetY); })));
    }
}

void EnemyEddie::createGunBullet(int offsetY) {
    EnemySprite* bullet = EnemySprite::create();
    if (!bullet) return;
    bullet->setTexture(kMissileImage);
    // Where the fighter is now, not where it was when the burst was ordered.
    bullet->setPosition(getPositionX(), getPositionY() + static_cast<float>(offsetY));
    bullet->setScale(0.1f);
    bullet->setTag(ObjectKind::kProjectile);
    bullet->setHitR(kBulletHitR);
    bullet->setDamage(kBulletDamage);
    bullet->runAction(
        engine::Sequence::create(engine::MoveBy::create(kBulletFlightSec, {kLeftwards, 0.0f}),
                                 engine::CallFunc::create([] {}), engine::RemoveSelf::create()));
    EnemySprite::registerHazard(bullet);
}
