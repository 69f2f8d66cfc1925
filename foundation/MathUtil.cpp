/*
 * Angle, distance and ballistics arithmetic, beside two separate random sources. RandomSystem
 * draws from a process-wide generator that SeedSystemRandom resets, while the other draws go
 * through Quarn::Bridge and ignore that seed. CalcParabolaAngle and CalcParabolaSpeed reduce two
 * points to a horizontal distance and a height difference, then hand these to ShootWithSpeed and
 * ShootWithAngle.
 */
#include "foundation/MathUtil.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <random>

#include "foundation/CompositeFormat.h"
#include "foundation/EngineBridge.h"

using engine::Vector2;
using engine::Vector3;

namespace {
std::mt19937_64& PrivateRandom() {
    static std::mt19937_64 rng(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    return rng;
}
}  // namespace

// The bound is strict: a tolerance of 0 rejects even equal values, and NaN equals nothing.
bool MathUtil::Equals(float a, float b, float eplision) { return std::fabs(a - b) < eplision; }

int64_t MathUtil::Lerp(double a, double b, float t) {
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    return static_cast<int64_t>(a + (b - a) * static_cast<double>(t));
}

int MathUtil::Sign(double value) { return value >= 0.0 ? 1 : -1; }

void MathUtil::SeedSystemRandom(uint64_t seed) { PrivateRandom().seed(seed); }

float MathUtil::RandomSystem(float min, float max) {
    double d = std::uniform_real_distribution<double>(0.0, 1.0)(PrivateRandom());
    return (max + 0.0001f - min) * static_cast<float>(d) + min;
}

int MathUtil::DrawInt(int min, int max) { return Quarn::Bridge::RandomRange(min, max); }

int MathUtil::Random(int min, int max) {
    if (max == INT_MAX) {
        // [min, max] without overflowing max + 1.
        return max <= min ? min : static_cast<int>(min + static_cast<int64_t>(Quarn::Bridge::RandomValue() *
                                                                         (static_cast<double>(max) - min)));
    }
    // DrawInt leaves out its upper bound, so Random(1, 3) asks for 1 to 4 and yields 1, 2 or 3.
    return DrawInt(min, max + 1);
}

float MathUtil::Random(float min, float max) { return Quarn::Bridge::RandomRange(min, max + 0.0001f); }

bool MathUtil::RandomBool() { return Quarn::Bridge::RandomValue() > 0.5f; }

int MathUtil::RandomSign() { return Quarn::Bridge::RandomValue() > 0.5f ? 1 : -1; }

bool MathUtil::RandomByWeight(int weight, int total) {
    // The + 1 makes r run from 1 to total, so weight 0 cannot succeed. With weight 3 and total 10,
    // the values 1, 2 and 3 succeed: 30%.
    int r = DrawInt(0, total) + 1;
    return weight >= r;
}

void MathUtil::LogWeightError(int total) {
    LogUtil::Error(Quarn::FormatComposite("RandomByWeight error, weight:{0}", {std::to_string(total)}));
}

float MathUtil::Distance(Vector3 a, Vector3 b) {
    double dx = static_cast<double>(a.x) - b.x;
    double dz = static_cast<double>(a.z) - b.z;
    return static_cast<float>(std::sqrt(dx * dx + dz * dz));
}

// Points from end back to start, opposite to GetYAngle: from the origin to (1, 0, 0) this gives
// 180 and GetYAngle gives 0.
float MathUtil::GetAngle(Vector3 start, Vector3 end) { return std::atan2(start.z - end.z, start.x - end.x) * Rad2Deg; }
float MathUtil::GetAngle(Vector2 start, Vector2 end) { return std::atan2(start.y - end.y, start.x - end.x) * Rad2Deg; }
float MathUtil::GetYAngle(Vector3 start, Vector3 end) { return std::atan2(end.z - start.z, end.x - start.x) * Rad2Deg; }
float MathUtil::GetXAngle(Vector3 start, Vector3 end) {
    return std::atan2(end.y - start.y, Distance(start, end)) * Rad2Deg;
}

float MathUtil::GetYAngle2(Vector3 start, Vector3 end) {
    float dx = end.x - start.x;
    float dz = end.z - start.z;
    // The unsigned angle from the +x axis, 0 to 180, which the branches shift into a heading. An
    // x-z offset of (1, 1) has a = 45 and gives -135; (-1, 1) has a = 135 and gives 135.
    float a = std::fabs(std::atan2(dz, dx) * Rad2Deg);
    if (dx > 0.0f) return dz > 0.0f ? -(a + 90.0f) : a - 90.0f;
    return dz > 0.0f ? 270.0f - a : a - 90.0f;
}

namespace {
// Brings a huge angle near zero first so the stepping below stays short.
float ReduceTurns(float angle) {
    // Stepping alone might never end: near 1e10 neighbouring floats are 1024 apart, so subtracting
    // 360 changes nothing.
    if (std::fabs(angle) > 36000.0f) return std::fmod(angle, 360.0f);
    return angle;
}
}  // namespace

float MathUtil::ClampAngle180(float angle) {
    // Infinity would loop forever below, since a step of 360 leaves it infinite.
    if (!std::isfinite(angle)) return angle;
    angle = ReduceTurns(angle);
    while (angle < -180.0f) angle += 360.0f;
    while (angle > 180.0f) angle -= 360.0f;
    return angle;
}

// The first loop lifts the angle to at least 360 and the second brings it back, which is why 0
// becomes 360; -90 goes to 270, 630, then 270.
float MathUtil::ClampAngle360(float angle) {
    if (!std::isfinite(angle)) return angle;
    angle = ReduceTurns(angle);
    while (angle < 360.0f) angle += 360.0f;
    while (angle > 360.0f) angle -= 360.0f;
    return angle;
}

Vector3 MathUtil::PolarRad(float len, float angleRad) {
    double a = angleRad;
    return {static_cast<float>(std::cos(a) * len), 0.0f, static_cast<float>(std::sin(a) * len)};
}

// Angles are in degrees from +z toward -x, while PolarRad takes radians from +x toward +z.
// Distance 2 at 90 degrees gives about (-2, 0, 0).
Vector3 MathUtil::GetRandomDistAngleOffset(Vector2 distRange, Vector2 angleRange) {
    float d = Quarn::Bridge::RandomRange(distRange.x, distRange.y);
    float a = Quarn::Bridge::RandomRange(angleRange.x, angleRange.y) * Deg2Rad;
    // The unit vector (0, 1) turned counter-clockwise by a.
    float rx = 0.0f * std::cos(a) - 1.0f * std::sin(a);
    float ry = 0.0f * std::sin(a) + 1.0f * std::cos(a);
    return {d * rx, 0.0f, d * ry};
}

float MathUtil::ShootWithSpeed(float yoffset, float distance, float speed, float gravity) {
    float v2 = speed * speed;
    float root = v2 * v2 - gravity * (gravity * distance * distance + 2.0f * v2 * yoffset);
    if (root < 0.0f) return 45.0f;
    // The plus sign picks the steeper of two arcs: a level target 10 away, with speed 20 and
    // gravity 10, gives about 83 degrees, not the flat 7.
    float angle = std::atan((v2 + std::sqrt(root)) / (distance * gravity)) * Rad2Deg;
    return std::isfinite(angle) ? angle : 45.0f;
}

float MathUtil::CalcParabolaAngle(float v, Vector3 start, Vector3 end, float gravityScale) {
    Vector3 diff = end - start;
    float d = std::sqrt(diff.x * diff.x + diff.z * diff.z);
    return ShootWithSpeed(diff.y, d, v, k_GravityMagnitude * gravityScale);
}

float MathUtil::ShootWithAngle(float yoffset, float distance, float angle, float gravity) {
    float a = angle * Deg2Rad;
    float c = std::cos(a);
    float s = std::sin(a);
    // A level target 10 away at 45 degrees with gravity 10 makes the divisor 10 and the speed 10.
    // For a target on or above the line of aim the divisor is zero or negative, and the resulting
    // infinity or NaN becomes 0 below.
    float speed = distance * std::sqrt(gravity / (2.0f * c * (s * distance - c * yoffset)));
    return std::isfinite(speed) ? speed : 0.0f;
}

float MathUtil::CalcParabolaSpeed(float angle, Vector3 start, Vector3 end, float gravityScale) {
    Vector3 diff = end - start;
    float d = std::sqrt(diff.x * diff.x + diff.z * diff.z);
    return ShootWithAngle(diff.y, d, angle, k_GravityMagnitude * gravityScale);
}

float MathUtil::CalcParabolaSpeedWithPredict(float angle, Vector3 start, Vector3 end, float gravityScale,
                                             float predictSpeed) {
    float g = k_GravityMagnitude * gravityScale;
    Vector3 diff = end - start;
    float d = std::sqrt(diff.x * diff.x + diff.z * diff.z);
    float a = angle * Deg2Rad;
    float A = d * std::tan(a);
    float B = A * predictSpeed;
    float C = -g * d * d / 2.0f;
    float s = std::sqrt(B * B + 4.0f * A * C);
    float u1 = (s - B) / (2.0f * A);
    float u2 = (-B - s) / (2.0f * A);
    float result = u1 > 0.0f ? u1 / std::cos(a) : u2 / std::cos(a);
    return std::isfinite(result) ? result : 0.0f;
}
