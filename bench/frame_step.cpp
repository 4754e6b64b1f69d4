// Frame-step benchmark: N nodes, each with a long move-by running and a fresh
// zero-length move-by every frame (the stage's drift pattern), stepped headless;
// the second argument 1 gives the drift as an instant move (Node::runInstantMove), as
// the stage now does. Reports nanoseconds per node and frame, and heap allocations
// per steady frame.
#include <engine/action/Actions.h>
#include <engine/core/Director.h>
#include <engine/scene/Layer.h>
#include <engine/scene/Scene.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> gAllocations{0};
}

// Counting replacements of the global allocation functions.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace engine;

// The stage's pattern: every frame each object gets a zero-length move-by.
class DriftLayer : public Layer {
public:
    static DriftLayer* create(bool instant) {
        auto* layer = new DriftLayer();
        layer->init();
        layer->instant_ = instant;
        layer->autorelease();
        return layer;
    }
    void update(float) override {
        const Vec2 drift(-0.5f, 0.0f);
        for (Node* child : getChildren()) {
            if (instant_)
                child->runInstantMove(drift);
            else
                child->runAction(MoveBy::create(0.0f, drift));
        }
    }

private:
    bool instant_ = false;
};

void BM_FrameStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    DriftLayer* layer = DriftLayer::create(state.range(1) != 0);
    scene->addChild(layer);
    for (int i = 0; i < count; ++i) {
        Node* node = Node::create();
        node->setPosition(static_cast<float>(i % 640), static_cast<float>(i % 960));
        node->runAction(MoveBy::create(100000.0f, Vec2(0.0f, 10.0f)));
        layer->addChild(node);
    }
    layer->scheduleUpdate();
    director->runWithScene(scene);
    // Warm up so pools and lists reach their steady size.
    for (int i = 0; i < 10; ++i) director->mainLoop(1.0f / 60.0f);

    long long frames = 0;
    const long long allocationsBefore = gAllocations.load();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        director->mainLoop(1.0f / 60.0f);
        ++frames;
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const long long allocations = gAllocations.load() - allocationsBefore;

    state.counters["ns_per_node_frame"] = frames ? ns / (static_cast<double>(frames) * count) : 0.0;
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    Director::destroyInstance();
}

BENCHMARK(BM_FrameStep)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
