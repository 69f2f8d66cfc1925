/*
 * Answers ray, sphere-cast and sphere-overlap queries by testing the registered colliders one by
 * one. Colliders join a shared registry when enabled and leave it when disabled or destroyed. Each
 * query copies that registry in instance id order, filters it by state, trigger flag and layer,
 * then calls the collider's own closest-point or ray method, which reads the transform at that
 * moment. The two casts finally sort their hits by distance, while the overlap keeps id order.
 */
#include "engine/physics2d/Physics3D.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Layers.h"

namespace engine {

namespace {

std::vector<Collider3D*>& Registered() {
    static auto* list = new std::vector<Collider3D*>();  // never destroyed (static teardown)
    return *list;
}

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Passes(const Collider3D* c, uint32_t mask, QueryTriggers triggers) {
    if (!c->isActiveAndEnabled() || !c->gameObject()) return false;
    if (triggers == QueryTriggers::Ignore && c->isTrigger()) return false;
    return LayerMask::Contains(mask, c->gameObject()->layer());
}

// Registered colliders in creation order (instance ids grow), so results of
// equal distance come out the same way every run.
std::vector<Collider3D*> Snapshot() {
    // Sorts a copy: each collider's m_index must keep matching its place in the registry itself,
    // whose order changes as removals move the last entry.
    std::vector<Collider3D*> list = Registered();
    std::sort(list.begin(), list.end(),
              [](const Collider3D* a, const Collider3D* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return list;
}

// The sort has to be stable so that hits at equal distance keep the id order Snapshot gave them.
void SortHits(std::vector<RaycastHit>& hits) {
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

}  // namespace

void Collider3D::ReadFields(FieldReader& r) {
    r.Read("isTrigger", m_isTrigger);
    r.Read("center", m_center);
}

void Collider3D::OnEnable() { Physics3D::Register(this); }
void Collider3D::OnDisable() { Physics3D::Unregister(this); }
Collider3D::~Collider3D() { Physics3D::Unregister(this); }

Vector3 Collider3D::WorldCenter() const {
    Transform* t = transform();
    return t ? t->TransformPoint(m_center) : m_center;
}

// Uses absolute values, so mirrored scales work: radius 0.5 under scale (1, -3, 2) gives 0.5 * 3 =
// 1.5.
float SphereCollider::worldRadius() const {
    Transform* t = transform();
    Vector3 s = t ? t->lossyScale() : Vector3::one();
    return std::fabs(m_radius) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

void SphereCollider::ReadFields(FieldReader& r) {
    Collider3D::ReadFields(r);
    r.Read("radius", m_radius);
    // The finite test is needed besides the sign test because NaN < 0 is false.
    if (!std::isfinite(m_radius) || m_radius < 0.0f) r.Fail("radius", "must be a finite number of 0 or more");
}

Vector3 SphereCollider::ClosestPoint(Vector3 p) const {
    Vector3 c = WorldCenter();
    Vector3 d = p - c;
    float r = worldRadius();
    float len = d.magnitude();
    // Also keeps the division below from meeting a zero length, since past this point len is
    // greater than a radius of 0 or more.
    if (len <= r) return p;
    return c + d * (r / len);
}

// Solves |m + t * dir| = r for the smaller t, with a leading coefficient of 1 because dir is unit
// length. Starting 5 units before the centre of a sphere of radius 1: b = -5, cc = 24, disc = 1,
// so t = 5 - 1 = 4.
bool SphereCollider::Raycast(Vector3 origin, Vector3 dir, float maxDistance, float& distance, Vector3& normal) const {
    Vector3 c = WorldCenter();
    float r = worldRadius();
    Vector3 m = origin - c;
    float b = Vector3::Dot(m, dir);
    float cc = Vector3::Dot(m, m) - r * r;
    if (cc <= 0.0f) {  // starts inside
        distance = 0.0f;
        normal = -dir;
        return true;
    }
    if (b > 0.0f) return false;
    float disc = b * b - cc;
    if (disc < 0.0f) return false;
    float t = -b - std::sqrt(disc);
    if (t > maxDistance) return false;
    distance = std::max(t, 0.0f);
    normal = (origin + dir * distance - c).normalized();
    return true;
}

void BoxCollider::ReadFields(FieldReader& r) {
    Collider3D::ReadFields(r);
    r.Read("size", m_size);
    if (!Finite(m_size) || m_size.x < 0 || m_size.y < 0 || m_size.z < 0) {
        r.Fail("size", "must be three finite numbers of 0 or more");
    }
}

// Must not come out negative, whatever the signs of size and scale: ClosestPoint clamps between -h
// and h, and std::clamp needs its bounds in order.
Vector3 BoxCollider::HalfExtents() const {
    Transform* t = transform();
    Vector3 s = t ? t->lossyScale() : Vector3::one();
    return {std::fabs(m_size.x * s.x) * 0.5f, std::fabs(m_size.y * s.y) * 0.5f, std::fabs(m_size.z * s.z) * 0.5f};
}

Vector3 BoxCollider::ClosestPoint(Vector3 p) const {
    Transform* t = transform();
    Quaternion q = t ? t->rotation() : Quaternion::identity();
    Vector3 c = WorldCenter();
    Vector3 h = HalfExtents();
    // Rotation alone leads into the box's frame; scale is already in the half extents and the
    // offset in the centre.
    Vector3 local = q.inverse() * (p - c);
    Vector3 clamped{std::clamp(local.x, -h.x, h.x), std::clamp(local.y, -h.y, h.y), std::clamp(local.z, -h.z, h.z)};
    if (clamped == local) return p;
    return c + q * clamped;
}

// Slab test in the box's frame: the ray is inside the box where its intervals for the three axes
// overlap. With half extent 1 on x, a start at -5 and direction +1, the x interval is 4 to 6, so
// entry is at 4 with normal -x.
bool BoxCollider::Raycast(Vector3 origin, Vector3 dir, float maxDistance, float& distance, Vector3& normal) const {
    Transform* t = transform();
    Quaternion q = t ? t->rotation() : Quaternion::identity();
    Vector3 c = WorldCenter();
    Vector3 h = HalfExtents();
    Vector3 o = q.inverse() * (origin - c);
    Vector3 d = q.inverse() * dir;
    float o3[3] = {o.x, o.y, o.z}, d3[3] = {d.x, d.y, d.z}, h3[3] = {h.x, h.y, h.z};
    float tmin = 0.0f, tmax = maxDistance;
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: dividing would blow up, and a start outside them can
        // never get between them.
        if (std::fabs(d3[i]) < 1e-12f) {
            if (o3[i] < -h3[i] || o3[i] > h3[i]) return false;
            continue;
        }
        float inv = 1.0f / d3[i];
        float t1 = (-h3[i] - o3[i]) * inv, t2 = (h3[i] - o3[i]) * inv;
        // Moving towards +axis enters by the low face, whose normal is -1; swapped distances mean
        // the ray runs the other way and enters by the high face.
        float s = -1.0f;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1.0f;
        }
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            sign = s;
        }
        tmax = std::min(tmax, t2);
        // Covers boxes behind the start too: their tmax is negative while tmin never drops below
        // 0.
        if (tmin > tmax) return false;
    }
    distance = tmin;
    if (axis < 0) {
        normal = -dir;  // starts inside
    } else {
        Vector3 n{axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f};
        normal = q * n;
    }
    return true;
}

void Physics3D::Register(Collider3D* c) {
    if (c->m_index >= 0) return;
    c->m_index = static_cast<int32_t>(Registered().size());
    Registered().push_back(c);
}

// Removes in constant time by moving the last entry into the freed place. Does nothing for a
// collider that is not registered, so the destructor may call it after OnDisable already has.
void Physics3D::Unregister(Collider3D* c) {
    auto& list = Registered();
    int32_t i = c->m_index;
    if (i < 0 || static_cast<size_t>(i) >= list.size() || list[static_cast<size_t>(i)] != c) return;
    list[static_cast<size_t>(i)] = list.back();
    list[static_cast<size_t>(i)]->m_index = i;
    list.pop_back();
    // Has to come after the move: when c is itself the last entry, the line above has just written
    // i back into it.
    c->m_index = -1;
}

int Physics3D::Count() { return static_cast<int>(Registered().size()); }

void Physics3D::ResetForTests() {
    // Colliders that outlive the reset can then register again, and their later Unregister finds
    // nothing to remove.
    for (Collider3D* c : Registered()) c->m_index = -1;
    Registered().clear();
}

int Physics3D::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                          QueryTriggers triggers, std::vector<RaycastHit>& out) {
    out.clear();
    Vector3 dir = direction.normalized();
    // Written as a negated >= so that a NaN distance is rejected as well.
    if (!Finite(origin) || dir.sqrMagnitude() == 0.0f || !(maxDistance >= 0.0f)) return 0;
    maxDistance = std::min(maxDistance, kInfinity);
    for (Collider3D* c : Snapshot()) {
        if (!Passes(c, layerMask, triggers)) continue;
        RaycastHit h;
        if (!c->Raycast(origin, dir, maxDistance, h.distance, h.normal)) continue;
        h.collider = c;
        h.point = origin + dir * h.distance;
        out.push_back(h);
    }
    SortHits(out);
    return static_cast<int>(out.size());
}

int Physics3D::SphereCastAll(Vector3 origin, float radius, Vector3 direction, float maxDistance, uint32_t layerMask,
                             QueryTriggers triggers, std::vector<RaycastHit>& out) {
    out.clear();
    Vector3 dir = direction.normalized();
    if (!Finite(origin) || !(radius >= 0.0f) || !(maxDistance >= 0.0f)) return 0;
    maxDistance = std::min(maxDistance, kInfinity);
    for (Collider3D* c : Snapshot()) {
        if (!Passes(c, layerMask, triggers)) continue;
        // Conservative advancement: moving by the current gap never passes
        // through a convex shape, and converges on the contact.
        float t = 0.0f;
        bool hit = false;
        Vector3 closest;
        // Each step advances by the free gap. A sphere of radius 1 heading straight at a face 5
        // away has gap 4, moves to t = 4, then finds gap 0 and hits. Running out of steps counts
        // as no hit.
        for (int iter = 0; iter < 64; ++iter) {
            Vector3 p = origin + dir * t;
            closest = c->ClosestPoint(p);
            float gap = (closest - p).magnitude() - radius;
            if (gap <= 1e-5f) {
                hit = true;
                break;
            }
            // Without a direction only the overlap at the start is tested.
            if (dir.sqrMagnitude() == 0.0f) break;
            t += gap;
            if (t > maxDistance) break;
        }
        if (!hit) continue;
        RaycastHit h;
        h.collider = c;
        // t is still 0 only if the first test hit, as each advance is larger than 1e-5.
        if (t <= 0.0f) {
            h.distance = 0.0f;
            h.point = origin;
            h.normal = -dir;
        } else {
            h.distance = t;
            h.point = closest;
            Vector3 n = (origin + dir * t) - closest;
            // A zero radius can put the centre right on the contact, leaving no vector to
            // normalize.
            h.normal = n.sqrMagnitude() > 0.0f ? n.normalized() : -dir;
        }
        out.push_back(h);
    }
    SortHits(out);
    return static_cast<int>(out.size());
}

int Physics3D::OverlapSphere(Vector3 center, float radius, uint32_t layerMask, QueryTriggers triggers,
                             std::vector<Collider3D*>& out) {
    out.clear();
    if (!Finite(center) || !(radius >= 0.0f)) return 0;
    for (Collider3D* c : Snapshot()) {
        if (!Passes(c, layerMask, triggers)) continue;
        // Compares squares to avoid a root; a collider just touching the sphere counts.
        if ((c->ClosestPoint(center) - center).sqrMagnitude() <= radius * radius) out.push_back(c);
    }
    return static_cast<int>(out.size());
}

void RegisterPhysics3DComponents() {
    RegisterComponentType<SphereCollider>("SphereCollider");
    RegisterComponentType<BoxCollider>("BoxCollider");
}

}  // namespace engine
