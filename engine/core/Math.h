// Value types shared by every engine service and the game: vectors, colours,
// rectangles and a rotation. Float32 throughout, like the battle's arithmetic.
#pragma once

#include <cmath>
#include <cstdint>
#include <algorithm>

namespace engine {

// Supplies float and integer vectors, a rotation, a colour and box types as plain values with
// inline arithmetic. Operations return new values, apart from the compound assignments, which
// change the object in place. Rotations build on Vector3: Euler angles become axis turns, the
// quaternion product joins them, and the product with a vector applies the result through Cross.
// Angles go in and come out in degrees and are radians inside. Equality compares components
// exactly, so rounded results need a tolerance of the caller's own.
constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
// Compared with a length, not a squared length: normalized() treats vectors this short or shorter
// as having no direction.
constexpr float kEpsilon = 1e-5f;

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 one() { return {1.0f, 1.0f}; }
    static constexpr Vector2 up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 right() { return {1.0f, 0.0f}; }

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // The divisor is not checked, so the caller must rule out zero.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vector2&) const = default;

    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // (3, 4) has length 5 and gives (0.6, 0.8). A vector too short to have a direction gives zero
    // instead of a division by almost nothing, so the result is not guaranteed to have length 1.
    Vector2 normalized() const {
        float m = magnitude();
        return m > kEpsilon ? Vector2{x / m, y / m} : Vector2{};
    }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    // t is clamped first, so the result does not run past either end: from (0, 0) to (10, 20),
    // 0.25 gives (2.5, 5) and 1.5 gives (10, 20).
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
};
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector2Int {
    int x = 0;
    int y = 0;
    constexpr Vector2Int() = default;
    constexpr Vector2Int(int x_, int y_) : x(x_), y(y_) {}
    // Sums must stay within int, since signed overflow is undefined.
    constexpr Vector2Int operator+(Vector2Int o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2Int operator-(Vector2Int o) const { return {x - o.x, y - o.y}; }
    constexpr bool operator==(const Vector2Int&) const = default;
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
    // Lets a Vector2 stand where a Vector3 is expected, with z = 0. The way back drops z and has
    // to be asked for with xy().
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0.0f) {}  // NOLINT: implicit like the engine's

    static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }

    constexpr Vector2 xy() const { return {x, y}; }
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vector3&) const = default;

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector3 normalized() const {
        float m = magnitude();
        return m > kEpsilon ? Vector3{x / m, y / m, z / m} : Vector3{};
    }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of arguments matters: right × up gives forward, and swapping them negates the
    // result.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Vector3Int {
    int x = 0, y = 0, z = 0;
    constexpr bool operator==(const Vector3Int&) const = default;
};

struct Vector4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    constexpr bool operator==(const Vector4&) const = default;
};

// Rotation as a unit quaternion. The 2D game mostly rotates about z.
struct Quaternion {
    // The defaults are the identity, so a default-constructed rotation turns nothing.
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    // Euler angles in degrees, applied z, x, y like the engine the game was designed for.
    static Quaternion Euler(float ex, float ey, float ez);
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    Vector3 eulerAngles() const;
    // The right operand acts first: (a * b) * v turns v by b and then by a, so swapping factors
    // generally changes the rotation.
    Quaternion operator*(const Quaternion& o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    // Gives the same result as q * v * inverse(q) with two cross products, provided the quaternion
    // has unit length. For 90 degrees about z, z = w = 0.7071: (1, 0, 0) gives t = (0, 1.414, 0),
    // then (1, 0, 0) + (0, 1, 0) + (-1, 0, 0) = (0, 1, 0).
    Vector3 operator*(Vector3 v) const {
        Vector3 q{x, y, z};
        Vector3 t = Vector3::Cross(q, v) * 2.0f;
        return v + t * w + Vector3::Cross(q, t);
    }
    // Negating the vector part inverts a unit quaternion; other lengths would also need a division
    // by the squared length.
    Quaternion inverse() const { return {-x, -y, -z, w}; }
    // q and -q describe the same rotation but compare unequal here.
    constexpr bool operator==(const Quaternion&) const = default;
};

// The axis may have any usable length because it is normalised here, but it must not be zero: the
// sine part would vanish and leave a quaternion that is not of unit length.
inline Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    // A quaternion holds half the angle, since applying it to a vector uses it twice: 90 degrees
    // gives h = 0.785 and sine and cosine of 0.707.
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

inline Quaternion Quaternion::Euler(float ex, float ey, float ez) {
    // A turn about z alone (the 2D case): the other two factors are the identity.
    if (ex == 0.0f && ey == 0.0f) return AngleAxis(ez, Vector3::forward());
    // Z first, then X, then Y.
    return AngleAxis(ey, Vector3::up()) * AngleAxis(ex, Vector3::right()) * AngleAxis(ez, Vector3::forward());
}

inline Vector3 Quaternion::eulerAngles() const {
    // Inverse of Euler() for the common case; angles in [0, 360).
    auto wrap = [](float a) {
        // fmod keeps the sign of its input, so negative angles need a full turn added: -90 becomes
        // 270.
        a = std::fmod(a * kRad2Deg, 360.0f);
        return a < 0.0f ? a + 360.0f : a;
    };
    float sinx = 2.0f * (w * x - y * z);
    // Rounding can push the value slightly past 1, where asin would return NaN.
    sinx = std::clamp(sinx, -1.0f, 1.0f);
    // asin covers -90 to 90 degrees, so an x angle outside that span comes back as a different
    // triple for the same rotation.
    float ax = std::asin(sinx);
    // For y and z, both atan2 arguments carry the cosine of the x angle as a common factor, which
    // cancels while x is away from ±90 degrees.
    float ay = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
    float az = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
    return {wrap(ax), wrap(ay), wrap(az)};
}

struct Color {
    // Opaque white by default, which leaves the other colour unchanged in a product.
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    // Maps 0 to 0 and 255 to 1: bytes (255, 128, 0) give about (1, 0.502, 0) with full alpha.
    static constexpr Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    // Tints channel by channel, alpha included, so two half-transparent colours give an alpha of
    // 0.25. Nothing is clamped to 1.
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;
};

// x and y are the lower corner, which the tests below take for granted: width and height should
// not be negative.
struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr Vector2 size() const { return {width, height}; }
    // The lower edges are inside and the upper ones outside, so a point on the border of two
    // adjoining rectangles belongs to one of them: with x = 0 and width 10, 10 is already out.
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    // Strict comparisons, so rectangles that merely share an edge do not overlap.
    constexpr bool Overlaps(const Rect& o) const {
        return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax();
    }
    constexpr bool operator==(const Rect&) const = default;
};

// Extents are half sizes: a box 10 wide stores 5 and reaches 5 to either side of the centre.
struct Bounds {
    Vector3 center;
    Vector3 extents;
    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }
    // Unlike Rect::Contains, points on the upper faces count as inside too.
    constexpr bool Contains(Vector3 p) const {
        return p.x >= center.x - extents.x && p.x <= center.x + extents.x && p.y >= center.y - extents.y &&
               p.y <= center.y + extents.y && p.z >= center.z - extents.z && p.z <= center.z + extents.z;
    }
};

}  // namespace engine
