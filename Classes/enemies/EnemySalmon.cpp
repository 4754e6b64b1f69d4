/*
 * Runs the salmon's attack clock and builds the hazards it throws. update() adds up frame time
 * and, once the interval is exceeded, picks an attack, starts it and sets the wait before the next
 * one. An attack moves the salmon or turns it red, while separate sprites with their own timed
 * sequences are handed to registerHazard(). The tag carries a hazard's state, and the sequences
 * change it to arm or retire the sprite. Apart from the clock, a custom event leads to
 * transDead(), so the listener must not outlive the salmon.
 */
#include "enemies/EnemySalmon.h"

#include "app/CustomEvent.h"
#include "app/SoundUtil.h"

#include <engine/action/Actions.h>
#include <engine/base/Random.h>
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/scene/DrawNode.h>

#include <cstdlib>
#include <new>

namespace {

constexpr const char* kImage = "enemy_salmon.png";
constexpr const char* kImageRed = "enemy_salmon_red.png";
constexpr const char* kImageDead = "enemy_salmon_dead.png";
constexpr const char* kSeFlare = "se_maoudamashii_magical26.mp3";
constexpr const char* kSeMega = "se_maoudamashii_battle02.mp3";
constexpr const char* kSeBody = "se_maoudamashii_explosion05.mp3";

// n must not be zero. A non-negative draw gives 0 to n - 1, so randomMod(4) covers the four attack
// choices.
int randomMod(int n) { return engine::Random::next() % n; }

void playSE(const char* file) { SoundUtil::getInstance().playSE(file); }

// The callback keeps a plain pointer to the node. The uses here run it in a sequence on that same
// node, so the node is still there when the tag changes.
engine::CallFunc* setTagLater(engine::Node* node, int tag) {
    return engine::CallFunc::create([node, tag] { node->setTag(tag); });
}

// A red picture of the salmon used as a ram, jump or mega body.
EnemySprite* createBody(const engine::Vec2& position, int hitR, int damage, int tag) {
    EnemySprite* body = EnemySprite::create();
    body->setTexture(kImageRed);
    body->setAnchorPoint({0.5f, 0.5f});
    body->setPosition(position);
    body->setHitR(hitR);
    body->setDamage(damage);
    body->setTag(tag);
    return body;
}

}  // namespace

bool EnemySalmon::init() {
    if (!EnemySprite::init() || !initWithImage(kImage)) return false;
    updateAttack_ = 0;
    updateAttackMax_ = 1.0f;
    stopAttack_ = false;
    flareMax_ = 0;
    updateFlare_ = 0;
    oldR_ = 1;
    // The callback captures this without owning it, which is why both cleanup() and the destructor
    // drop the listener. Registration comes after the early return, so a failed init leaves
    // nothing to remove.
    deadListener_ = getEventDispatcher()->addCustomEventListener(
        CustomEvent::SALMON_DEAD, [this](engine::EventCustom*) { transDead(); });
    scheduleUpdate();
    return true;
}

EnemySalmon::~EnemySalmon() { stopListening(); }

void EnemySalmon::cleanup() {
    stopListening();
    EnemySprite::cleanup();
}

// Only this salmon's own listener goes: another salmon (or any other listener
// of the name) keeps hearing the event.
void EnemySalmon::stopListening() {
    // Makes a second call harmless: cleanup() normally runs first, and the destructor then finds
    // the pointer already null.
    if (!deadListener_) return;
    getEventDispatcher()->removeEventListener(deadListener_.get());
    deadListener_ = nullptr;
}

// ---------------------------------------------------------------------------
// Attack choice

void EnemySalmon::update(float dtSec) {
    if (!getFlagAttack() || stopAttack_) return;
    updateAttack_ += dtSec;
    if (!(updateAttack_ > updateAttackMax_)) return;

    // Time beyond the interval is dropped, not carried over, so a long frame starts one attack at
    // most.
    updateAttack_ = 0;
    int r = randomMod(4);
    // Only one redraw, so a repeat stays possible if the second draw gives the same value. These
    // draws are also made when a flare is forced below, so the random sequence advances either
    // way.
    if (r == oldR_) r = randomMod(4);
    // A flare is followed by three forced ones; the starting oldR of 1 makes the
    // first three attacks flares.
    if (oldR_ == 1 && flareMax_ <= 2) {
        r = 1;
        ++flareMax_;
    } else {
        // Reached when the previous attack was no flare or three have been forced. From the start,
        // flareMax_ goes 1, 2, 3 over the first three attacks; the fourth lands here, resets it to
        // 0 and keeps its own draw. If that draw is 1 again, three more forced flares follow.
        flareMax_ = 0;
    }

    switch (r) {
        case 0:
            attackBody();
            updateAttackMax_ = 3.5f;
            break;
        case 1:
            transRed();
            playSE(kSeFlare);
            for (int i = 0; i < 8; ++i) {
                // x runs from 700 to 1199 and y from 411 to 510. Separate statements fix the order
                // of the two draws, which function arguments would not.
                const int x = 700 + randomMod(500);
                const int y = 510 - randomMod(100);
                attackIkuraFlare(engine::Vec2(static_cast<float>(x), static_cast<float>(y)),
                                 static_cast<float>(i) / 8.0f);
            }
            updateAttackMax_ = 1.5f;
            break;
        case 2:
            attackJump();
            updateAttackMax_ = 3.5f;
            break;
        default:
            attackMega();
            updateAttackMax_ = 4.5f;
            break;
    }
    // Stored after the override, so it holds the attack that really ran and not the discarded
    // draw.
    oldR_ = r;
}

void EnemySalmon::transRed() { setTexture(kImageRed); }

void EnemySalmon::transDead() {
    if (getTag() == ObjectKind::kRemove) return;
    setTexture(seasonalImage(kImageDead));
    runAction(engine::Sequence::create(engine::DelayTime::create(1.0f),
                                       engine::MoveBy::create(10.0f, engine::Vec2(0, -2000)),
                                       setTagLater(this, ObjectKind::kRemove)));
}

// ---------------------------------------------------------------------------
// Hazards

EnemySprite* EnemySalmon::createIkura(const engine::Vec2& position) {
    EnemySprite* ball = EnemySprite::create();
    ball->setPosition(position);
    struct Dot {
        engine::Vec2 at;
        float radius;
        engine::Color4F color;
    };
    static const Dot kDots[] = {
        {{0, 0}, 100, {1, 0, 0, 0.8f}},
        {{0, 0}, 80, {1, 0.4f, 0.2f, 0.8f}},
        {{-30, 30}, 10, {1, 1, 1, 0.8f}},  // highlight
    };
    // Children added in array order: the large dot lies at the back and the small highlight must
    // come last to stay visible.
    for (const Dot& d : kDots) {
        engine::DrawNode* dot = engine::DrawNode::create();
        dot->drawDot(d.at, d.radius, d.color);
        dot->setAnchorPoint({0.5f, 0.5f});
        ball->addChild(dot);
    }
    return ball;
}

void EnemySalmon::attackIkuraFlare(const engine::Vec2& position, float delaySec) {
    // Launch glow at the mouth, in the salmon's own unscaled coordinates.
    engine::DrawNode* glow = engine::DrawNode::create();
    glow->drawDot({0, 0}, 100, {1, 0, 0, 0.5f});
    glow->setAnchorPoint({0.5f, 0.5f});
    glow->setPosition(kRoeGlowPosition);
    glow->setScale(0.1f);
    // Sideways drift between -99 and 100, so the eight glows of one attack fan out as they rise.
    const float glowDx = static_cast<float>(100 - randomMod(200));
    glow->runAction(engine::Sequence::create(
        engine::DelayTime::create(delaySec),
        engine::Spawn::create(engine::MoveBy::create(0.5f, engine::Vec2(glowDx, 1000)),
                              engine::FadeIn::create(0), engine::ScaleTo::create(1.0f, 1.0f)),
        engine::RemoveSelf::create()));
    addChild(glow);

    EnemySprite* ball = createIkura(position);
    ball->setHitR(100);
    ball->setDamage(10);
    ball->setTag(ObjectKind::kBody);
    ball->setScale(0.5f);
    // The scale is drawn before the move's value.
    const float scale = 1.0f + static_cast<float>(randomMod(20)) / 10.0f;
    const float dy = static_cast<float>(2000 - randomMod(4000));
    // The ball carries the plain body tag for its first 0.5 s and becomes a projectile only when
    // it starts to move. delaySec shifts the glow alone; this wait is the same for each ball.
    // Final scale is 1.0 to 2.9, and the vertical drift -1999 to 2000.
    ball->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.5f), setTagLater(ball, ObjectKind::kProjectile),
        engine::Spawn::create(engine::ScaleTo::create(5.0f, scale),
                              engine::MoveBy::create(5.0f, engine::Vec2(-1000, dy))),
        setTagLater(ball, ObjectKind::kRemove)));
    registerHazard(ball);
}

void EnemySalmon::attackBody() {
    // Up 0.5 s, away 2 s, back 0.5 s: 3 s in all, within the 3.5 s that update() sets. The two
    // moves are relative and must cancel out, or the salmon would end up displaced after each ram.
    runAction(engine::Sequence::create(engine::MoveBy::create(0.5f, engine::Vec2(0, 2000)),
                                       engine::DelayTime::create(2.0f),
                                       engine::MoveBy::create(0.5f, engine::Vec2(0, -2000))));

    // Arms after 1 s; no removal step: the stage drops it past the left edge.
    EnemySprite* body = createBody({1000, 460}, 450, 10, ObjectKind::kBody);
    body->setRotation(-90);
    body->runAction(engine::Sequence::create(engine::MoveBy::create(0.5f, engine::Vec2(-200, 0)),
                                             engine::DelayTime::create(0.5f),
                                             engine::CallFunc::create([body] {
                                                 body->setTag(ObjectKind::kLasting);
                                                 playSE(kSeBody);
                                             }),
                                             engine::MoveBy::create(1.0f, engine::Vec2(-2000, 0))));
    registerHazard(body);
}

void EnemySalmon::attackJump() {
    runAction(engine::Sequence::create(engine::MoveBy::create(0.5f, engine::Vec2(0, -2000)),
                                       engine::DelayTime::create(2.0f),
                                       engine::MoveBy::create(0.5f, engine::Vec2(0, 2000))));

    // Armed from the start, below the screen.
    EnemySprite* body = createBody({1000, -500}, 400, 5, ObjectKind::kLasting);
    // Rises from y -500 to 500 in 0.4 s, hangs for 1 s and drops back, ending after 2.9 s, just
    // before the salmon itself is back in place at 3 s.
    body->runAction(engine::Sequence::create(
        engine::DelayTime::create(1.0f), engine::CallFunc::create([] { playSE(kSeBody); }),
        engine::MoveBy::create(0.4f, engine::Vec2(0, 1000)), engine::DelayTime::create(1.0f),
        engine::MoveBy::create(0.5f, engine::Vec2(0, -1000))));
    registerHazard(body);
}

void EnemySalmon::attackMega() {
    runAction(engine::Sequence::create(engine::MoveBy::create(0.3f, engine::Vec2(0, 2000)),
                                       engine::DelayTime::create(3.0f),
                                       engine::MoveBy::create(0.5f, engine::Vec2(0, -2000))));

    // The body itself stays harmless; it fires two sweeps of five balls.
    EnemySprite* body = createBody({1000, 460}, 450, 10, ObjectKind::kBody);
    body->setRotation(-90);
    // Runs after the body has slid from x 1000 to 800, so the position read here puts the balls'
    // start at (600, 460). Created earlier, they would start too far right.
    auto volley = [body] {
        const engine::Vec2 from(body->getPosition().x - 200, body->getPosition().y);
        for (int i = 0; i < 2; ++i) {
            const float sign = i == 0 ? 1.0f : -1.0f;
            for (int j = 0; j < 5; ++j) {
                EnemySprite* ball = createIkura(from);
                ball->setHitR(120);
                ball->setDamage(30);
                ball->setScale(1.5f);
                ball->setTag(ObjectKind::kBody);
                // Ball j of sweep i leaves after (i + j) * 0.3 s. The first sweep's vertical moves
                // go from -1600 to 1600 in steps of 800, the second mirrors them one step later.
                // The last ball waits 1.5 s and flies 1 s, so it is finished before the body's 3 s
                // pause ends. Hidden and unarmed until launch, it gets its projectile tag as it
                // appears.
                ball->runAction(engine::Sequence::create(
                    engine::FadeOut::create(0),
                    engine::DelayTime::create(static_cast<float>(j + i) * 0.3f),
                    engine::FadeIn::create(0), engine::CallFunc::create([ball] {
                        ball->setTag(ObjectKind::kProjectile);
                        playSE(kSeMega);
                    }),
                    engine::MoveBy::create(
                        1.0f, engine::Vec2(-1000, sign * static_cast<float>(j - 2) * 800.0f)),
                    setTagLater(ball, ObjectKind::kRemove)));
                registerHazard(ball);
            }
        }
    };
    body->runAction(engine::Sequence::create(
        engine::MoveBy::create(0.25f, engine::Vec2(-200, 0)), engine::CallFunc::create(volley),
        engine::DelayTime::create(3.0f), engine::MoveBy::create(0.3f, engine::Vec2(200, 0)),
        setTagLater(body, ObjectKind::kRemove)));
    registerHazard(body);
}
