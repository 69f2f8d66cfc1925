/*
 * Times World::OnUpdate over a population built once before the timed loop, so the cost of
 * creating it stays out of the figure. Each update body is a single float addition, which keeps
 * the work inside the actors and components small. Every unit gets its actor and three components
 * between CreateUnactivated and FinishCreation.
 */
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "framework/core/Actor.h"
#include "framework/core/World.h"

namespace {

class BenchActor : public Actor {
public:
    float t = 0;
    void OnUpdate(float d) override { t += d; }
};

class BenchComp : public ActorComponent<BenchActor>, public IUpdate {
public:
    float acc = 0;
    void OnUpdate(float d) override { acc += d * 0.5f; }
};

// One frame pass of the world over 5,000 actors with 3 components each.
void BM_WorldTick5000Actors3Components(benchmark::State& state) {
    engine::ResetForTests();
    Actor::ClearGuid();
    World* world = engine::GameObject::Create("World")->AddComponent<World>();
    for (int i = 0; i < 5000; ++i) {
        auto* go = engine::GameObject::CreateUnactivated("Unit");
        go->AddComponent<BenchActor>();
        for (int c = 0; c < 3; ++c) go->AddComponent<BenchComp>();
        go->FinishCreation();
    }
    // The rate below assumes 5000 actors, so a short count ends the run with an error: after
    // SkipWithError the loop body does not run.
    if (world->ActorCount() != 5000) state.SkipWithError("actors were not added");
    for (auto _ : state) world->OnUpdate(1.0f / 60.0f);
    // Items are actors, not updates of components.
    state.SetItemsProcessed(state.iterations() * 5000);
    engine::ResetForTests();
}
BENCHMARK(BM_WorldTick5000Actors3Components)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
