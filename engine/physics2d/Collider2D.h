// Collider components: a circle, box or capsule on a scene object, placed by
// the object's world transform (position, rotation about z, scale) and on the
// object's layer. The shared world (Physics2D) picks up transform and layer
// changes before every trigger step and before a collider's own queries.
//
// Trigger contacts are reported to every active and enabled component on the
// collider's object that implements ITriggerReceiver2D, after each fixed step
// (exits, then enters, then stays, in a stable order). Disabling or destroying
// a collider (or deactivating its object) ends its contacts at once: the
// other sides hear OnTriggerExit2D before the call returns.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/physics2d/PhysicsWorld2D.h"

namespace engine {

class Collider2D;

class ITriggerReceiver2D {
public:
    virtual ~ITriggerReceiver2D() = default;
    virtual void OnTriggerEnter2D(Collider2D* other) {}
    virtual void OnTriggerStay2D(Collider2D* other) {}
    virtual void OnTriggerExit2D(Collider2D* other) {}
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vector2 point;
    Vector2 normal;
    Vector2 centroid;
    float distance = 0.0f;
    float fraction = 0.0f;
    explicit operator bool() const { return collider != nullptr; }
};

// Which colliders a query sees: by layer mask (all layers when not used) and
// with or without triggers.
struct ContactFilter2D {
    bool useLayerMask = false;
    uint32_t layerMask = 0xFFFFFFFFu;
    bool useTriggers = true;

    static ContactFilter2D Layers(uint32_t mask, bool useTriggers = true) { return {true, mask, useTriggers}; }
    QueryFilter2D ToQuery() const { return {useLayerMask ? layerMask : 0xFFFFFFFFu, useTriggers, {}}; }
};

class Collider2D : public Component {
public:
    ~Collider2D() override;

    bool isTrigger() const { return m_isTrigger; }
    void SetTrigger(bool isTrigger);
    Vector2 offset() const { return m_offset; }
    void SetOffset(Vector2 offset);
    // Also report OnTriggerStay2D each step (off by default: it costs a call
    // per contact per step).
    bool reportStay() const { return m_reportStay; }
    void SetReportStay(bool reportStay);

    // Queries on this collider (false / the point itself while disabled).
    bool OverlapPoint(Vector2 point) const;
    Vector2 ClosestPoint(Vector2 point) const;
    bool IsTouching(const Collider2D* other) const;
    // Casts this collider's shape along `direction` over `distance`; hits
    // sorted by distance, at most maxHits, never itself. Returns the count.
    int Cast(Vector2 direction, const ContactFilter2D& filter, std::vector<RaycastHit2D>& results,
             float distance = PhysicsWorld2D::kMaxCastDistance, int maxHits = PhysicsWorld2D::kNoLimit) const;
    // The same hits as Cast, carrying only the collider, distance and
    // fraction (point, normal and centroid zero): cheaper, for every frame.
    int CastColliders(Vector2 direction, const ContactFilter2D& filter, std::vector<RaycastHit2D>& results,
                      float distance = PhysicsWorld2D::kMaxCastDistance, int maxHits = PhysicsWorld2D::kNoLimit) const;
    // The same hits as the world reports them (no copy, for the casts made
    // every frame); HitCollider tells each one's collider.
    int CastColliders(Vector2 direction, const ContactFilter2D& filter, std::vector<CastHit2D>& results,
                      float distance = PhysicsWorld2D::kMaxCastDistance, int maxHits = PhysicsWorld2D::kNoLimit) const;
    static Collider2D* HitCollider(const CastHit2D& hit) { return static_cast<Collider2D*>(hit.userData); }
    Aabb2D bounds() const;

    // The world's handle while enabled.
    ColliderId colliderId() const { return m_id; }
    // Pushes the transform, layer and shape to the world now.
    void SyncNow();

    // Designer fields: "isTrigger" (bool), "offset" ([x, y]), "reportStay"
    // (bool), plus each shape's own.
    void ReadFields(FieldReader& reader) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    Collider2D() = default;
    Collider2D(const Collider2D& other);
    virtual ShapeDef2D LocalShape() const = 0;
    void ShapeChanged();

private:
    friend class Physics2D;
    // The transform's world placement in the plane (as the pose's parts),
    // or the identity without a transform.
    static void CurrentPlacement(const Transform* t, uint64_t moved, uint64_t turned, Vector2& position,
                                 Quaternion& rotation, Vector2& scale);
    // SyncNow with the shared world and its epoch already at hand. With
    // `moves`, a new position alone is added there rather than given to the
    // world; the moves gathered so far go to the world before anything else
    // does, so the world sees every change in the same order.
    // Returns whether the transform's stamps or the layer changed since the
    // last sync (whatever that gave the world).
    // With `objectsKept` (no PlacementWatch::objectChanges since the last
    // sync) the transform is the one synced last and the layer is not read.
    bool SyncWith(PhysicsWorld2D& world, uint64_t epoch, std::vector<PhysicsWorld2D::Move>* moves = nullptr,
                  bool objectsKept = false);
    // Whether a sync now would find nothing changed (the stamps and layer as
    // at the last sync).
    bool Unchanged(uint64_t epoch) const;
    int CastImpl(Vector2 direction, const ContactFilter2D& filter, std::vector<RaycastHit2D>& results, float distance,
                 int maxHits, bool details) const;
    // The world, with this collider synced to it, while it can cast.
    PhysicsWorld2D* ReadyToCast() const;

    bool m_isTrigger = false;
    bool m_reportStay = false;
    Vector2 m_offset;
    ColliderId m_id;
    uint64_t m_worldEpoch = 0;
    // Place in the shared state's list of moving or of resting colliders.
    int32_t m_registryIndex = -1;
    bool m_resting = false;
    uint8_t m_stillSteps = 0;  // syncs in a row that found nothing changed
    // The placement last given to the world. What every sync reads, from
    // m_id to here, is kept together; the rotation and scale, read only
    // when they may have changed, come after.
    Vector2 m_lastPosition;
    int m_lastLayer = 0;
    // The transform chain's stamps at the last sync (Transform::ChainStamps):
    // the placement is unchanged while the first stays, the rotation and
    // scale while the second does.
    const Transform* m_syncedTransform = nullptr;
    uint64_t m_syncedChainVersion = 0;
    uint64_t m_syncedTurnVersion = 0;
    Vector2 m_lastScale{1.0f, 1.0f};
    Quaternion m_lastRotation{0.0f, 0.0f, 0.0f, 1.0f};
    // The trigger receivers on the object, kept until its components change.
    struct Receiver {
        Component* component;
        ITriggerReceiver2D* receiver;
    };
    std::vector<Receiver> m_receivers;
    // The first of them, kept here as well: most objects have one, and the
    // delivery of each event then reads no more than the collider.
    Receiver m_firstReceiver{nullptr, nullptr};
    const GameObject* m_receiversOwner = nullptr;
    uint32_t m_receiversVersion = 0;
    const std::vector<Receiver>& Receivers();
};

class CircleCollider2D final : public Collider2D {
public:
    CircleCollider2D() = default;
    CircleCollider2D(const CircleCollider2D&) = default;
    float radius() const { return m_radius; }
    void SetRadius(float radius);
    void ReadFields(FieldReader& reader) override;  // + "radius"

protected:
    ShapeDef2D LocalShape() const override { return ShapeDef2D::Circle(m_radius, offset()); }

private:
    float m_radius = 0.5f;
};

class BoxCollider2D final : public Collider2D {
public:
    BoxCollider2D() = default;
    BoxCollider2D(const BoxCollider2D&) = default;
    Vector2 size() const { return m_size; }
    void SetSize(Vector2 size);
    void ReadFields(FieldReader& reader) override;  // + "size"

protected:
    ShapeDef2D LocalShape() const override { return ShapeDef2D::Box(m_size, offset()); }

private:
    Vector2 m_size{1.0f, 1.0f};
};

class CapsuleCollider2D final : public Collider2D {
public:
    CapsuleCollider2D() = default;
    CapsuleCollider2D(const CapsuleCollider2D&) = default;
    Vector2 size() const { return m_size; }
    void SetSize(Vector2 size);
    CapsuleDirection2D direction() const { return m_direction; }
    void SetDirection(CapsuleDirection2D direction);
    void ReadFields(FieldReader& reader) override;  // + "size", "direction" ("Vertical" / "Horizontal" or 0 / 1)

protected:
    ShapeDef2D LocalShape() const override { return ShapeDef2D::Capsule(m_size, m_direction, offset()); }

private:
    Vector2 m_size{0.5f, 1.0f};
    CapsuleDirection2D m_direction = CapsuleDirection2D::Vertical;
};

// Registers the collider types by name for templates and scene files.
void RegisterPhysics2DComponents();

// The shared world of the collider components and its frame hook.
class Physics2D {
public:
    static PhysicsWorld2D& world();
    // Adds the trigger step to the frame loop (after each fixed step) once;
    // colliders call it when they first enable.
    static void Install();
    // A fresh world, every layer pair colliding (tests; also a reset hook).
    static void ResetForTests();

    // Pushes every enabled collider's transform and layer to the world.
    // Colliders found unchanged for a few syncs rest: their transforms and
    // parents are watched (PlacementWatch), and they are looked at again
    // only once a watched transform or a layer has changed.
    static void SyncTransforms();
    // When set, every query below syncs first (off: queries see the
    // placements of the last step, or of SyncNow).
    static bool autoSyncTransforms;
    // One trigger step now: sync, recompute contacts, deliver events.
    static void Simulate();

    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    // Component-level queries (results in creation order).
    static int OverlapCircle(Vector2 center, float radius, const ContactFilter2D& filter,
                             std::vector<Collider2D*>& results, int maxHits = PhysicsWorld2D::kNoLimit);
    static Collider2D* OverlapCircle(Vector2 center, float radius, uint32_t layerMask = 0xFFFFFFFFu);
    static int OverlapPoint(Vector2 point, const ContactFilter2D& filter, std::vector<Collider2D*>& results,
                            int maxHits = PhysicsWorld2D::kNoLimit);
    static Collider2D* OverlapPoint(Vector2 point, uint32_t layerMask = 0xFFFFFFFFu);
    // The collider of `results`-style overlap nearest to `point` by closest
    // point (strictly nearer wins, so the first of equals stays).
    static Collider2D* NearestOverlapping(Vector2 point, float radius, const ContactFilter2D& filter);

    static Collider2D* FromId(ColliderId id);

    // Delivers one world event to the receivers on the collider's object
    // (the world's event sink).
    static void Deliver(const TriggerEvent2D& e);
    // The world's event prefetch: what Deliver will read of the collider
    // whose user data this is, fetched in two stages (a hint, nothing else).
    static void FetchForDelivery(void* userData, int stage);

private:
    friend class Collider2D;
    static void Register(Collider2D* c);
    static void Unregister(Collider2D* c);
    // Looks at every resting collider again: the changed ones move again.
    static void WakeResting();
    static uint64_t epoch();
};

}  // namespace engine
