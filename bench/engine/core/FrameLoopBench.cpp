// Per-frame cost of the loop with many live components.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

struct Mover : Component {
    float speed = 1.0f;
    float x = 0.0f;
    void Update() override { x += speed * Time::deltaTime(); }
};

struct Ticker : Component {
    int fixed = 0, late = 0;
    void FixedUpdate() override { ++fixed; }
    void LateUpdate() override { ++late; }
};

// Components with no per-frame hooks stay out of the lists entirely.
struct Idle : Component {
    int value = 0;
};

Routine Pulse() {
    for (;;) co_yield nullptr;
}

// Times whole frames of the scene built so far (after one warm-up frame),
// counting `n` objects a frame, then clears the scene.
void TimeFrames(benchmark::State& state, int n) {
    Engine::Tick(1.0f / 60.0f);
    for (auto _ : state) Engine::Tick(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * n);
    ResetForTests();
}

void BM_FrameUpdateOnly(benchmark::State& state) {
    ResetForTests();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) GameObject::Create("M")->AddComponent<Mover>();
    TimeFrames(state, n);
}
BENCHMARK(BM_FrameUpdateOnly)->Arg(10000);

void BM_FrameMixedHooks(benchmark::State& state) {
    ResetForTests();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n / 2; ++i) {
        auto* root = GameObject::Create("Unit");
        root->AddComponent<Mover>();
        auto* view = GameObject::Create("View", root->transform());
        view->AddComponent<Ticker>();
        view->AddComponent<Idle>();
    }
    TimeFrames(state, n);
}
BENCHMARK(BM_FrameMixedHooks)->Arg(10000);

void BM_FrameWithRoutines(benchmark::State& state) {
    ResetForTests();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* m = GameObject::Create("M")->AddComponent<Mover>();
        if (i % 10 == 0) m->StartCoroutine(Pulse());
    }
    TimeFrames(state, n);
}
BENCHMARK(BM_FrameWithRoutines)->Arg(10000);

// Spawning and destroying 100 objects a frame among 10,000 live ones.
void BM_FrameWithChurn(benchmark::State& state) {
    ResetForTests();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) GameObject::Create("M")->AddComponent<Mover>();
    std::vector<GameObject*> churn;
    for (auto _ : state) {
        for (GameObject* g : churn) Destroy(g);
        churn.clear();
        for (int i = 0; i < 100; ++i) {
            auto* g = GameObject::Create("Bullet");
            g->AddComponent<Mover>();
            churn.push_back(g);
        }
        Engine::Tick(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * n);
    ResetForTests();
}
BENCHMARK(BM_FrameWithChurn)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
