// Small numeric functions: tolerant comparison, angles between points,
// angle wrapping, ground-plane distance, random draws, weighted picks and the
// launch speed or angle of a projectile on a ballistic arc. Degrees unless a
// name says radians; y is up and the ground plane is x-z. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "foundation/LogSystem.h"

class MathUtil {
public:
    static constexpr float k_GravityMagnitude = 10.0f;
    static constexpr float Rad2Deg = 57.29578f;
    static constexpr float Deg2Rad = 0.017453292f;

    static bool Equals(float a, float b, float eplision);
    // a + (b - a) * clamp01(t) in double precision, truncated toward zero.
    static int64_t Lerp(double a, double b, float t);
    // 1 for values >= 0, else -1.
    static int Sign(double value);

    // (max + 0.0001 - min) * d + min with d from the private generator.
    static float RandomSystem(float min, float max);
    // The engine's draws: ints over [min, max] (max included), floats between
    // min and max + 0.0001.
    static int Random(int min, int max);
    static float Random(float min, float max);
    static bool RandomBool();
    static int RandomSign();
    // True with probability weight / total.
    static bool RandomByWeight(int weight, int total);
    // The index picked by weight (the weight function is called twice per
    // element up to the pick and must agree); -1, logged, when the total
    // weight is not positive or the weights changed between the passes.
    template <class List, class F>
    static int RandomByWeight(const List& list, F&& getElementWeightFunc);

    static float Distance(engine::Vector3 a, engine::Vector3 b);
    static float GetAngle(engine::Vector3 start, engine::Vector3 end);
    static float GetAngle(engine::Vector2 start, engine::Vector2 end);
    static float GetYAngle(engine::Vector3 start, engine::Vector3 end);
    static float GetXAngle(engine::Vector3 start, engine::Vector3 end);
    // Heading with -z 0, -x 90, +z 180, +x -90; coincident points give -90.
    static float GetYAngle2(engine::Vector3 start, engine::Vector3 end);
    // Into [-180, 180]; a non-finite angle is returned unchanged.
    static float ClampAngle180(float angle);
    // Into (0, 360] (whole turns give 360); a non-finite angle is returned unchanged.
    static float ClampAngle360(float angle);
    static engine::Vector3 PolarRad(float len, float angleRad);
    static engine::Vector3 GetRandomDistAngleOffset(engine::Vector2 distRange, engine::Vector2 angleRange);

    // Launch angle for a speed: 45 when the target is out of reach (or no
    // angle is defined).
    static float ShootWithSpeed(float yoffset, float distance, float speed, float gravity);
    static float CalcParabolaAngle(float v, engine::Vector3 start, engine::Vector3 end, float gravityScale);
    // Launch speed for an angle: 0 when no arc at that angle reaches the target.
    static float ShootWithAngle(float yoffset, float distance, float angle, float gravity);
    static float CalcParabolaSpeed(float angle, engine::Vector3 start, engine::Vector3 end, float gravityScale);
    // Launch speed with a predicted target speed: 0 when there is no solution.
    static float CalcParabolaSpeedWithPredict(float angle, engine::Vector3 start, engine::Vector3 end,
                                              float gravityScale, float predictSpeed);

    // Re-seeds the private generator (tests).
    static void SeedSystemRandom(uint64_t seed);

private:
    static int DrawInt(int min, int max);  // the engine's integer draw
    static void LogWeightError(int total);
};

struct Easing {
    struct Quadratic {
        static float Out(float k) { return k * (2.0f - k); }
    };
};

template <class List, class F>
int MathUtil::RandomByWeight(const List& list, F&& getElementWeightFunc) {
    int total = 0;
    int index = 0;
    for (const auto& e : list) total += getElementWeightFunc(e, index++);
    if (total <= 0) {
        LogWeightError(total);
        return -1;
    }
    int r = DrawInt(0, total) + 1;
    index = 0;
    for (const auto& e : list) {
        r -= getElementWeightFunc(e, index);
        if (r <= 0) return index;
        ++index;
    }
    return -1;
}
