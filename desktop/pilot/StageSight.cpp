#include "StageSight.h"

#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "enemies/EnemyLaser.h"
#include "enemies/EnemySatellite.h"
#include "enemies/EnemySprite.h"
#include "stage/BackGroundSprite.h"
#include "stage/SC_Main.h"

#include <engine/layout/LayoutLoader.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/Node.h>
#include <engine/ui/Slider.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace pilot {

namespace {

// Bodies this big charge across the screen; drawn balls this big are energy balls.
constexpr float kRamRadius = 300.0f;
constexpr float kBallRadius = 150.0f;

bool shows(const engine::Node* node) {
    return node->isVisible() && node->getDisplayedOpacity() > 0 && node->getScaleX() != 0 &&
           node->getScaleY() != 0;
}

// On screen, or near enough that some of it shows: a thing is about as big as its hit area.
bool onScreen(const engine::Node* node, float reach) {
    const engine::Vec2 p = node->getPosition();
    return p.x > -reach && p.x < kScreenWidth + reach && p.y > -reach &&
           p.y < kScreenHeight + reach;
}

bool pictureHas(const engine::Node* node, const char* part) {
    const auto* sprite = dynamic_cast<const engine::Sprite*>(node);
    return sprite && sprite->getTexture() &&
           sprite->getTexture()->getPath().find(part) != std::string::npos;
}

// The satellite's beams hang from it, stretched a thousandfold, once a salvo is on.
bool beamsDown(const EnemySatellite& satellite) {
    for (const engine::Node* beam : satellite.getChildren())
        if (beam->isVisible() && beam->getScaleY() > 100.0f) return true;
    return false;
}

// What a player learns to expect of a thing that is not armed yet, by its look.
SeenKind kindOfPending(const engine::Node* node, float radius) {
    const auto* sprite = dynamic_cast<const engine::Sprite*>(node);
    const bool picture = sprite && sprite->getTexture();
    if (picture && radius >= kRamRadius) return SeenKind::Ram;
    if (!picture && radius >= kBallRadius) return SeenKind::Ball;
    return SeenKind::Pending;
}

}  // namespace

Sight look(SC_Main& stage) {
    Sight sight;
    sight.onStage = true;
    sight.running = stage.getUpdateFlag();
    GameStatus* status = GameManager::getInstance().getGameStatus();
    if (!status) return sight;
    sight.self.height = status->getHeight();
    sight.self.buoyancy = status->getBuoyancy();
    sight.self.acc = status->getAcc();
    sight.self.speed = status->getSpeed();
    sight.power = status->getPower();
    sight.self.knob = 50;
    if (GameManager::getInstance().getControlType() != 0) {
        if (auto* slider = engine::layout::findChild<engine::ui::Slider>(&stage, "slider"))
            sight.self.knob = static_cast<float>(slider->getPercent());
    }

    const engine::Node* layer = stage.getLayer(SC_Main::kLayerObject);
    if (!layer) return sight;
    // Objects on screen were moved by the stage's drift of the last frame after the
    // camera climbed; the height before that climb puts them where they hang.
    const float camera = sight.self.height - sight.self.buoyancy;
    for (const engine::Node* node : layer->getChildren()) {
        SeenObject seen;
        seen.id = node->getOrderOfArrival();
        seen.x = node->getPositionX();
        seen.worldY = node->getPositionY() + camera;
        const int tag = node->getTag();
        seen.drifts = tag == ObjectKind::kKrill || tag == ObjectKind::kProjectile ||
                      tag == ObjectKind::kLasting || tag == ObjectKind::kHarmless;
        if (tag == ObjectKind::kKrill) {
            if (!node->isVisible() || !onScreen(node, 40)) continue;
            seen.kind = SeenKind::Krill;
            seen.radius = kKrillReach;
            sight.objects.push_back(seen);
            continue;
        }
        const auto* enemy = dynamic_cast<const EnemySprite*>(node);
        if (!enemy) continue;
        seen.radius = static_cast<float>(enemy->getHitR());
        seen.damage = static_cast<float>(enemy->getDamage());

        if (const auto* satellite = dynamic_cast<const EnemySatellite*>(enemy)) {
            // The satellite itself hangs far above the screen; its beams do not.
            if (!beamsDown(*satellite)) continue;
            seen.kind = SeenKind::Flash;
            seen.worldY = kFlashCentre;
            seen.radius = kFlashReach;
            seen.damage = 3;
            sight.objects.push_back(seen);
            continue;
        }
        if (!shows(node) || !onScreen(node, std::max(seen.radius, 40.0f))) continue;

        switch (tag) {
            case ObjectKind::kProjectile:
                seen.kind = SeenKind::Shot;
                break;
            case ObjectKind::kLasting:
                seen.kind = SeenKind::Lasting;
                break;
            case ObjectKind::kBand:
                seen.kind = SeenKind::Band;
                break;
            case ObjectKind::kHarmless:
                // Clouds drift by harmlessly; a target mark is about to explode.
                if (seen.radius <= 0 || seen.damage <= 0) continue;
                seen.kind = SeenKind::Pending;
                break;
            case ObjectKind::kBody:
                if (const auto* laser = dynamic_cast<const EnemyLaser*>(enemy)) {
                    // Max himself only shoots darts; a turret sweeps its height.
                    if (laser->getFlagMax()) continue;
                    seen.kind = SeenKind::BeamLine;
                    break;
                }
                if (pictureHas(node, "robot_max_side")) {
                    // The max robot's side view slides in to fire its mega beam.
                    seen.kind = SeenKind::BeamLine;
                    seen.radius = 200;
                    seen.damage = 5;
                    break;
                }
                if (seen.radius <= 0 || seen.damage <= 0) continue;
                seen.kind = kindOfPending(node, seen.radius);
                break;
            default:
                continue;
        }
        sight.objects.push_back(seen);
    }
    return sight;
}

}  // namespace pilot
