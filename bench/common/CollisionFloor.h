#pragma once

// The bare collision floor the battle benchmarks measure against: Box2D's
// dynamic tree over still capsules, and round bullets, each moved by the
// caller's rule, then queried with its box and tested against every capsule
// the tree gives back (circle against capsule), nothing else.
#include <box2d/b2_dynamic_tree.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

class CollisionFloor {
public:
    explicit CollisionFloor(float bulletRadius) : m_bulletRadius(bulletRadius) {}

    // A capsule of `width` x `height` standing upright at `centre`, turned
    // by `angleDegrees` (a capsule no taller than it is wide is a circle).
    void AddCapsule(b2Vec2 centre, float width, float height, float angleDegrees = 0.0f) {
        const float radius = width * 0.5f;
        const float half = std::max(0.0f, height * 0.5f - radius);
        const float r = angleDegrees * (b2_pi / 180.0f);
        const b2Vec2 axis(-std::sin(r) * half, std::cos(r) * half);
        Capsule c{centre - axis, centre + axis, radius};
        b2AABB box;
        box.lowerBound = b2Min(c.a, c.b) - b2Vec2(radius, radius);
        box.upperBound = b2Max(c.a, c.b) + b2Vec2(radius, radius);
        m_tree.CreateProxy(box, reinterpret_cast<void*>(static_cast<uintptr_t>(m_capsules.size())));
        m_capsules.push_back(c);
    }

    // Moves every bullet (move(index, position)) and returns the number of
    // bullet-capsule overlaps.
    template <class Move>
    int Step(std::vector<b2Vec2>& bullets, Move&& move) {
        Query q{this, {}, 0};
        for (size_t i = 0; i < bullets.size(); ++i) {
            move(i, bullets[i]);
            q.p = bullets[i];
            b2AABB box;
            box.lowerBound = q.p - b2Vec2(m_bulletRadius, m_bulletRadius);
            box.upperBound = q.p + b2Vec2(m_bulletRadius, m_bulletRadius);
            m_tree.Query(&q, box);
        }
        return q.hits;
    }

private:
    struct Capsule {
        b2Vec2 a, b;
        float radius;
    };
    struct Query {
        const CollisionFloor* floor;
        b2Vec2 p;
        int hits;
        bool QueryCallback(int32 proxy) {
            const Capsule& c = floor->m_capsules[reinterpret_cast<uintptr_t>(floor->m_tree.GetUserData(proxy))];
            const b2Vec2 ab = c.b - c.a;
            const float len2 = b2Dot(ab, ab);
            const float t = len2 > 0.0f ? std::clamp(b2Dot(p - c.a, ab) / len2, 0.0f, 1.0f) : 0.0f;
            const b2Vec2 d = p - (c.a + t * ab);
            const float r = c.radius + floor->m_bulletRadius;
            hits += b2Dot(d, d) <= r * r ? 1 : 0;
            return true;
        }
    };

    float m_bulletRadius;
    b2DynamicTree m_tree;
    std::vector<Capsule> m_capsules;
};
