/*
 * Folds a run's state field by field into one 64-bit value. current() hands a running stage to
 * of() and otherwise hashes the status and the generator alone. The fold depends on order, so
 * adding or moving a field changes the result for the same run.
 */
#include "stage/RunStateHash.h"

#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "stage/BackGroundSprite.h"
#include "stage/SC_Main.h"

#include <engine/base/Random.h>
#include <engine/core/Director.h>
#include <engine/scene/Scene.h>

#include <cmath>
#include <cstdio>

namespace {

class Fnv {
public:
    void add(std::uint64_t value) {
        // Shifts take the lowest byte first, so the result does not depend on the machine's byte
        // order.
        for (int i = 0; i < 8; ++i) {
            hash_ ^= (value >> (8 * i)) & 0xffu;
            hash_ *= 0x100000001b3ULL;
        }
    }
    void addInt(long long value) { add(static_cast<std::uint64_t>(value)); }
    // 1/64 unit: finer than any step the game takes, coarser than float noise.
    void addFloat(double value) {
        // 1.5 becomes 96. Infinities and NaN share one fixed value, because llround has no defined
        // result for them.
        addInt(std::isfinite(value) ? std::llround(value * 64.0) : 0x7ff0000000000000LL);
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

void addStatus(Fnv& h) {
    GameStatus* s = GameManager::getInstance().getGameStatus();
    if (!s) {
        // A missing status still leaves a mark in the hash.
        h.addInt(-1);
        return;
    }
    h.addInt(s->getDistance());
    h.addFloat(s->getPower());
    h.addFloat(s->getSpeed());
    h.addFloat(s->getBuoyancy());
    h.addFloat(s->getAcc());
    h.addFloat(s->getHeight());
    h.addInt(s->getOkiami());
}

}  // namespace

std::uint64_t RunStateHash::of(const SC_Main& stage) {
    Fnv h;
    addStatus(h);
    h.add(engine::Random::state());
    h.addInt(stage.getIdxStory());
    h.addFloat(stage.getUpdateNaration());
    h.addFloat(stage.getUpdateNarationMax());
    if (engine::Node* layer = stage.getLayer(SC_Main::kLayerObject)) {
        // The children follow in layer order, so two objects swapping places change the hash.
        h.addInt(static_cast<long long>(layer->getChildrenCount()));
        for (engine::Node* object : layer->getChildren()) {
            h.addInt(object->getTag());
            h.addFloat(object->getPositionX());
            h.addFloat(object->getPositionY());
        }
    }
    return h.value();
}

std::uint64_t RunStateHash::current() {
    if (engine::Scene* scene = engine::Director::getInstance()->getRunningScene()) {
        // Only direct children of the scene are looked at.
        for (engine::Node* child : scene->getChildren())
            if (auto* stage = dynamic_cast<SC_Main*>(child)) return of(*stage);
    }
    Fnv h;
    addStatus(h);
    h.add(engine::Random::state());
    return h.value();
}

std::string RunStateHash::hex(std::uint64_t hash) {
    // Sixteen digits and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
