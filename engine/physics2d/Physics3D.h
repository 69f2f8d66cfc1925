// The few 3D queries the game makes: ray casts and sphere casts returning
// every hit on a layer mask, and sphere overlaps, against sphere and box
// colliders on scene objects. The battle itself lives in the 2D world; these
// serve the helpers that look for objects around a point in 3D. The set of
// 3D colliders is small, so queries test every enabled collider (no broad
// phase). Boxes are oriented by their object's world rotation.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Collider3D;

enum class QueryTriggers : uint8_t { Collide, Ignore };

struct RaycastHit {
    Collider3D* collider = nullptr;
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    explicit operator bool() const { return collider != nullptr; }
};

class Collider3D : public Component {
public:
    bool isTrigger() const { return m_isTrigger; }
    void SetTrigger(bool t) { m_isTrigger = t; }
    Vector3 center() const { return m_center; }  // local offset
    void SetCenter(Vector3 c) { m_center = c; }

    void ReadFields(FieldReader& reader) override;  // "isTrigger", "center"
    void OnEnable() override;
    void OnDisable() override;
    ~Collider3D() override;

    // Nearest point of the collider to `p` (p itself inside).
    virtual Vector3 ClosestPoint(Vector3 p) const = 0;
    // Ray from `origin` along unit `dir`: entry distance (0 when starting
    // inside) and surface normal; false when missed within maxDistance.
    virtual bool Raycast(Vector3 origin, Vector3 dir, float maxDistance, float& distance, Vector3& normal) const = 0;

protected:
    Collider3D() = default;
    Collider3D(const Collider3D& o) : Component(o), m_isTrigger(o.m_isTrigger), m_center(o.m_center) {}
    Vector3 WorldCenter() const;

private:
    friend class Physics3D;
    bool m_isTrigger = false;
    Vector3 m_center;
    int32_t m_index = -1;
};

class SphereCollider final : public Collider3D {
public:
    SphereCollider() = default;
    SphereCollider(const SphereCollider&) = default;
    float radius() const { return m_radius; }
    void SetRadius(float r) { m_radius = r; }
    // World radius: scaled by the largest axis of the object's scale.
    float worldRadius() const;
    void ReadFields(FieldReader& reader) override;  // + "radius"
    Vector3 ClosestPoint(Vector3 p) const override;
    bool Raycast(Vector3 origin, Vector3 dir, float maxDistance, float& distance, Vector3& normal) const override;

private:
    float m_radius = 0.5f;
};

class BoxCollider final : public Collider3D {
public:
    BoxCollider() = default;
    BoxCollider(const BoxCollider&) = default;
    Vector3 size() const { return m_size; }
    void SetSize(Vector3 s) { m_size = s; }
    void ReadFields(FieldReader& reader) override;  // + "size"
    Vector3 ClosestPoint(Vector3 p) const override;
    bool Raycast(Vector3 origin, Vector3 dir, float maxDistance, float& distance, Vector3& normal) const override;

private:
    Vector3 HalfExtents() const;
    Vector3 m_size{1.0f, 1.0f, 1.0f};
};

class Physics3D {
public:
    static constexpr float kInfinity = 1e30f;

    // Every hit along the ray, nearest first. Returns the count written to `out` (cleared first).
    static int RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                          QueryTriggers triggers, std::vector<RaycastHit>& out);
    // Every collider a sphere touches while moving along `direction`, nearest
    // first; those it overlaps at the start have distance 0 and the origin as point.
    static int SphereCastAll(Vector3 origin, float radius, Vector3 direction, float maxDistance, uint32_t layerMask,
                             QueryTriggers triggers, std::vector<RaycastHit>& out);
    static int OverlapSphere(Vector3 center, float radius, uint32_t layerMask, QueryTriggers triggers,
                             std::vector<Collider3D*>& out);
    static int Count();
    static void ResetForTests();

private:
    friend class Collider3D;
    static void Register(Collider3D* c);
    static void Unregister(Collider3D* c);
};

void RegisterPhysics3DComponents();

}  // namespace engine
