// The 2D collision world: shapes with poses, layers and a trigger flag in a
// dynamic-tree broad phase; overlap, point, distance and shape-cast queries;
// trigger contacts recomputed by Step() and reported as enter / stay / exit
// events. No rigid-body dynamics: colliders are placed by their owners.
//
// Shapes are convex cores with a radius, which is exact for every kind:
//   circle   one point, radius r (scaled by the larger axis scale)
//   capsule  a segment along its direction, radius half the narrow side
//            (a capsule shorter than it is wide is a circle)
//   box      four corners, radius 0
// The narrow phase runs GJK distance and conservative shape casts on these
// cores; nothing is approximated by polygons.
//
// Events come out in a stable order, independent of the tree's internal
// layout: after a step, exits, then enters, then stays, each sorted by the
// pair's creation serials (older collider first), and for every pair the
// older collider's event before the younger's. Colliders are never reused:
// an id of a destroyed collider stays invalid.
//
// Destroying or disabling a collider ends its contacts at once: the other
// colliders get their exit event synchronously, before Destroy/SetEnabled
// returns (the dying collider is still readable during that call); the
// destroyed or disabled collider itself gets none. Events still queued for a
// collider that died, was disabled, or whose pair has ended since are
// skipped, so a callback may destroy or disable anything.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class ShapeKind2D : uint8_t { Circle, Capsule, Box };
enum class CapsuleDirection2D : uint8_t { Vertical, Horizontal };

struct ShapeDef2D {
    ShapeKind2D kind = ShapeKind2D::Circle;
    Vector2 offset;             // in the owner's local space (scaled and rotated with it)
    float radius = 0.5f;        // circle
    Vector2 size{1.0f, 1.0f};   // box and capsule, full width and height
    CapsuleDirection2D direction = CapsuleDirection2D::Vertical;

    static ShapeDef2D Circle(float radius, Vector2 offset = {});
    static ShapeDef2D Box(Vector2 size, Vector2 offset = {});
    static ShapeDef2D Capsule(Vector2 size, CapsuleDirection2D direction = CapsuleDirection2D::Vertical,
                              Vector2 offset = {});
};

// Placement of a collider's owner in the XY plane.
struct Pose2D {
    Vector2 position;
    float angle = 0.0f;        // degrees, counter-clockwise about z
    Vector2 scale{1.0f, 1.0f}; // absolute values are used
};

struct ColliderId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0: none
    bool valid() const { return generation != 0; }
    bool operator==(const ColliderId&) const = default;
};

struct ColliderDesc2D {
    ShapeDef2D shape;
    Pose2D pose;
    int layer = 0;
    bool isTrigger = false;
    bool enabled = true;
    bool reportStay = false;  // stay events for this collider's contacts
    void* userData = nullptr;
};

struct QueryFilter2D {
    uint32_t layerMask = 0xFFFFFFFFu;
    bool includeTriggers = true;
    ColliderId ignore;  // left out (a cast of a collider ignores itself anyway)

    static QueryFilter2D Mask(uint32_t mask, bool includeTriggers = true) { return {mask, includeTriggers, {}}; }
};

struct OverlapHit2D {
    ColliderId collider;
    void* userData = nullptr;
    Vector2 closestPoint;   // nearest point of the collider to the query centre (the centre itself inside)
    float distance = 0.0f;  // from the query centre to closestPoint
};

struct CastHit2D {
    ColliderId collider;
    void* userData = nullptr;
    Vector2 point;           // contact point on the hit collider
    Vector2 normal;          // hit collider's surface normal there, towards the cast shape
    float distance = 0.0f;   // travelled before touching (0 when overlapping at the start)
    float fraction = 0.0f;   // distance / cast distance
    Vector2 centroid;        // where the cast shape's centre is at the hit
};

enum class TriggerEventKind : uint8_t { Enter, Stay, Exit };

struct TriggerEvent2D {
    TriggerEventKind kind = TriggerEventKind::Enter;
    ColliderId self;   // the collider told
    ColliderId other;  // the collider it touches
    void* selfUserData = nullptr;
    void* otherUserData = nullptr;
};

struct Aabb2D {
    Vector2 min;
    Vector2 max;
};

class PhysicsWorld2D {
public:
    using EventSink = std::function<void(const TriggerEvent2D&)>;
    static constexpr int kNoLimit = std::numeric_limits<int>::max();
    // Casts longer than this (or infinite) are cut to it.
    static constexpr float kMaxCastDistance = 1.0e6f;

    PhysicsWorld2D();
    ~PhysicsWorld2D();
    PhysicsWorld2D(const PhysicsWorld2D&) = delete;
    PhysicsWorld2D& operator=(const PhysicsWorld2D&) = delete;

    // Receiver of trigger events (also of the exits sent by Destroy and
    // SetEnabled(false)). Without one, events are dropped.
    void SetEventSink(EventSink sink);
    // Optional: called with the user data of colliders whose events are a
    // few events ahead while a step delivers them, first with stage 0, then
    // (closer) with stage 1, so the sink's side can fetch what it will read
    // (a hint only: it must not change anything).
    using EventPrefetch = void (*)(void* userData, int stage);
    void SetEventPrefetch(EventPrefetch prefetch);

    ColliderId Create(const ColliderDesc2D& desc);
    void Destroy(ColliderId id);
    bool IsValid(ColliderId id) const;
    int Count() const;

    void SetEnabled(ColliderId id, bool enabled);
    void SetPose(ColliderId id, const Pose2D& pose);
    // As SetPose with the angle of `rotation` about z (AngleAboutZ), worked
    // out only once the shape turns with it or Pose() asks: a circle on its
    // owner's centre (every bullet) may turn every step for free.
    void SetPlacement(ColliderId id, Vector2 position, const Quaternion& rotation, Vector2 scale);
    // Moves the collider to `position`, its angle and scale kept: SetPlacement
    // with the rotation and scale it was last given, without comparing them.
    void SetPosition(ColliderId id, Vector2 position);
    // SetPosition of each in turn, in one call (the sync of many colliders).
    struct Move {
        ColliderId id;
        Vector2 position;
    };
    void SetPositions(const Move* moves, size_t count);
    // A hint that the collider is about to be moved: fetches what a move
    // reads and writes of it (nothing else happens).
    void Prefetch(ColliderId id) const;
    // The z of rotation.eulerAngles() alone, in [0, 360).
    static float AngleAboutZ(const Quaternion& rotation);
    void SetShape(ColliderId id, const ShapeDef2D& shape);
    void SetLayer(ColliderId id, int layer);
    void SetTrigger(ColliderId id, bool isTrigger);
    void SetReportStay(ColliderId id, bool reportStay);
    void SetUserData(ColliderId id, void* userData);

    bool IsEnabled(ColliderId id) const;
    bool IsTrigger(ColliderId id) const;
    int Layer(ColliderId id) const;
    void* UserData(ColliderId id) const;
    const ShapeDef2D* Shape(ColliderId id) const;
    Pose2D Pose(ColliderId id) const;
    // World bounds of the shape (zero box for an invalid id).
    Aabb2D Bounds(ColliderId id) const;
    // World centre of the shape (owner position plus transformed offset).
    Vector2 Center(ColliderId id) const;

    // Layer collision matrix for trigger contacts (queries use masks only).
    // Every pair of layers collides by default. Pairs it forbids are never
    // kept by the broad phase; a change takes effect at the next Step.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const;

    // Triggers on a swept layer stay out of the broad-phase tree: at each
    // Step every one of them looks up what it touches with its own box, and
    // queries by mask test them one by one. Contacts, events and query
    // results are the same either way; for many small triggers that move
    // every step and meet few others (bullets) it saves the tree's upkeep.
    void SetSweptTriggers(int layer, bool swept);
    bool SweptTriggers(int layer) const;

    // Queries; disabled colliders are never found. Results are sorted by the
    // colliders' creation order (casts: by distance, then creation order) and
    // cut at maxHits. Each returns the number of hits written to `out`
    // (which is cleared first).
    int OverlapCircle(Vector2 center, float radius, const QueryFilter2D& filter, std::vector<OverlapHit2D>& out,
                      int maxHits = kNoLimit) const;
    int OverlapShape(const ShapeDef2D& shape, const Pose2D& pose, const QueryFilter2D& filter,
                     std::vector<OverlapHit2D>& out, int maxHits = kNoLimit) const;
    int OverlapPoint(Vector2 point, const QueryFilter2D& filter, std::vector<ColliderId>& out,
                     int maxHits = kNoLimit) const;
    // Casts a shape from `pose` along `direction` (normalised here) over
    // `distance`. Colliders the shape overlaps at the start are hits at 0.
    int CastShape(const ShapeDef2D& shape, const Pose2D& pose, Vector2 direction, float distance,
                  const QueryFilter2D& filter, std::vector<CastHit2D>& out, int maxHits = kNoLimit) const;
    // Casts a registered collider's own shape; it never hits itself.
    int Cast(ColliderId self, Vector2 direction, float distance, const QueryFilter2D& filter,
             std::vector<CastHit2D>& out, int maxHits = kNoLimit) const;
    // The same hits in the same order as Cast, carrying only the collider,
    // distance and fraction (point, normal and centroid zero): for callers
    // that only need what lies ahead, every frame.
    int CastColliders(ColliderId self, Vector2 direction, float distance, const QueryFilter2D& filter,
                      std::vector<CastHit2D>& out, int maxHits = kNoLimit) const;

    // Per-collider tests (false / the point itself for an invalid id).
    bool OverlapPoint(ColliderId id, Vector2 point) const;
    Vector2 ClosestPoint(ColliderId id, Vector2 point) const;
    bool Overlaps(ColliderId a, ColliderId b) const;
    float Distance(ColliderId a, ColliderId b) const;

    // Recomputes the trigger contacts (pairs with at least one enabled trigger
    // whose layers collide) and delivers the events of the change.
    void Step();
    // Pairs touching after the last Step (and still alive), sorted.
    std::vector<std::pair<ColliderId, ColliderId>> Contacts() const;

    // Brute force reference for tests and benchmarks: every trigger pair
    // tested by the narrow phase without the broad phase.
    int CountTriggerPairsBruteForce() const;
    // Candidate pairs the broad phase kept at the last Step (enlarged boxes
    // overlapping, one of the two a trigger, their layers allowed to meet),
    // plus the pairs the swept triggers tested, for tests and benchmarks.
    int CandidatePairCount() const;
    // For tests: queries by mask walk the trees alone (no query grid, no
    // scan of a small tree's colliders), the reference they answer as.
    void SetQueriesWalkTreesForTests(bool walk);

private:
    struct Impl;
    std::unique_ptr<Impl> m_;
};

}  // namespace engine
