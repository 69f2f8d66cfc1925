// One fixed step of a battle: trigger circles (bullets, 0.15) flying and
// bouncing in a 20 x 36 field among solid capsules (units, 0.6 x 1.2), with
// the layer matrix of the battle (bullets never meet bullets). Each step
// moves every bullet through the world and runs the trigger step, so the
// tree updates are counted.
//
// The floor it is measured against is Box2D's dynamic tree over the same
// capsules, every bullet moved the same way, queried and tested against the
// capsules it finds (circle against capsule), nothing else. Both run at
// 1,000 / 150, 2,000 / 300 and 8,000 / 1,200; the run ends with the ratio of
// the step to the floor at each size.
#include "bench/common/CollisionFloor.h"
#include "bench/common/RatioReporter.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics2d/Layers.h"
#include "engine/physics2d/PhysicsWorld2D.h"

using namespace engine;

namespace {

constexpr float kHalfWidth = 10.0f;
constexpr float kHalfHeight = 18.0f;
constexpr float kBulletRadius = 0.15f;
constexpr float kDt = 0.02f;
const Vector2 kCapsuleSize{0.6f, 1.2f};

// Where everything starts, shared by the world and the floor.
struct Layout {
    std::vector<Pose2D> capsules;
    std::vector<Vector2> bullets, velocity;

    Layout(int bulletCount, int capsuleCount) {
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> x(-kHalfWidth, kHalfWidth), y(-kHalfHeight, kHalfHeight),
            a(0.0f, 360.0f), v(-6.0f, 6.0f);
        for (int i = 0; i < capsuleCount; ++i) {
            Pose2D p;
            p.position = {x(rng), y(rng)};
            p.angle = a(rng);
            capsules.push_back(p);
        }
        for (int i = 0; i < bulletCount; ++i) {
            bullets.push_back({x(rng), y(rng)});
            velocity.push_back({v(rng), v(rng)});
        }
    }
};

// Moves a bullet one step and bounces it off the field's edges.
inline void Fly(Vector2& p, Vector2& v) {
    p += v * kDt;
    if (std::fabs(p.x) > kHalfWidth) v.x = -v.x;
    if (std::fabs(p.y) > kHalfHeight) v.y = -v.y;
}

struct Scene {
    PhysicsWorld2D world;
    std::vector<ColliderId> bullets;
    std::vector<Vector2> velocity;
    int events = 0;

    Scene(int bulletCount, int capsuleCount) {
        Layout l(bulletCount, capsuleCount);
        const int bulletLayer = LayerMask::NameToLayer("Bullet");
        const int unitLayer = LayerMask::NameToLayer("Monster");
        world.SetLayerCollision(bulletLayer, bulletLayer, false);
        world.SetEventSink([this](const TriggerEvent2D&) { ++events; });
        for (const Pose2D& p : l.capsules) {
            ColliderDesc2D d;
            d.shape = ShapeDef2D::Capsule(kCapsuleSize);
            d.pose = p;
            d.layer = unitLayer;
            world.Create(d);
        }
        for (Vector2 p : l.bullets) {
            ColliderDesc2D d;
            d.shape = ShapeDef2D::Circle(kBulletRadius);
            d.pose.position = p;
            d.layer = bulletLayer;
            d.isTrigger = true;
            bullets.push_back(world.Create(d));
        }
        velocity = l.velocity;
        world.Step();
    }

    void Move() {
        for (size_t i = 0; i < bullets.size(); ++i) {
            Pose2D p = world.Pose(bullets[i]);
            Fly(p.position, velocity[i]);
            world.SetPose(bullets[i], p);
        }
    }
};

// The bare floor: a tree of the capsules, the bullets as plain points.
struct Floor {
    CollisionFloor floor{kBulletRadius};
    std::vector<b2Vec2> bullets;
    std::vector<Vector2> velocity;

    Floor(int bulletCount, int capsuleCount) {
        Layout l(bulletCount, capsuleCount);
        for (const Pose2D& p : l.capsules)
            floor.AddCapsule(b2Vec2(p.position.x, p.position.y), kCapsuleSize.x, kCapsuleSize.y, p.angle);
        for (Vector2 b : l.bullets) bullets.emplace_back(b.x, b.y);
        velocity = l.velocity;
    }

    // Moves every bullet and counts the capsules it overlaps.
    int Step() {
        return floor.Step(bullets, [this](size_t i, b2Vec2& p) {
            Vector2 v{p.x, p.y};
            Fly(v, velocity[i]);
            p.Set(v.x, v.y);
        });
    }
};

void SizeArgs(benchmark::internal::Benchmark* b) {
    b->Args({1000, 150})->Args({2000, 300})->Args({8000, 1200})->ArgNames({"bullets", "capsules"});
}

void BM_TriggerStep(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        scene.Move();
        scene.world.Step();
    }
    state.counters["contacts"] = static_cast<double>(scene.world.Contacts().size());
    state.counters["candidates"] = scene.world.CandidatePairCount();
}
BENCHMARK(BM_TriggerStep)->Apply(SizeArgs)->Unit(benchmark::kMicrosecond);

void BM_CollisionFloor(benchmark::State& state) {
    Floor floor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int hits = 0;
    for (auto _ : state) {
        hits = floor.Step();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["contacts"] = hits;
}
BENCHMARK(BM_CollisionFloor)->Apply(SizeArgs)->Unit(benchmark::kMicrosecond);

// Every pair tested without a broad phase (the smallest size only).
void BM_TriggerStepBruteForce(benchmark::State& state) {
    Scene scene(1000, 150);
    int pairs = 0;
    for (auto _ : state) {
        scene.Move();
        pairs = scene.world.CountTriggerPairsBruteForce();
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["contacts"] = pairs;
}
BENCHMARK(BM_TriggerStepBruteForce)->Unit(benchmark::kMicrosecond);

// A frame of road walking: 100 colliders each cast their circle 0.1 ahead,
// at most 10 hits, among 1,000 bullets and 300 capsules.
void BM_WalkerCasts(benchmark::State& state) {
    Scene scene(1000, 300);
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

// The same casts looking only for units, as walkers do.
void BM_WalkerCastsUnitsOnly(benchmark::State& state) {
    Scene scene(1000, 300);
    std::vector<CastHit2D> hits;
    const QueryFilter2D units = QueryFilter2D::Mask(LayerMask::GetMask({"Monster"}));
    int total = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            total += scene.world.Cast(scene.bullets[static_cast<size_t>(i)], {1, 0}, 0.1f, units, hits, 10);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_WalkerCastsUnitsOnly)->Unit(benchmark::kMicrosecond);

// The moving alone, which the trigger step includes.
void BM_MoveOnly(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) scene.Move();
}
BENCHMARK(BM_MoveOnly)->Apply(SizeArgs)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter("BM_TriggerStep", "BM_CollisionFloor", "trigger step / collision floor");
    return RunWithRatio(argc, argv, reporter);
}
