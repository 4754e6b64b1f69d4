/*
 * Drives a boss that picks one of three attacks at random whenever its timer runs out, with a
 * weaker and a stronger version of each according to mode_. The attacks are built as separate
 * nodes that carry their own action sequences and are handed to registerHazard, and their tags
 * change along the way to turn damage on and to ask for removal. The robot itself has no hit
 * radius or damage. Energy balls are the one hazard that calls back into the robot, so they are
 * kept in unsnapped_ until that call is done.
 */
#include "enemies/EnemyRobot.h"

#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/SoundUtil.h"

#include <engine/action/Actions.h>
#include <engine/base/Random.h>
#include <engine/scene/DrawNode.h>

#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace {
constexpr const char* kImage = "enemy_robot.png";
constexpr const char* kImageMax = "enemy_robot_max.png";
constexpr const char* kImageSide = "enemy_robot_side.png";
constexpr const char* kImageMaxSide = "enemy_robot_max_side.png";
constexpr const char* kImageMissile = "en_missile.png";
constexpr const char* kImageStar = "en_star.png";

constexpr const char* kSoundRoar = "se_maoudamashii_battle02.mp3";
constexpr const char* kSoundCharge = "se_maoudamashii_magical26.mp3";
constexpr const char* kSoundShot = "se_maoudamashii_battle03.mp3";
constexpr const char* kSoundDash = "se_maoudamashii_element_water08.mp3";
constexpr const char* kSoundRam = "se_maoudamashii_explosion05.mp3";

// Every normal-form ball and the max-form row fly to this spot of the object layer.
const engine::Vec2 kBallTarget{100, 460};
// Side views enter from beyond the right edge at the player's flight height.
const engine::Vec2 kSideStart{1000, 460};
constexpr float kAwayDistance = 2000.0f;

void playSE(const char* file) { SoundUtil::getInstance().playSE(file); }

engine::DrawNode* makeDot(float radius, const engine::Color4F& color) {
    auto* dot = engine::DrawNode::create();
    dot->drawDot({0, 0}, radius, color);
    dot->setAnchorPoint({0.5f, 0.5f});
    dot->setPosition(0, 0);
    return dot;
}
}  // namespace

bool EnemyRobot::init() {
    if (!EnemySprite::init() || !initWithImage(kImage)) return false;
    setHitR(0);
    setDamage(0);
    mode_ = ROBOT_MODE_NORMAL;
    updateAttack_ = 0.0f;
    updateAttackMax_ = 3.0f;
    // No draw gives -1, so the first attack is never redrawn.
    oldR_ = -1;
    scheduleUpdate();
    return true;
}

// ---------------------------------------------------------------------------
// Attack timer

void EnemyRobot::update(float dtSec) {
    // Frozen while attacks are off, so a pause keeps its progress.
    if (!getFlagAttack()) return;
    // The timer also counts in modes other than the two tested below, where nothing fires. On a
    // return to one of those two, an attack can therefore start at once.
    updateAttack_ += dtSec;
    if (mode_ != ROBOT_MODE_NORMAL && mode_ != ROBOT_MODE_MAX) return;
    if (!(updateAttack_ > updateAttackMax_)) return;

    updateAttack_ = 0.0f;
    // A repeat needs the same value twice running, so with even draws it comes about once in nine
    // attacks. The extra draw also moves the shared random sequence on by one.
    int r = engine::Random::next() % 3;
    // One redraw only: the second draw stands even if it repeats.
    if (r == oldR_) r = engine::Random::next() % 3;

    const bool normal = mode_ == ROBOT_MODE_NORMAL;
    // Each case sets the wait before the next attack. For the two that send the robot off screen
    // it must exceed the absence: attackBody keeps it away 3 s of 4, attackMegaRasar 4 s of 5.
    // With a shorter wait, the next attack could start from a robot still far above the screen.
    switch (r) {
        case 0:
            if (normal)
                attackRasar(kBallTarget);
            else
                attackRasarRenzoku();
            updateAttackMax_ = 3.0f;
            break;
        case 1:
            attackMissileRain(normal ? 5 : 10);
            updateAttackMax_ = 2.0f;
            break;
        default:
            if (normal) {
                attackBody();
                updateAttackMax_ = 4.0f;
            } else {
                attackMegaRasar();
                updateAttackMax_ = 5.0f;
            }
            break;
    }
    oldR_ = r;
}

// Changes the picture and plays the roar only. The choice of attacks follows mode_, which is not
// touched here.
void EnemyRobot::transMax() {
    setTexture(seasonalImage(kImageMax));
    playSE(kSoundRoar);
}

// ---------------------------------------------------------------------------
// Energy balls

void EnemyRobot::addChargeGlow(const engine::Color4F& color) {
    // The glow is a child of the robot, so its position is in the robot's own coordinates. It
    // shrinks from five times its size to normal in 0.5 s, the same time a ball waits before its
    // snap.
    auto* glow = makeDot(100, color);
    glow->setPosition(320, 480);
    glow->setScale(5);
    glow->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::FadeIn::create(0.5f), engine::ScaleTo::create(0.5f, 1.0f)),
        engine::RemoveSelf::create()));
    addChild(glow);
}

EnemySprite* EnemyRobot::makeBall(const engine::Color4F& outer, const engine::Color4F& inner,
                                  int damage) {
    EnemySprite* ball = EnemySprite::create();
    if (!ball) return nullptr;
    ball->setPosition(getPosition());
    ball->addChild(makeDot(200, outer));
    ball->addChild(makeDot(180, inner));
    ball->setHitR(200);
    ball->setDamage(damage);
    ball->setTag(ObjectKind::kBody);
    // Scale 0 keeps the ball unseen until it starts to fly, so the position given above does not
    // show; snapBall sets the real starting point.
    ball->setScale(0);
    // From here until snapBall the ball holds an action that uses this robot. The list lets the
    // destructor find such balls, so a ball made with a snap step must be entered here.
    unsnapped_.emplace_back(ball);
    return ball;
}

void EnemyRobot::snapBall(EnemySprite* ball) {
    const GameStatus* status = GameManager::getInstance().getGameStatus();
    const float height = status ? status->getHeight() : 0.0f;
    // The start is taken at the moment of firing, so it follows a robot that moved while charging.
    // A status height of 100 puts the ball 30 below the robot; with no status it starts at the
    // robot's own position.
    ball->setPosition(getPositionX(), getPositionY() - 0.3f * height);
    // The ball's later steps use the ball alone, so it no longer depends on the robot and can
    // leave the list.
    std::erase_if(unsnapped_,
                  [ball](const engine::RefPtr<EnemySprite>& b) { return b.get() == ball; });
}

// Only balls still in the list are cancelled; one that has been snapped finishes its flight
// without the robot.
EnemyRobot::~EnemyRobot() {
    // A ball still waiting for its snap would call back into this robot:
    // stop it and let the stage drop it.
    for (const auto& ball : unsnapped_) {
        ball->stopAllActions();
        ball->setTag(ObjectKind::kRemove);
    }
}

void EnemyRobot::attackRasar(const engine::Vec2& target) {
    addChargeGlow({0.8f, 0.8f, 1.0f, 0.5f});
    playSE(kSoundCharge);

    EnemySprite* ball = makeBall({0.5f, 0.5f, 1.0f, 0.7f}, {0.9f, 0.9f, 1.0f, 0.9f}, 10);
    if (!ball) return;
    // The ball leaves at 0.5 s, lands at 0.8 s and becomes a band there, not during the flight. It
    // stays a band while it shrinks and is marked for removal at 1.6 s, well inside the 3 s wait.
    ball->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.5f), engine::CallFunc::create([this, ball] { snapBall(ball); }),
        engine::Spawn::create(engine::ScaleTo::create(0.3f, 1.0f),
                              engine::MoveTo::create(0.3f, target)),
        engine::CallFunc::create([ball] {
            ball->setTag(ObjectKind::kBand);
            playSE(kSoundShot);
        }),
        engine::DelayTime::create(0.5f), engine::ScaleTo::create(0.3f, 0.0f),
        engine::CallFunc::create([ball] { ball->setTag(ObjectKind::kRemove); })));
    registerHazard(ball);
}

void EnemyRobot::attackRasarRenzoku() {
    addChargeGlow({1.0f, 0.8f, 0.0f, 0.5f});
    playSE(kSoundCharge);

    for (int i = 0; i < 5; ++i) {
        EnemySprite* ball = makeBall({1.0f, 0.5f, 0.0f, 0.7f}, {1.0f, 0.8f, 0.0f, 0.9f}, 5);
        if (!ball) continue;
        // The balls follow each other by 0.1 s: the first lands at 0.8 s and is dropped at 1.2 s,
        // the fifth lands at 1.2 s and is dropped at 1.6 s. Each is snapped on its own, so the row
        // starts from wherever the robot is at each moment.
        ball->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.5f + 0.1f * static_cast<float>(i)),
            engine::CallFunc::create([this, ball] { snapBall(ball); }),
            engine::Spawn::create(engine::ScaleTo::create(0.3f, 1.0f),
                                  engine::MoveTo::create(0.3f, kBallTarget)),
            engine::CallFunc::create([ball] {
                ball->setTag(ObjectKind::kBand);
                playSE(kSoundShot);
            }),
            engine::DelayTime::create(0.1f), engine::ScaleTo::create(0.3f, 0.0f),
            engine::CallFunc::create([ball] { ball->setTag(ObjectKind::kRemove); })));
        registerHazard(ball);
    }
}

// ---------------------------------------------------------------------------
// Missiles

void EnemyRobot::attackMissileRain(int pairs) {
    for (int i = 0; i < pairs; ++i) {
        // Real division: each pair leaves 0.1 s after the one before.
        const float delaySec = static_cast<float>(i) / 10.0f;
        // Separate statements: the left missile's height is drawn first.
        const int leftY = engine::Random::next() % 2000;
        // The left launch points run rightwards from x 50 and the right ones leftwards from 590,
        // 50 apart. Five pairs stop at 250 and 390; ten pairs pass each other and stop at 500 and
        // 140.
        attackMissile({50.0f * static_cast<float>(i + 1), 600}, {2000, static_cast<float>(leftY)},
                      delaySec);
        const int rightY = engine::Random::next() % 2000;
        attackMissile({590.0f - 50.0f * static_cast<float>(i), 600},
                      {2000, static_cast<float>(rightY)}, delaySec);
    }
}

// The two points are not the ends of one path. The flash rises from the first, in the robot's
// coordinates, and the falling missile starts at the second, in those of the registered hazards.
void EnemyRobot::attackMissile(const engine::Vec2& from, const engine::Vec2& to, float delaySec) {
    const bool stars = mode_ == ROBOT_MODE_MAX && GameManager::getInstance().isXmasManta();
    const char* image = stars ? kImageStar : kImageMissile;

    // The launch flash: decoration only, so a plain sprite on the robot.
    if (auto* flash = engine::Sprite::create(image)) {
        flash->setPosition(from);
        flash->setScale(0.1f);
        flash->setOpacity(0);
        flash->setRotation(90);
        // The flash stays transparent until its delay is over, then appears with the shot sound
        // and rises for 0.5 s. As the sound belongs to the flash, a missile whose flash could not
        // be made falls without it.
        flash->runAction(engine::Sequence::create(
            engine::DelayTime::create(delaySec), engine::FadeIn::create(0),
            engine::CallFunc::create([] { playSE(kSoundShot); }),
            engine::MoveBy::create(0.5f, {0, 1000}), engine::RemoveSelf::create()));
        addChild(flash);
    }

    EnemySprite* missile = EnemySprite::create();
    if (!missile) return;
    missile->setTexture(image);
    missile->setPosition(to);
    missile->setScaleX(0.25f);
    missile->setScaleY(0.2f);
    missile->setTag(ObjectKind::kProjectile);
    missile->setHitR(50);
    missile->setDamage(20);
    missile->setRotation(-45);

    // The fall is a straight diagonal: a missile starting at (2000, 1500) ends at (0, -500). It
    // begins 0.7 s after its flash appears, 0.2 s after the flash is gone. With a delay of 0.4 s
    // it starts at 1.1 s and is removed at 4.1 s.
    engine::FiniteTimeAction* fall = engine::MoveBy::create(3.0f, {-2000, -2000});
    // Stars spin five full turns on the way down.
    if (stars) fall = engine::Spawn::create(fall, engine::RotateBy::create(3.0f, 1800));
    missile->runAction(engine::Sequence::create(engine::DelayTime::create(delaySec + 0.7f), fall,
                                                engine::RemoveSelf::create()));
    registerHazard(missile);
}

// ---------------------------------------------------------------------------
// Body attacks

void EnemyRobot::runAway(float awaySec) {
    // The two moves are relative and cancel out, so the robot comes back to its old height without
    // storing it. The whole trip takes awaySec plus 1 s.
    runAction(engine::Sequence::create(engine::MoveBy::create(0.5f, {0, kAwayDistance}),
                                       engine::DelayTime::create(awaySec),
                                       engine::MoveBy::create(0.5f, {0, -kAwayDistance})));
}

void EnemyRobot::attackBody() {
    playSE(kSoundDash);
    runAway(2.0f);

    EnemySprite* side = EnemySprite::create();
    if (!side) return;
    side->setTexture(kImageSide);
    side->setAnchorPoint({0.5f, 0.5f});
    side->setPosition(kSideStart);
    side->setHitR(500);
    side->setDamage(5);
    side->setTag(ObjectKind::kBody);
    // No removal step: the stage drops it once it has passed the left edge.
    side->runAction(engine::Sequence::create(engine::MoveBy::create(1.0f, {-200, 0}),
                                             engine::DelayTime::create(1.0f),
                                             engine::CallFunc::create([side] {
                                                 side->setTag(ObjectKind::kLasting);
                                                 playSE(kSoundRam);
                                             }),
                                             engine::MoveBy::create(1.0f, {-2000, 0})));
    registerHazard(side);
}

void EnemyRobot::attackMegaRasar() {
    runAway(3.0f);

    EnemySprite* mega = EnemySprite::create();
    if (!mega) return;
    mega->setTexture(seasonalImage(kImageMaxSide));
    mega->setAnchorPoint({0.5f, 0.5f});
    mega->setPosition(kSideStart);
    mega->setTag(ObjectKind::kBody);
    // The body slides from x 1000 to 700 and gets its hit radius and damage only at 1.5 s, when it
    // becomes a band, so its entry does no harm. It moves back from 3 s and is marked for removal
    // at 4 s.
    mega->runAction(engine::Sequence::create(
        engine::MoveBy::create(1.0f, {-300, 0}), engine::DelayTime::create(0.5f),
        engine::CallFunc::create([mega] {
            mega->setHitR(200);
            mega->setDamage(5);
            mega->setTag(ObjectKind::kBand);
            playSE(kSoundCharge);
        }),
        engine::DelayTime::create(1.5f), engine::MoveBy::create(1.0f, {300, 0}),
        engine::CallFunc::create([mega] { mega->setTag(ObjectKind::kRemove); })));

    // The beam is drawing only: the mega body's band does the damage.
    EnemySprite* holder = EnemySprite::create();
    if (holder) {
        // The wide orange bar is added first and the narrower white one second, which leaves an
        // orange rim around a white core.
        for (const auto& [radius, color] :
             {std::pair{250.0f, engine::Color4F(1.0f, 0.8f, 0.0f, 0.6f)},
              std::pair{200.0f, engine::Color4F(1.0f, 1.0f, 1.0f, 0.8f)}}) {
            auto* beam = engine::DrawNode::create();
            beam->drawSegment({0, 0}, {-1000, 0}, radius, color);
            beam->setAnchorPoint({1.0f, 0.5f});
            beam->setPosition(0, 0);
            holder->addChild(beam);
        }
        holder->setPosition(0, 460);
        holder->setHitR(200);
        holder->setDamage(1);
        holder->setTag(ObjectKind::kBody);
        // Scale 0 hides the beam until 1.5 s, when the body becomes a band. It is full size from
        // 1.8 s to 2.8 s, and at 3.1 s its last call returns the body to a harmless tag. The two
        // sequences are tied by these times alone, so a change in one needs a matching change in
        // the other.
        holder->setScale(0);
        // The holder is the mega body's child, so the body outlives its program.
        holder->runAction(engine::Sequence::create(
            engine::DelayTime::create(1.5f), engine::ScaleTo::create(0.3f, 1.0f),
            engine::CallFunc::create([mega] {
                playSE(kSoundRoar);
                mega->setTag(ObjectKind::kBand);
            }),
            engine::DelayTime::create(1.0f), engine::ScaleTo::create(0.3f, -1.0f, 0.0f),
            engine::CallFunc::create([mega] { mega->setTag(ObjectKind::kBody); }),
            engine::RemoveSelf::create()));
        mega->addChild(holder);
    }
    registerHazard(mega);
}
