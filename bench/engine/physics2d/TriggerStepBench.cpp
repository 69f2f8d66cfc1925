// One fixed step of 1,000 moving trigger circles (bullets) among 300 capsules
// (units): the world's broad-phase step against a brute-force test of every
// pair of the same shapes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/physics2d/PhysicsWorld2D.h"

using namespace engine;

namespace {

struct Scene {
    PhysicsWorld2D world;
    std::vector<ColliderId> bullets;
    std::vector<Vector2> velocity;
    int events = 0;

    Scene() {
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> x(-10.0f, 10.0f), y(-18.0f, 18.0f), a(0.0f, 360.0f), v(-6.0f, 6.0f);
        world.SetEventSink([this](const TriggerEvent2D&) { ++events; });
        for (int i = 0; i < 300; ++i) {
            ColliderDesc2D d;
            d.shape = ShapeDef2D::Capsule({0.6f, 1.2f});
            d.pose.position = {x(rng), y(rng)};
            d.pose.angle = a(rng);
            world.Create(d);
        }
        for (int i = 0; i < 1000; ++i) {
            ColliderDesc2D d;
            d.shape = ShapeDef2D::Circle(0.15f);
            d.pose.position = {x(rng), y(rng)};
            d.isTrigger = true;
            bullets.push_back(world.Create(d));
            velocity.push_back({v(rng), v(rng)});
        }
        world.Step();
    }

    void Move(float dt) {
        for (size_t i = 0; i < bullets.size(); ++i) {
            Pose2D p = world.Pose(bullets[i]);
            p.position += velocity[i] * dt;
            if (std::fabs(p.position.x) > 10.0f) velocity[i].x = -velocity[i].x;
            if (std::fabs(p.position.y) > 18.0f) velocity[i].y = -velocity[i].y;
            world.SetPose(bullets[i], p);
        }
    }
};

void BM_TriggerStepBroadPhase(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.Move(0.02f);
        scene.world.Step();
    }
    state.counters["contacts"] = static_cast<double>(scene.world.Contacts().size());
}
BENCHMARK(BM_TriggerStepBroadPhase)->Unit(benchmark::kMicrosecond);

void BM_TriggerStepBruteForce(benchmark::State& state) {
    Scene scene;
    int pairs = 0;
    for (auto _ : state) {
        scene.Move(0.02f);
        pairs = scene.world.CountTriggerPairsBruteForce();
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["contacts"] = pairs;
}
BENCHMARK(BM_TriggerStepBruteForce)->Unit(benchmark::kMicrosecond);

// A frame of road walking: 100 monsters each cast their circle 0.1 ahead,
// at most 10 hits, among the same 1,300 colliders.
void BM_WalkerCasts(benchmark::State& state) {
    Scene scene;
    std::vector<CastHit2D> hits;
    int total = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            total += scene.world.Cast(scene.bullets[static_cast<size_t>(i)], {1, 0}, 0.1f, {}, hits, 10);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_WalkerCasts)->Unit(benchmark::kMicrosecond);

// The moving alone, which both runs above include.
void BM_MoveOnly(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.Move(0.02f);
}
BENCHMARK(BM_MoveOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
