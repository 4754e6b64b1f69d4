// Shared by the widget and layout tests: a harness with a running empty scene,
// pictures made in code and registered in the texture cache under file names,
// an event recorder, and a software render of the scene for pixel checks.
#pragma once

#include "EngineSpies.h"

#include <engine/render/DrawList.h>
#include <engine/render/Image.h>
#include <engine/render/OffscreenBackend.h>
#include <engine/render/SceneRenderer.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/Scene.h>
#include <engine/scene/TextureCache.h>
#include <engine/testing/Harness.h>
#include <engine/ui/Widget.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace engine {
// Readable colours in failure messages (found by argument-dependent lookup).
[[maybe_unused]] static void PrintTo(const Color4B& c, std::ostream* os) {
    *os << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
}  // namespace engine

namespace uitest {

using enginetest::Log;

// A w x h picture of one colour, cached under name as if loaded from that file.
inline engine::Texture2D* solidPicture(const std::string& name, int w, int h,
                                       engine::Color4B c = engine::Color4B::WHITE) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = c.r;
        rgba[i + 1] = c.g;
        rgba[i + 2] = c.b;
        rgba[i + 3] = c.a;
    }
    engine::Texture2D* texture = engine::Texture2D::createWithRGBA(w, h, rgba.data());
    engine::TextureCache::getInstance().addTexture(texture, name);
    return texture;
}

inline const char* touchName(engine::ui::Widget::TouchEventType type) {
    using T = engine::ui::Widget::TouchEventType;
    switch (type) {
        case T::BEGAN:
            return "began";
        case T::MOVED:
            return "moved";
        case T::ENDED:
            return "ended";
        case T::CANCELED:
            return "canceled";
    }
    return "?";
}

// Logs "<widget name>:<phase>" for each touch event of the widget.
inline void recordTouches(engine::ui::Widget* widget, Log& log) {
    widget->addTouchEventListener(
        [&log](engine::Ref* sender, engine::ui::Widget::TouchEventType t) {
            log.push_back(static_cast<engine::Node*>(sender)->getName() + ":" + touchName(t));
        });
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override { scene = enginetest::runEmptyScene(); }

    void tapAt(engine::Vec2 p) {
        h.touchBegin(p);
        h.touchEnd(p);
    }

    // Draws the running scene on the software back end (640 x 960, black clear).
    engine::Image render() {
        auto backend = engine::OffscreenBackend::create(640, 960);
        engine::Image image;
        if (!backend) {
            ADD_FAILURE() << "offscreen back end could not start";
            return image;
        }
        engine::DrawList list;
        engine::SceneRenderer::buildDrawList(list, scene, nullptr);
        backend->beginFrame(engine::Color4B::BLACK);
        backend->drawList(list);
        backend->endFrame();
        backend->readPixels(image);
        return image;
    }
    // The pixel at design point (x, y) (origin bottom left) of a 640 x 960 render.
    static engine::Color4B at(const engine::Image& image, int x, int y) {
        return image.pixel(x, image.height - 1 - y);
    }

    // Declared first so it outlives the harness: tearing the scene down may still fire events.
    Log log;
    engine::testing::Harness h;
    engine::Scene* scene = nullptr;
};

}  // namespace uitest
