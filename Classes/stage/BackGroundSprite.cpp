#include "stage/BackGroundSprite.h"

#include <engine/action/Actions.h>

#include <utility>

bool BackGroundSprite::init(const std::string& picture, float ratioX, float ratioY, bool selfMove) {
    if (!Sprite::init()) return false;
    setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
    bg1_ = nullptr;
    bg2_ = nullptr;
    if (!picture.empty()) {
        bg1_ = engine::Sprite::create(picture);
        bg1_->setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
        bg1_->setPosition(0, 0);
        addChild(bg1_);
        bg2_ = engine::Sprite::create(picture);
        bg2_->setAnchorPoint(engine::Vec2::ANCHOR_BOTTOM_LEFT);
        bg2_->setPosition(bg1_->getContentSize().width, 0);
        addChild(bg2_);
    }
    speedRatio_ = engine::Vec2(ratioX, ratioY);
    selfMove_ = selfMove;
    return true;
}

void BackGroundSprite::move(float dx, float dy) {
    const engine::Vec2 step(speedRatio_.x * dx, speedRatio_.y * dy);
    if (selfMove_) runInstantMove(step);
    if (!bg1_ || !bg2_) return;

    bg1_->setPosition(bg1_->getPosition() + step);
    bg2_->setPosition(bg2_->getPosition() + step);
    // Leapfrog: the copy that left the screen goes behind the other one. Repeated
    // so that a step longer than a picture still leaves no gap; a zero-width
    // picture cannot cover anything, so it is not wrapped at all.
    while (bg2_->getPosition().x < 0.0f && bg2_->getContentSize().width > 0.0f) {
        bg1_->setPositionX(bg2_->getPosition().x + bg2_->getContentSize().width);
        std::swap(bg1_, bg2_);
    }
}
