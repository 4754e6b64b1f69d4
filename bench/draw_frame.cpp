// Draw-frame benchmark: one 640 x 960 frame drawn two ways on SDL's software
// renderer, in one run, and the ratio printed.
//   ours: the engine's path. A scene of 14 full-width picture strips, 200
//         sprites, 10 labels and 50 drawing nodes is visited into a DrawList,
//         which the offscreen back end draws (one SDL_RenderGeometry per command).
//   bare: the same triangles, transformed once up front, handed to
//         SDL_RenderGeometry in a plain loop (one call per run of one texture).
// Target: ours within 1.3 x bare. Nothing is asserted; the figures are printed.
//
//   build/default/bench/bench_draw_frame [frames]
#include <engine/platform/FileUtils.h>
#include <engine/render/OffscreenBackend.h>
#include <engine/render/SceneRenderer.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/DrawNode.h>
#include <engine/scene/Label.h>
#include <engine/scene/Scene.h>
#include <engine/scene/Sprite.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

Texture2D* gradientTexture(int w, int h, std::uint8_t tint) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = tint;
            p[2] = static_cast<std::uint8_t>(y * 255 / h);
            // Strips are opaque; sprites have a soft, round edge as game art does.
            const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
            p[3] = (w >= 640 || dx * dx + dy * dy < 0.25f) ? 255 : 0;
        }
    return Texture2D::createWithRGBA(w, h, px.data());
}

Scene* buildScene() {
    Scene* scene = Scene::create();
    Texture2D* strip = gradientTexture(640, 128, 90);
    for (int i = 0; i < 14; ++i) {
        Sprite* s = Sprite::createWithTexture(strip);
        s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        s->setPosition(0, static_cast<float>(i * 64));  // overlapping layers, like parallax
        s->setOpacity(i % 2 ? 255 : 200);
        scene->addChild(s, -1);
    }
    Texture2D* pictures[2] = {gradientTexture(48, 48, 200), gradientTexture(64, 32, 30)};
    for (int i = 0; i < 200; ++i) {
        Sprite* s = Sprite::createWithTexture(pictures[i % 2]);
        s->setPosition(static_cast<float>((i * 37) % 600 + 20),
                       static_cast<float>((i * 91) % 920 + 20));
        s->setRotation(static_cast<float>(i % 4) * 15.0f);
        s->setScale(0.75f + static_cast<float>(i % 3) * 0.25f);
        scene->addChild(s, i < 100 ? 0 : 1);
    }
    for (int i = 0; i < 10; ++i) {
        Label* label = Label::createWithTTF(i % 2 ? "Collect krill!" : "クリルを集めろ！",
                                            Label::DEFAULT_FONT_FILE, 28);
        label->setPosition(320, 80.0f + i * 85.0f);
        if (i % 3 == 0) label->enableOutline(Color4B(0, 0, 0, 255), 2);
        scene->addChild(label, 2);
    }
    for (int i = 0; i < 50; ++i) {
        DrawNode* d = DrawNode::create();
        const Vec2 at(static_cast<float>((i * 53) % 600 + 20),
                      static_cast<float>((i * 71) % 900 + 30));
        d->drawDot(at, 8, Color4F(1, 1, 0, 0.8f));
        d->drawSegment(at, at + Vec2(40, 10), 3, Color4F(0, 1, 1, 1));
        scene->addChild(d, 3);
    }
    return scene;
}

// The bare loop's input: the frame's triangles in output pixels, grouped as the
// renderer needs them, built once.
struct BareRun {
    SDL_Texture* texture = nullptr;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

std::vector<BareRun> bareRunsFrom(const DrawList& list, SDL_Renderer* renderer,
                                  std::map<Texture2D*, SDL_Texture*>& uploaded) {
    std::vector<BareRun> runs;
    for (const DrawCommand& command : list.commands()) {
        BareRun run;
        if (Texture2D* t = command.texture) {
            auto& handle = uploaded[t];
            if (!handle) {
                handle = SDL_CreateTextureFromSurface(renderer, t->getSurface());
                SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(handle, SDL_ScaleModeNearest);
            }
            run.texture = handle;
        }
        for (std::uint32_t i = 0; i < command.vertexCount; ++i) {
            const DrawVertex& v = list.vertices()[command.firstVertex + i];
            run.vertices.push_back(SDL_Vertex{{v.position.x, 960.0f - v.position.y},
                                              {v.color.r, v.color.g, v.color.b, v.color.a},
                                              {v.texCoord.x, v.texCoord.y}});
        }
        for (std::uint32_t i = 0; i < command.indexCount; ++i)
            run.indices.push_back(static_cast<int>(list.indices()[command.firstIndex + i]));
        runs.push_back(std::move(run));
    }
    return runs;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    FileUtils::getInstance().setResourceRoot(BELLORY_SOURCE_RESOURCES);

    Scene* scene = buildScene();
    scene->retain();
    SceneRenderer ours(OffscreenBackend::create(640, 960));

    SDL_Surface* bareSurface =
        SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* bare = SDL_CreateSoftwareRenderer(bareSurface);
    SDL_SetRenderDrawBlendMode(bare, SDL_BLENDMODE_BLEND);
    ours.renderFrame(scene, nullptr);  // labels render their text, textures upload
    std::map<Texture2D*, SDL_Texture*> uploaded;
    const std::vector<BareRun> runs = bareRunsFrom(ours.getLastDrawList(), bare, uploaded);
    std::size_t triangles = 0;
    for (const BareRun& r : runs) triangles += r.indices.size() / 3;

    auto drawBare = [&] {
        SDL_SetRenderDrawColor(bare, 0, 0, 0, 255);
        SDL_RenderClear(bare);
        for (const BareRun& r : runs)
            SDL_RenderGeometry(bare, r.texture, r.vertices.data(),
                               static_cast<int>(r.vertices.size()), r.indices.data(),
                               static_cast<int>(r.indices.size()));
        SDL_RenderPresent(bare);
    };

    // Alternate the two so machine noise falls on both alike.
    std::vector<double> oursMs, bareMs;
    for (int i = 0; i < frames; ++i) {
        auto t0 = Clock::now();
        ours.renderFrame(scene, nullptr);
        auto t1 = Clock::now();
        drawBare();
        auto t2 = Clock::now();
        oursMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        bareMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }

    // Same triangles, same pixels: a check that the comparison is fair.
    Image mine;
    ours.getBackend()->readPixels(mine);
    long differing = 0;
    const auto* other = static_cast<const std::uint8_t*>(bareSurface->pixels);
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 640 * 4; ++x)
            differing += mine.rgba[static_cast<std::size_t>(y) * 640 * 4 + x] !=
                         other[static_cast<std::size_t>(y) * bareSurface->pitch + x];

    // The engine's own share: walking the tree into the list, without drawing it.
    std::vector<double> buildMs;
    DrawList list;
    for (int i = 0; i < frames; ++i) {
        auto t0 = Clock::now();
        SceneRenderer::buildDrawList(list, scene, nullptr);
        buildMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }

    const double o = median(oursMs), b = median(bareMs);
    std::printf("draw_frame: %zu draw commands, %zu triangles, %d frames each\n", runs.size(),
                triangles, frames);
    std::printf("  ours (visit + DrawList + back end): %.3f ms/frame (median)\n", o);
    std::printf("    of which building the DrawList:   %.3f ms/frame (median)\n", median(buildMs));
    std::printf("  bare SDL_RenderGeometry loop:       %.3f ms/frame (median)\n", b);
    std::printf("  ratio ours/bare: %.3f (target <= 1.30); differing bytes: %ld\n", o / b,
                differing);

    for (auto& [texture, handle] : uploaded) SDL_DestroyTexture(handle);
    SDL_DestroyRenderer(bare);
    SDL_FreeSurface(bareSurface);
    scene->release();
    return 0;
}
