#include "engine/physics2d/PhysicsWorld2D.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_dynamic_tree.h>

#include <algorithm>
#include <bit>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

ShapeDef2D ShapeDef2D::Circle(float radius, Vector2 offset) {
    ShapeDef2D s;
    s.kind = ShapeKind2D::Circle;
    s.radius = radius;
    s.offset = offset;
    return s;
}

ShapeDef2D ShapeDef2D::Box(Vector2 size, Vector2 offset) {
    ShapeDef2D s;
    s.kind = ShapeKind2D::Box;
    s.size = size;
    s.offset = offset;
    return s;
}

ShapeDef2D ShapeDef2D::Capsule(Vector2 size, CapsuleDirection2D direction, Vector2 offset) {
    ShapeDef2D s;
    s.kind = ShapeKind2D::Capsule;
    s.size = size;
    s.direction = direction;
    s.offset = offset;
    return s;
}

namespace {

// Shapes closer than this count as touching (the tolerance Box2D's own
// overlap test uses).
constexpr float kTouch = 10.0f * b2_epsilon;

float Finite(float v, float fallback = 0.0f) { return std::isfinite(v) ? v : fallback; }

// A shape placed in the world: convex core (1, 2 or 4 points) and a radius.
struct WorldShape {
    b2Vec2 verts[4];
    int count = 1;
    float radius = 0.0f;
    b2Vec2 center{0.0f, 0.0f};

    b2DistanceProxy Proxy() const {
        b2DistanceProxy p;
        p.m_vertices = verts;
        p.m_count = count;
        p.m_radius = radius;
        return p;
    }
    b2AABB Aabb() const {
        b2AABB box;
        box.lowerBound = verts[0];
        box.upperBound = verts[0];
        for (int i = 1; i < count; ++i) {
            box.lowerBound = b2Min(box.lowerBound, verts[i]);
            box.upperBound = b2Max(box.upperBound, verts[i]);
        }
        b2Vec2 r(radius, radius);
        box.lowerBound -= r;
        box.upperBound += r;
        return box;
    }
};

// What placing a shape takes from its definition, scale and angle: the
// rotated offset of its centre and of its core's points from the centre.
// Colliders keep theirs while only their position changes (most moves), so
// a move only adds the position.
struct ShapeFrame {
    b2Vec2 local{0.0f, 0.0f};  // centre from the owner's position
    b2Vec2 arm[4];             // box: corners from the centre; capsule: arm[0], the half axis
    int count = 1;
    float radius = 0.0f;
    bool turns = true;  // false: the same at every angle
};

// Whether a shape's placement depends on its owner's angle: a circle on its
// owner's centre does not turn with it.
bool Turns(const ShapeDef2D& s) { return s.kind != ShapeKind2D::Circle || s.offset.x != 0.0f || s.offset.y != 0.0f; }

inline void MakeFrame(ShapeFrame& f, const ShapeDef2D& s, const Pose2D& pose) {
    float sx = std::fabs(Finite(pose.scale.x, 1.0f));
    float sy = std::fabs(Finite(pose.scale.y, 1.0f));
    float a = Finite(pose.angle) * kDeg2Rad;
    float c = 1.0f, sn = 0.0f;  // exact for the unrotated shapes most colliders are
    const bool turns = Turns(s);
    f.turns = turns;
    if (a != 0.0f && turns) {
        c = std::cos(a);
        sn = std::sin(a);
    }
    auto rot = [&](float x, float y) { return b2Vec2(c * x - sn * y, sn * x + c * y); };
    f.local = rot(Finite(s.offset.x) * sx, Finite(s.offset.y) * sy);
    switch (s.kind) {
        case ShapeKind2D::Circle: {
            f.count = 1;
            f.radius = std::fabs(Finite(s.radius)) * std::max(sx, sy);
            break;
        }
        case ShapeKind2D::Box: {
            float hx = std::fabs(Finite(s.size.x)) * sx * 0.5f;
            float hy = std::fabs(Finite(s.size.y)) * sy * 0.5f;
            f.count = 4;
            f.arm[0] = rot(-hx, -hy);
            f.arm[1] = rot(hx, -hy);
            f.arm[2] = rot(hx, hy);
            f.arm[3] = rot(-hx, hy);
            f.radius = 0.0f;
            break;
        }
        case ShapeKind2D::Capsule: {
            float width = std::fabs(Finite(s.size.x)) * sx;
            float height = std::fabs(Finite(s.size.y)) * sy;
            bool vertical = s.direction == CapsuleDirection2D::Vertical;
            float along = vertical ? height : width;
            float across = vertical ? width : height;
            f.radius = across * 0.5f;
            float half = std::max(0.0f, along * 0.5f - f.radius);
            if (half <= 0.0f) {
                f.count = 1;
            } else {
                f.count = 2;
                f.arm[0] = vertical ? rot(0.0f, half) : rot(half, 0.0f);
            }
            break;
        }
    }
}

inline void PlaceAt(WorldShape& w, const ShapeFrame& f, Vector2 position) {
    w.center = b2Vec2(Finite(position.x) + f.local.x, Finite(position.y) + f.local.y);
    w.count = f.count;
    w.radius = f.radius;
    switch (f.count) {
        case 1: w.verts[0] = w.center; break;
        case 2:
            w.verts[0] = w.center - f.arm[0];
            w.verts[1] = w.center + f.arm[0];
            break;
        default:
            for (int i = 0; i < 4; ++i) w.verts[i] = w.center + f.arm[i];
            break;
    }
}

inline void PlaceInto(WorldShape& w, const ShapeDef2D& s, const Pose2D& pose) {
    ShapeFrame f;
    MakeFrame(f, s, pose);
    PlaceAt(w, f, pose.position);
}

WorldShape Place(const ShapeDef2D& s, const Pose2D& pose) {
    WorldShape w;
    PlaceInto(w, s, pose);
    return w;
}

b2DistanceOutput DistanceBetween(const WorldShape& a, const WorldShape& b, bool useRadii) {
    b2DistanceInput in;
    in.proxyA = a.Proxy();
    in.proxyB = b.Proxy();
    in.transformA.SetIdentity();
    in.transformB.SetIdentity();
    in.useRadii = useRadii;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput out;
    b2Distance(&out, &cache, &in);
    return out;
}

// Inlined: the pair searches test every capsule unit against the bullets near it.
[[gnu::always_inline]] inline float SegmentPointDistanceSq(b2Vec2 a, b2Vec2 b, b2Vec2 p) {
    b2Vec2 ab = b - a;
    float len2 = b2Dot(ab, ab);
    float t = len2 > 0.0f ? std::clamp(b2Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    b2Vec2 d = p - (a + t * ab);
    return b2Dot(d, d);
}

bool CoresOverlap(const WorldShape& a, const WorldShape& b) { return DistanceBetween(a, b, true).distance <= kTouch; }

// Overlap of two placed shapes, with fast paths for the common round shapes
// (inlined: the pair searches call it for every pair whose boxes meet).
[[gnu::always_inline]] inline bool ShapesOverlap(const WorldShape& a, const WorldShape& b) {
    float r = a.radius + b.radius + kTouch;
    if (a.count == 1 && b.count == 1) {
        b2Vec2 d = a.verts[0] - b.verts[0];
        return b2Dot(d, d) <= r * r;
    }
    if (a.count == 1 && b.count == 2) return SegmentPointDistanceSq(b.verts[0], b.verts[1], a.verts[0]) <= r * r;
    if (a.count == 2 && b.count == 1) return SegmentPointDistanceSq(a.verts[0], a.verts[1], b.verts[0]) <= r * r;
    return CoresOverlap(a, b);
}

bool PointInside(const WorldShape& s, b2Vec2 p) {
    WorldShape pt;
    pt.count = 1;
    pt.verts[0] = p;
    pt.center = p;
    return ShapesOverlap(s, pt);
}

b2Vec2 ClosestOnShape(const WorldShape& s, b2Vec2 p) {
    if (PointInside(s, p)) return p;
    WorldShape pt;
    pt.count = 1;
    pt.verts[0] = p;
    pt.center = p;
    return DistanceBetween(pt, s, true).pointB;
}

b2Vec2 Normalized(b2Vec2 v, b2Vec2 fallback) {
    float len = v.Length();
    return len > b2_epsilon ? b2Vec2(v.x / len, v.y / len) : fallback;
}

WorldShape Translated(const WorldShape& s, b2Vec2 by) {
    WorldShape t = s;
    for (int i = 0; i < t.count; ++i) t.verts[i] += by;
    t.center += by;
    return t;
}

// Casts `moving` along `translation` against `target`. Returns false when it
// does not touch within the translation; otherwise the fraction travelled and
// the contact on the target. Initial overlap is a hit at 0.
// Without `details` only the fraction is worked out (point and normal stay
// as they were).
bool CastAgainst(const WorldShape& moving, b2Vec2 translation, const WorldShape& target, float& fraction,
                 b2Vec2& point, b2Vec2& normal, bool details = true) {
    if (ShapesOverlap(moving, target)) {
        fraction = 0.0f;
        if (!details) return true;
        b2Vec2 dir = Normalized(translation, b2Vec2(0.0f, 1.0f));
        b2DistanceOutput d = DistanceBetween(target, moving, true);
        point = d.pointA;
        normal = -dir;
        return true;
    }
    if (moving.count == 1 && target.count == 1) {
        // Two circles: the first fraction at which they count as touching,
        // solved exactly. With f the start offset from the target and T the
        // translation, |f + lambda T| = R; the stable form of the smaller root.
        const float r = moving.radius + target.radius + kTouch;
        const b2Vec2 f = moving.verts[0] - target.verts[0];
        const float a = b2Dot(translation, translation);
        const float b = 2.0f * b2Dot(f, translation);
        const float c = b2Dot(f, f) - r * r;
        if (!(a > 0.0f) || b >= 0.0f) return false;  // not moving, or moving away
        const float disc = b * b - 4.0f * a * c;
        if (disc < 0.0f) return false;                // passes by
        const float q = -0.5f * (b - std::sqrt(disc));
        const float lambda = std::max(0.0f, c / q);
        if (lambda > 1.0f) return false;
        fraction = lambda;
        if (!details) return true;
        const b2Vec2 dir = Normalized(translation, b2Vec2(0.0f, 1.0f));
        const b2Vec2 at = moving.verts[0] + lambda * translation;
        normal = Normalized(at - target.verts[0], -dir);
        point = target.verts[0] + target.radius * normal;
        return true;
    }
    // Box2D's cast stops where the cores are `sigma` apart and keeps a skin
    // of its own around thin shapes; putting both radii on the target makes
    // sigma the true sum wherever the radii allow, and the refinement below
    // closes any remaining gap (two boxes) exactly.
    const b2Vec2 dir = Normalized(translation, b2Vec2(0.0f, 1.0f));
    float radiusSum = moving.radius + target.radius;
    b2ShapeCastInput in;
    WorldShape inflated = target;
    inflated.radius = radiusSum;
    WorldShape core = moving;
    core.radius = 0.0f;
    in.proxyA = inflated.Proxy();
    in.proxyB = core.Proxy();
    in.transformA.SetIdentity();
    in.transformB.SetIdentity();
    in.translationB = translation;
    b2ShapeCastOutput out;
    if (!b2ShapeCast(&out, &in)) return false;
    float lambda = std::clamp(out.lambda, 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i) {
        b2DistanceOutput d = DistanceBetween(target, Translated(moving, lambda * translation), true);
        if (d.distance <= kTouch) break;
        b2Vec2 n = Normalized(d.pointA - d.pointB, dir);  // from the moving shape towards the target
        float approach = b2Dot(translation, n);
        if (approach <= b2_epsilon) return false;
        lambda += d.distance / approach;
        if (lambda > 1.0f) return false;
    }
    fraction = lambda;
    if (!details) return true;
    WorldShape at = Translated(moving, lambda * translation);
    b2DistanceOutput cores = DistanceBetween(target, at, false);
    normal = Normalized(cores.pointB - cores.pointA, -dir);
    point = cores.pointA + target.radius * normal;
    return true;
}

// CastAgainst without details, out of line: the casts of circles call it
// for their other targets only.
[[gnu::noinline]] bool CastAgainstLean(const WorldShape& moving, b2Vec2 translation, const WorldShape& target,
                                       float& fraction) {
    b2Vec2 point(0.0f, 0.0f), normal(0.0f, 0.0f);
    return CastAgainst(moving, translation, target, fraction, point, normal, false);
}

Vector2 ToV(b2Vec2 v) { return {v.x, v.y}; }
b2Vec2 ToB(Vector2 v) { return b2Vec2(v.x, v.y); }

}  // namespace

struct PhysicsWorld2D::Impl {
    struct Slot {
        uint32_t generation = 1;
        uint32_t serial = 0;
        bool alive = false;
        ColliderDesc2D desc;
        WorldShape world;
        // The frame of the shape at frameScale and frameAngle (while
        // frameValid: a new shape needs a new one).
        ShapeFrame frame;
        // From the start of the slot to changedAt: what a move (SetPosition,
        // the sync of most colliders) reads and writes, on as few lines as
        // the shape and its frame allow.
        int32_t proxy = b2_nullNode;
        uint8_t tree = 0;  // which tree holds the proxy
        int32_t member = -1;  // place in members[tree] while it has a proxy
        // Place in sweptList[sweptLayer] of a trigger kept out of the trees
        // (-1: none).
        int32_t swept = -1;
        uint8_t sweptLayer = 0;
        // Steps done when its shape, place, layer or trigger flag last
        // changed (or it last looked for new pairs).
        uint64_t changedAt = 0;
        Vector2 frameScale;
        float frameAngle = 0.0f;
        bool frameValid = false;
        // The rotation of the last SetPlacement (while rotationSet);
        // desc.pose.angle is its angle unless angleDeferred.
        bool rotationSet = false;
        bool angleDeferred = false;
        Quaternion rotation;
        // Steps done when its tree box last changed.
        uint64_t boxChangedAt = 0;
        // Pairs of `contacts` it is in: a collider with none ends no contact
        // when it goes.
        uint32_t contactCount = 0;
        // Steps done when its contacts were last ended at once (Destroy,
        // SetEnabled(false)).
        uint64_t contactsEndedAt = 0;
    };
    struct Pair {
        uint32_t loSerial, hiSerial;
        uint32_t lo, hi;  // slot indexes
        bool operator<(const Pair& o) const {
            return loSerial != o.loSerial ? loSerial < o.loSerial : hiSerial < o.hiSerial;
        }
        bool operator==(const Pair& o) const { return loSerial == o.loSerial && hiSerial == o.hiSerial; }
    };

    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    // One tree per layer and trigger flag (solids 2L, triggers 2L + 1; the
    // last two hold colliders on a layer out of range, which nothing meets),
    // so a collider's pairs and a query by mask only walk the trees of the
    // layers they can meet: bullets never see each other.
    static constexpr int kOffLayer = 32;
    static constexpr int kTreeCount = 2 * (kOffLayer + 1);
    b2DynamicTree trees[kTreeCount];
    int treeSize[kTreeCount] = {};
    uint32_t filled[2] = {0, 0};  // layers with solids / triggers in their tree
    // Layers whose triggers stay out of the trees: each step every one of
    // them looks up its own pairs, and queries scan them one by one.
    uint32_t sweptLayers = 0;
    uint32_t sweptFilled = 0;  // swept layers with triggers in their list
    // What the per-step pair search reads of a collider, kept contiguous so
    // it walks these arrays rather than the large slots: its current (tight)
    // box, slot index and serial. Boxes are updated by every Refresh.
    struct Member {
        b2AABB box;
        uint32_t index, serial;
    };
    std::vector<Member> sweptList[32];
    // The placed core of each swept trigger, by its place in sweptList: what
    // the pair search tests a round trigger with, without its slot.
    struct Core {
        b2Vec2 point;
        float radius;
        int32_t count;
    };
    std::vector<Core> sweptCores[32];
    static Core CoreOf(const WorldShape& w) { return {w.verts[0], w.radius, w.count}; }
    // The pairs a swept trigger made at the last step, in `sweptFound`, by
    // slot index (valid while step is stepsDone and the serial is the
    // slot's own): every contact it has now is among them, as contacts are
    // only made by a step. begin is the last of them, and sweptNext leads
    // from each to the one before. Apart from the slots: the pair search
    // writes one for every pair it finds.
    struct Partners {
        uint32_t begin = 0, count = 0, serial = 0;
        uint64_t step = 0;
    };
    std::vector<Partners> partners;
    std::vector<Member> members[kTreeCount];  // the colliders of each tree
    std::vector<Pair> sweptPairs;  // scratch of FindTriggerPairs
    std::vector<Pair> merged;      // scratch of FindTriggerPairs
    // The swept pairs of the last step in the order they were found: what a
    // trigger's partnersBegin points at; sweptNext chains each trigger's.
    std::vector<Pair> sweptFound;
    std::vector<uint32_t> sweptNext;
    std::vector<size_t> endAt;     // scratch of EndContacts
    int sweptTested = 0;           // pairs the swept triggers tested at the last step
    uint32_t nextSerial = 1;
    int count = 0;
    uint32_t matrix[32];
    // Sorted. A contact ended between steps (EndContacts) stays in place,
    // serials and all so the list stays sorted, with kEnded as its `lo`
    // until the next step leaves it out: ending a contact moves nothing.
    std::vector<Pair> contacts;
    static constexpr uint32_t kEnded = UINT32_MAX;
    static bool Ended(const Pair& p) { return p.lo == kEnded; }
    EventSink sink;
    EventPrefetch eventPrefetch = nullptr;
    // The delivery of the events of `pending` is at `k`: fetch the slots of
    // the pairs a few ahead, and have the sink's side fetch what it reads of
    // their colliders, nearer.
    template <class Pending>
    [[gnu::always_inline]] void FetchAhead(const std::vector<Pending>& pending, size_t k) const {
        auto slot = [this](uint32_t i) {
            const Slot* s = slots.data() + i;
            __builtin_prefetch(&s->alive);
            __builtin_prefetch(&s->desc.userData);
            __builtin_prefetch(&s->contactsEndedAt);
        };
        auto user = [this](uint32_t i, int stage) {
            const Slot& s = slots[i];
            if (s.alive && s.desc.userData) eventPrefetch(s.desc.userData, stage);
        };
        if (k + 8 < pending.size()) {
            slot(pending[k + 8].pair.lo);
            slot(pending[k + 8].pair.hi);
        }
        if (!eventPrefetch) return;
        if (k + 5 < pending.size()) {
            user(pending[k + 5].pair.lo, 0);
            user(pending[k + 5].pair.hi, 0);
        }
        if (k + 2 < pending.size()) {
            user(pending[k + 2].pair.lo, 1);
            user(pending[k + 2].pair.hi, 1);
        }
    }
    // Exits of the step being delivered; a collider destroyed or disabled
    // meanwhile has its undelivered ones sent at once.
    struct PendingExit {
        Pair pair;
        bool done[2];
    };
    std::vector<PendingExit> pendingExits;
    // Enters of the step being delivered (sorted); a side whose enter was not
    // sent yet hears no exit when the pair ends early.
    std::vector<PendingExit> pendingEnters;
    bool stepping = false;

    // True (and the enter dropped) when `serial`'s side of the pair has not
    // been told about the enter yet.
    bool DropUnsentEnter(const Pair& pair, uint32_t serial) {
        PendingExit key{pair, {false, false}};
        auto it = std::lower_bound(pendingEnters.begin(), pendingEnters.end(), key,
                                   [](const PendingExit& a, const PendingExit& b) { return a.pair < b.pair; });
        if (it == pendingEnters.end() || !(it->pair == pair)) return false;
        int side = pair.loSerial == serial ? 0 : 1;
        bool unsent = !it->done[side];
        it->done[side] = true;
        return unsent;
    }

    std::vector<uint32_t> moved;       // slots whose tree box was (re)inserted since the last step
    uint64_t stepsDone = 0;
    // Marks the slot as changed since the last step and looking for new pairs.
    void MarkMoved(uint32_t index) {
        slots[index].changedAt = stepsDone;
        slots[index].boxChangedAt = stepsDone;
        moved.push_back(index);
    }
    std::vector<Pair> candidatePairs;  // sorted

    // Scratch.
    mutable std::vector<int32_t> candidates;
    // A cast's hit while sorting: small, as most casts sort several (the
    // packed monsters); the contact of a detailed cast is in castDetails.
    // Hits sort by fraction, then serial: one key, the fraction's bits (a
    // fraction is never negative, so its bits order as it does) above the
    // serial.
    struct Found {
        uint64_t key;
        uint32_t slot;
        uint32_t detail;
        static uint64_t Key(float fraction, uint32_t serial) {
            // + 0.0f: a -0 fraction sorts as the 0 it equals.
            return (static_cast<uint64_t>(std::bit_cast<uint32_t>(fraction + 0.0f)) << 32) | serial;
        }
        float fraction() const { return std::bit_cast<float>(static_cast<uint32_t>(key >> 32)); }
    };
    struct FoundDetail {
        b2Vec2 point, normal;
    };
    mutable std::vector<Found> castScratch;
    mutable std::vector<FoundDetail> castDetails;
    std::vector<Pair> fresh;
    std::vector<Pair> exits, enters, stays;  // scratch of Step
    int stayReporters = 0;                    // alive colliders asking for stay events

    Impl() {
        for (auto& m : matrix) m = 0xFFFFFFFFu;
    }

    Slot* Get(ColliderId id) {
        if (!id.valid() || id.index >= slots.size()) return nullptr;
        Slot& s = slots[id.index];
        return (s.alive && s.generation == id.generation) ? &s : nullptr;
    }
    const Slot* Get(ColliderId id) const { return const_cast<Impl*>(this)->Get(id); }
    ColliderId IdOf(uint32_t index) const { return {index, slots[index].generation}; }

    bool Collide(int a, int b) const {
        if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
        return (matrix[a] >> b) & 1u;
    }

    static int TreeOf(const ColliderDesc2D& d) {
        int layer = d.layer >= 0 && d.layer < 32 ? d.layer : kOffLayer;
        return 2 * layer + (d.isTrigger ? 1 : 0);
    }
    b2DynamicTree& TreeOf(const Slot& s) { return trees[s.tree]; }
    const b2DynamicTree& TreeOf(const Slot& s) const { return trees[s.tree]; }

    void AddProxy(Slot& s, uint32_t index) {
        s.tree = static_cast<uint8_t>(TreeOf(s.desc));
        const b2AABB box = s.world.Aabb();
        s.proxy = trees[s.tree].CreateProxy(box, reinterpret_cast<void*>(static_cast<uintptr_t>(index)));
        std::vector<Member>& list = members[s.tree];
        s.member = static_cast<int32_t>(list.size());
        list.push_back({box, index, s.serial});
        ++treeVersion[s.tree];
        if (QueryGrid* q = queryGrids[s.tree].get(); q && q->valid) q->Added(static_cast<uint32_t>(list.size() - 1));
        if (treeSize[s.tree]++ == 0 && s.tree < 2 * kOffLayer) filled[s.tree & 1] |= 1u << (s.tree / 2);
        MarkMoved(index);
    }
    void RemoveProxy(Slot& s) {
        if (s.proxy == b2_nullNode) return;
        trees[s.tree].DestroyProxy(s.proxy);
        s.proxy = b2_nullNode;
        std::vector<Member>& list = members[s.tree];
        const auto at = static_cast<size_t>(s.member);
        if (QueryGrid* q = queryGrids[s.tree].get(); q && q->valid)
            q->Removed(static_cast<uint32_t>(at), static_cast<uint32_t>(list.size() - 1));
        list[at] = list.back();
        slots[list[at].index].member = static_cast<int32_t>(at);
        list.pop_back();
        s.member = -1;
        ++treeVersion[s.tree];
        if (--treeSize[s.tree] == 0 && s.tree < 2 * kOffLayer) filled[s.tree & 1] &= ~(1u << (s.tree / 2));
    }
    bool WantsSwept(const ColliderDesc2D& d) const {
        return d.isTrigger && d.layer >= 0 && d.layer < 32 && ((sweptLayers >> d.layer) & 1u);
    }
    void AddSwept(Slot& s, uint32_t index) {
        s.sweptLayer = static_cast<uint8_t>(s.desc.layer);
        std::vector<Member>& list = sweptList[s.sweptLayer];
        s.swept = static_cast<int32_t>(list.size());
        list.push_back({s.world.Aabb(), index, s.serial});
        sweptCores[s.sweptLayer].push_back(CoreOf(s.world));
        sweptFilled |= 1u << s.sweptLayer;
    }
    void RemoveSwept(Slot& s) {
        if (s.swept < 0) return;
        std::vector<Member>& list = sweptList[s.sweptLayer];
        std::vector<Core>& cores = sweptCores[s.sweptLayer];
        const auto at = static_cast<size_t>(s.swept);
        list[at] = list.back();
        cores[at] = cores.back();
        slots[list[at].index].swept = static_cast<int32_t>(at);
        list.pop_back();
        cores.pop_back();
        if (list.empty()) sweptFilled &= ~(1u << s.sweptLayer);
        s.swept = -1;
    }
    bool Placed(const Slot& s) const { return s.proxy != b2_nullNode || s.swept >= 0; }
    // An enabled collider into its tree, or its swept list.
    void Place(Slot& s, uint32_t index) {
        if (WantsSwept(s.desc)) AddSwept(s, index);
        else AddProxy(s, index);
    }
    void Unplace(Slot& s) {
        RemoveProxy(s);
        RemoveSwept(s);
    }
    // After a layer or trigger change: into the tree (or swept list) it
    // belongs to now, and looking for the pairs it can make there.
    void Rehome(Slot& s, uint32_t index) {
        if (!Placed(s)) return;
        if (WantsSwept(s.desc)) {
            if (s.swept >= 0 && s.sweptLayer == s.desc.layer) return;
        } else if (s.proxy != b2_nullNode && TreeOf(s.desc) == s.tree) {
            MarkMoved(index);
            return;
        }
        Unplace(s);
        Place(s, index);
    }

    bool Passes(const Slot& s, const QueryFilter2D& f, uint32_t index) const {
        if (!s.alive || !s.desc.enabled) return false;
        if (f.ignore.valid() && f.ignore.index == index && f.ignore.generation == s.generation) return false;
        if (!f.includeTriggers && s.desc.isTrigger) return false;
        int layer = s.desc.layer;
        return layer >= 0 && layer < 32 && ((f.layerMask >> layer) & 1u);
    }

    // True while a moved shape's tree box can stay as it is: the shape is
    // still inside it, so every pair it can make is kept already, and the
    // box is not much larger than the shape's motion calls for. Box2D's own
    // test reinserts a steady mover once it is 4 margins past its old place,
    // before it reaches the front of its box; this one lets it fly to the
    // front, and still shrinks a box stretched by a jump once the collider
    // is back to small steps.
    static bool KeepsTreeBox(const b2AABB& treeBox, const b2AABB& box, b2Vec2 displacement) {
        if (!treeBox.Contains(box)) return false;
        float slack = 5.0f * b2_aabbExtension +
                      2.0f * b2_aabbMultiplier * std::max(std::fabs(displacement.x), std::fabs(displacement.y));
        b2AABB loose;
        loose.lowerBound = box.lowerBound - b2Vec2(slack, slack);
        loose.upperBound = box.upperBound + b2Vec2(slack, slack);
        return loose.Contains(treeBox);
    }

    // Places the collider at its pose and updates what holds its box. Inlined
    // (most calls are moves of a swept trigger or a collider whose frame
    // stays); the rarer work is out of line.
    [[gnu::always_inline]] inline void Refresh(Slot& s, uint32_t index) {
        const Pose2D& pose = s.desc.pose;
        if (!s.frameValid || !(pose.scale == s.frameScale) || (s.frame.turns && !(pose.angle == s.frameAngle)))
            RefreshFrame(s);
        RefreshPosition(s, index);
    }
    // Refresh after a change of the pose's position alone: every Refresh
    // leaves the frame made for the pose's scale and angle, so it still is.
    [[gnu::always_inline]] inline void RefreshPosition(Slot& s, uint32_t index) {
        const b2Vec2 oldCenter = s.world.center;
        PlaceAt(s.world, s.frame, s.desc.pose.position);
        s.changedAt = stepsDone;
        if (!s.desc.enabled) return;
        const b2AABB box = s.world.Aabb();
        if (s.swept >= 0) {  // a swept trigger looks up its pairs every step
            sweptList[s.sweptLayer][static_cast<size_t>(s.swept)].box = box;
            sweptCores[s.sweptLayer][static_cast<size_t>(s.swept)] = CoreOf(s.world);
            return;
        }
        RefreshInTree(s, index, box, oldCenter);
    }
    [[gnu::noinline]] static void RefreshFrame(Slot& s) {
        MakeFrame(s.frame, s.desc.shape, s.desc.pose);
        s.frameScale = s.desc.pose.scale;
        s.frameAngle = s.desc.pose.angle;
        s.frameValid = true;
    }
    [[gnu::noinline]] void RefreshInTree(Slot& s, uint32_t index, const b2AABB& box, b2Vec2 oldCenter) {
        if (s.proxy == b2_nullNode) {
            Place(s, index);
            return;
        }
        members[s.tree][static_cast<size_t>(s.member)].box = box;
        ++treeVersion[s.tree];
        if (QueryGrid* q = queryGrids[s.tree].get(); q && q->valid) q->Moved(static_cast<uint32_t>(s.member), box);
        if (KeepsTreeBox(TreeOf(s).GetFatAABB(s.proxy), box, s.world.center - oldCenter)) {
            return;
        } else if (TreeOf(s).MoveProxy(s.proxy, box, s.world.center - oldCenter)) {
            MarkMoved(index);  // its enlarged box changed: look for new neighbours
        }
    }

    // Slot indexes of the colliders whose enlarged boxes overlap `box`, from
    // the trees of the layers in `layerMask`, solids, triggers or both, and
    // (unless `swept` is off) the swept triggers of those layers. A query by
    // mask (`swept` on) may take a tree's colliders from its query grid
    // instead: those whose own boxes grown by the trees' margin overlap, a
    // subset of what the tree gives that still holds every collider the
    // exact tests can accept.
    void Query(const b2AABB& box, uint32_t layerMask, bool solids, bool triggers, bool swept = true) const {
        candidates.clear();
        if (swept) {
            for (int trigger = solids ? 0 : 1; trigger < (triggers ? 2 : 1); ++trigger) {
                for (uint32_t bits = layerMask & filled[trigger]; bits != 0; bits &= bits - 1) {
                    const int tree = 2 * std::countr_zero(bits) + trigger;
                    if (walkTreesOnly) QueryTree(tree, box);
                    else if (const QueryGrid* q = UsableQueryGrid(tree)) q->Find(members[tree], box, candidates);
                    else if (members[tree].size() < kQueryGridMinColliders) ScanMembers(tree, box);
                    else QueryTree(tree, box);
                }
            }
            QuerySwept(box, layerMask, triggers);
            return;
        }
        for (int trigger = solids ? 0 : 1; trigger < (triggers ? 2 : 1); ++trigger) {
            for (uint32_t bits = layerMask & filled[trigger]; bits != 0; bits &= bits - 1) {
                QueryTree(2 * std::countr_zero(bits) + trigger, box);
            }
        }
    }
    void QueryTree(int tree, const b2AABB& box) const {
        struct Cb {
            const b2DynamicTree* tree;
            std::vector<int32_t>* out;
            bool QueryCallback(int32_t proxy) {
                out->push_back(static_cast<int32_t>(reinterpret_cast<uintptr_t>(tree->GetUserData(proxy))));
                return true;
            }
        } cb{&trees[tree], &candidates};
        cb.tree->Query(&cb, box);
    }
    bool walkTreesOnly = false;  // see SetQueriesWalkTreesForTests
    // A tree too small for a query grid, by mask: its colliders one by one,
    // taken as the grid takes them (their own boxes grown by the margin
    // meeting `box`), which is cheaper than the walk down the tree's
    // overlapping enlarged boxes.
    void ScanMembers(int tree, const b2AABB& box) const {
        const b2Vec2 margin(b2_aabbExtension, b2_aabbExtension);
        const OverlapTest grown(b2AABB{box.lowerBound - margin, box.upperBound + margin});
        for (const Member& m : members[tree])
            if (grown.Overlaps(m.box)) candidates.push_back(static_cast<int32_t>(m.index));
    }
    void QuerySwept(const b2AABB& box, uint32_t layerMask, bool triggers) const {
        if (!triggers) return;
        // Swept triggers by their boxes grown by the trees' margin, so they
        // are found wherever a tree would have found them.
        const b2Vec2 margin(b2_aabbExtension, b2_aabbExtension);
        for (uint32_t bits = layerMask & sweptFilled; bits != 0; bits &= bits - 1) {
            for (const Member& e : sweptList[std::countr_zero(bits)]) {
                b2AABB b = e.box;
                b.lowerBound -= margin;
                b.upperBound += margin;
                if (b2TestOverlap(b, box)) candidates.push_back(static_cast<int32_t>(e.index));
            }
        }
    }

    // The pairs of the swept triggers, found afresh each step. For a swept
    // layer meeting no swept layer, see FindPairsByCollider; otherwise the tree
    // colliders of the layers a swept layer meets are binned by their boxes
    // (grown by kGridMargin, so rounding never loses a touching pair) into a
    // grid of square cells over their joint bounds (a collider covering many
    // cells is tested against every trigger); each trigger looks into the
    // cells its own box covers, and a pair met in several cells is taken in
    // one only (the cell of the two boxes' common lower corner). Pairs of two
    // swept triggers are tested directly and kept by the older one. Only the
    // touching pairs come out, sorted, so the grid's layout cannot show.
    struct GridEntry {
        b2AABB box;
        uint32_t slot;
        uint32_t tag;      // its serial (pair search) or its place in members (query grids)
        int32_t cx0, cy0;  // the collider's lowest cell
    };
    struct Grid {
        b2Vec2 origin{0.0f, 0.0f};
        float inv = 1.0f;
        int32_t width = 1, height = 1;
        std::vector<uint32_t> start;      // per cell, into entries; one more at the end
        std::vector<GridEntry> entries;   // by cell
        std::vector<GridEntry> big;       // tested against every trigger
        std::vector<GridEntry> binned;    // scratch: the entries to bin
        std::vector<uint32_t> cellOf;     // scratch

        // Cells are clamped to the grid: the same monotone mapping for the
        // colliders and the triggers, so a pair whose boxes overlap always
        // shares its reference cell.
        int32_t Column(float x) const { return Clamp((x - origin.x) * inv, width); }
        int32_t Row(float y) const { return Clamp((y - origin.y) * inv, height); }
        static int32_t Clamp(float v, int32_t n) {
            if (!(v > 0.0f)) return 0;  // NaN included
            if (v >= static_cast<float>(n - 1)) return n - 1;
            return static_cast<int32_t>(v);
        }
    };
    // Per axis, a box looking into the cells b0.. meets an entry first in
    // max(its start, b0); an entry of cell c starts at c or before, so that
    // is c when c is b0 or the entry starts at c: when its start is at least
    // FirstMetFrom(c, b0).
    static int32_t FirstMetFrom(int32_t c, int32_t b0) { return c == b0 ? 0 : c; }
    // Calls `visit` with each entry of the cells `box` covers, once each: in
    // the cell where the box first meets it. `entries` and `start` are the
    // grid's arrays, passed as locals the visits cannot alias.
    // `g` is the grid, or a CellMap of it.
    template <class Cells, class Visit>
    [[gnu::always_inline]] static void VisitCells(const Cells& g, const GridEntry* entries, const uint32_t* start,
                                                  const b2AABB& box, Visit&& visit) {
        const size_t width = static_cast<size_t>(g.width);
        const int32_t bx0 = g.Column(box.lowerBound.x), by0 = g.Row(box.lowerBound.y);
        const int32_t bx1 = g.Column(box.upperBound.x), by1 = g.Row(box.upperBound.y);
        for (int32_t cy = by0; cy <= by1; ++cy) {
            const int32_t ty = FirstMetFrom(cy, by0);
            for (int32_t cx = bx0; cx <= bx1; ++cx) {
                const size_t c = static_cast<size_t>(cy) * width + static_cast<size_t>(cx);
                const int32_t tx = FirstMetFrom(cx, bx0);
                for (const GridEntry *e = entries + start[c], *end = entries + start[c + 1]; e != end; ++e)
                    if (e->cx0 >= tx && e->cy0 >= ty) visit(*e);
            }
        }
    }
    // A grid's mapping from places to cells as values, for a loop that
    // pushes while it maps (the pushes could alias the grid's own fields, so
    // it would read them again for every box). The same cells as the grid's.
    struct CellMap {
        b2Vec2 origin;
        float inv;
        int32_t width, height;
        float lastColumn, lastRow;
        explicit CellMap(const Grid& g) : CellMap(g.origin, g.inv, g.width, g.height) {}
        CellMap(b2Vec2 origin_, float inv_, int32_t width_, int32_t height_)
            : origin(origin_), inv(inv_), width(width_), height(height_),
              lastColumn(static_cast<float>(width_ - 1)), lastRow(static_cast<float>(height_ - 1)) {}
        int32_t Column(float x) const { return Clamp((x - origin.x) * inv, width, lastColumn); }
        int32_t Row(float y) const { return Clamp((y - origin.y) * inv, height, lastRow); }
        static int32_t Clamp(float v, int32_t n, float last) {
            if (!(v > 0.0f)) return 0;  // NaN included
            if (v >= last) return n - 1;
            return static_cast<int32_t>(v);
        }
    };
    // b2TestOverlap(a, b) in comparisons only: x - y > 0 exactly when x > y
    // (infinities and NaN included).
    [[gnu::always_inline]] static bool BoxesOverlap(const b2AABB& a, const b2AABB& b) {
        return !(b.lowerBound.x > a.upperBound.x || b.lowerBound.y > a.upperBound.y ||
                 a.lowerBound.x > b.upperBound.x || a.lowerBound.y > b.upperBound.y);
    }
    Grid grid;
    // What the pair grid was built from: it is kept while the layers met
    // and the trees' versions (bumped by every change of a member or its
    // box; their sum grows with any of them) are the same, as for still units.
    bool gridBuilt = false;
    uint32_t gridMeets = 0;
    uint64_t gridVersion = 0;
    uint64_t treeVersion[kTreeCount] = {};
    static constexpr int kMaxCellsPerBox = 16;
    static constexpr float kGridMargin = 1.0e-3f;
    // Cell side of the trigger bins in mean trigger sizes (at least).
    static constexpr float kTriggerCellShare = 1.0f;

    // The narrow phase of a swept trigger and a collider whose boxes meet.
    // `aw` is the trigger's placed shape.
    [[gnu::always_inline]] static void TestSweptPair(const Slot* slotData, Member a, const WorldShape& aw, uint32_t j,
                                                     uint32_t jSerial, std::vector<Pair>& out, int& tested) {
        ++tested;
        const WorldShape& bw = slotData[j].world;
        const bool aLo = a.serial < jSerial;
        if (!ShapesOverlap(aLo ? aw : bw, aLo ? bw : aw)) return;
        out.push_back(aLo ? Pair{a.serial, jSerial, a.index, j} : Pair{jSerial, a.serial, j, a.index});
    }

    // Bins the tree colliders of the layers in `meets`.
    void BuildGrid(uint32_t meets) {
        uint64_t version = 0;
        for (uint32_t bits = meets; bits != 0; bits &= bits - 1) {
            const int layer = std::countr_zero(bits);
            version += treeVersion[2 * layer] + treeVersion[2 * layer + 1];
        }
        if (gridBuilt && gridMeets == meets && gridVersion == version) return;
        gridBuilt = true;
        gridMeets = meets;
        gridVersion = version;
        Grid& g = grid;
        g.binned.clear();
        g.big.clear();
        g.entries.clear();
        b2AABB bounds;
        const float extent = GrownColliders(meets, bounds, [&g](const b2AABB& box, const Member& m) {
            g.binned.push_back({box, m.index, m.serial, 0, 0});
        });
        Bin(g, bounds, extent);
    }

    // Hands each tree collider of the layers in `meets` to `take` with its
    // box grown by kGridMargin.
    template <class Take>
    void ForGrownColliders(uint32_t meets, Take&& take) const {
        const b2Vec2 pad(kGridMargin, kGridMargin);
        for (int trigger = 0; trigger < 2; ++trigger)
            for (uint32_t bits = meets & filled[trigger]; bits != 0; bits &= bits - 1)
                for (const Member& m : members[2 * std::countr_zero(bits) + trigger])
                    take(b2AABB{m.box.lowerBound - pad, m.box.upperBound + pad}, m);
    }

    // ForGrownColliders that also makes `bounds` the grown boxes' joint box
    // (zero without any) and returns the sum of their larger sides.
    template <class Take>
    float GrownColliders(uint32_t meets, b2AABB& bounds, Take&& take) const {
        bounds.lowerBound.SetZero();
        bounds.upperBound.SetZero();
        bool first = true;
        float extent = 0.0f;
        ForGrownColliders(meets, [&](const b2AABB& box, const Member& m) {
            bounds = first ? box
                           : b2AABB{b2Min(bounds.lowerBound, box.lowerBound), b2Max(bounds.upperBound, box.upperBound)};
            first = false;
            extent += std::max(box.upperBound.x - box.lowerBound.x, box.upperBound.y - box.lowerBound.y);
            take(box, m);
        });
        return extent;
    }

    // Sizes the grid to the entries in `binned` (their joint bounds and the
    // sum of their larger sides) and bins them.
    static void Bin(Grid& g, const b2AABB& bounds, float extent) {
        g.big.clear();
        g.entries.clear();
        if (g.binned.empty()) {
            g.width = g.height = 1;
            g.start.assign(2, 0);
            return;
        }
        const float n = static_cast<float>(g.binned.size());
        const float w = bounds.upperBound.x - bounds.lowerBound.x, h = bounds.upperBound.y - bounds.lowerBound.y;
        // Cells about a collider's size, at most four per collider (and 64).
        const float maxCells = std::max(64.0f, 4.0f * n);
        float cell = std::max(extent / n, std::sqrt(w * h / maxCells));
        if (!std::isfinite(cell) || !(cell > 1.0e-3f)) cell = std::isfinite(cell) ? 1.0e-3f : b2_maxFloat;
        g.origin = bounds.lowerBound;
        g.inv = 1.0f / cell;
        const float cols = std::floor(std::min(w * g.inv, maxCells)) + 1.0f;
        const float rows = std::floor(std::min(h * g.inv, maxCells / cols)) + 1.0f;
        g.width = std::isfinite(cols) ? static_cast<int32_t>(cols) : 1;
        g.height = std::isfinite(rows) ? static_cast<int32_t>(rows) : 1;
        const size_t cells = static_cast<size_t>(g.width) * static_cast<size_t>(g.height);
        g.start.assign(cells + 1, 0);
        g.cellOf.clear();
        size_t keep = 0;
        for (GridEntry e : g.binned) {
            e.cx0 = g.Column(e.box.lowerBound.x);
            e.cy0 = g.Row(e.box.lowerBound.y);
            const int32_t cx1 = g.Column(e.box.upperBound.x), cy1 = g.Row(e.box.upperBound.y);
            if ((cx1 - e.cx0 + 1) * (cy1 - e.cy0 + 1) > kMaxCellsPerBox) {
                g.big.push_back(e);
                continue;
            }
            g.binned[keep++] = e;
            for (int32_t cy = e.cy0; cy <= cy1; ++cy)
                for (int32_t cx = e.cx0; cx <= cx1; ++cx) ++g.start[static_cast<size_t>(cy) * g.width + cx + 1];
        }
        g.binned.resize(keep);
        for (size_t c = 0; c < cells; ++c) g.start[c + 1] += g.start[c];
        g.entries.resize(g.start[cells]);
        g.cellOf.assign(g.start.begin(), g.start.end() - 1);  // next free place per cell
        for (const GridEntry& e : g.binned) {
            const int32_t cx1 = g.Column(e.box.upperBound.x), cy1 = g.Row(e.box.upperBound.y);
            for (int32_t cy = e.cy0; cy <= cy1; ++cy)
                for (int32_t cx = e.cx0; cx <= cx1; ++cx)
                    g.entries[g.cellOf[static_cast<size_t>(cy) * g.width + cx]++] = e;
        }
    }

    // BoxesOverlap(box, b) for many boxes against one `b`: its four
    // comparisons at once where SSE is there. Each box is loaded as
    // (lower x, lower y, -upper x, -upper y) and compared against
    // (upper x, upper y, -lower x, -lower y) of `b`: any lane greater is a
    // side apart (negating is exact, so the comparisons are BoxesOverlap's).
    struct OverlapTest {
#if defined(__SSE2__)
        __m128 flip, against;
        explicit OverlapTest(const b2AABB& b)
            : flip(_mm_set_ps(-0.0f, -0.0f, 0.0f, 0.0f)),
              against(_mm_xor_ps(_mm_set_ps(b.lowerBound.y, b.lowerBound.x, b.upperBound.y, b.upperBound.x), flip)) {}
        [[gnu::always_inline]] bool Overlaps(const b2AABB& box) const {
            const __m128 v = _mm_xor_ps(_mm_loadu_ps(&box.lowerBound.x), flip);
            return _mm_movemask_ps(_mm_cmpgt_ps(v, against)) == 0;
        }
#else
        b2AABB against;
        explicit OverlapTest(const b2AABB& b) : against(b) {}
        bool Overlaps(const b2AABB& box) const { return BoxesOverlap(box, against); }
#endif
    };

    // A tree's colliders binned for the queries by mask, for a tree queried
    // often (the monsters' casts along their roads, every frame): a few cells
    // instead of the tree's walk down its heavily overlapping enlarged boxes.
    // Each collider is binned by its box grown by the trees' margin and some
    // slack, under its place in members. A collider whose box (grown by the
    // margin) leaves its binned box, or that comes to a place after the grid
    // was built, is "escaped": its entries are skipped and it is looked at
    // one by one. Too many of them drop the grid; it is rebuilt once the tree
    // is queried a few times.
    struct QueryGrid {
        bool valid = false;
        int queriesSinceDrop = 0;
        Grid grid;
        std::vector<b2AABB> loose;          // by place in members: the box it was binned with
        std::vector<uint8_t> escaped;       // by place: its entries are stale
        std::vector<uint32_t> escapedList;  // the places of escaped members, each once
        size_t escapeLimit = 0;

        void Escape(uint32_t place) {
            escaped[place] = 1;
            escapedList.push_back(place);
            if (escapedList.size() > escapeLimit) valid = false;
        }
        void Moved(uint32_t place, const b2AABB& box) {
            if (escaped[place]) return;
            const b2Vec2 margin(b2_aabbExtension, b2_aabbExtension);
            if (!loose[place].Contains(b2AABB{box.lowerBound - margin, box.upperBound + margin})) Escape(place);
        }
        // A member at the new last place.
        void Added(uint32_t place) {
            if (place >= escaped.size()) {
                escaped.resize(place + 1, 1);
                loose.resize(place + 1);
            }
            Escape(place);
        }
        // The member at `at` goes and the one at `last` takes its place.
        void Removed(uint32_t at, uint32_t last) {
            auto unlist = [&](uint32_t place) {
                auto it = std::find(escapedList.begin(), escapedList.end(), place);
                if (it != escapedList.end()) escapedList.erase(it);
            };
            unlist(last);  // no member there any more
            if (at == last) {
                escaped[at] = 1;
                return;
            }
            escaped[last] = 1;
            if (!escaped[at]) Escape(at);  // an escaped place is listed already
        }
        void Find(const std::vector<Member>& list, const b2AABB& box, std::vector<int32_t>& out) const {
            const Grid& g = grid;
            const b2Vec2 margin(b2_aabbExtension, b2_aabbExtension);
            // Kept in locals: the pushes below could alias them.
            const Member* const members = list.data();
            const uint8_t* const isEscaped = escaped.data();
            const GridEntry* const entries = g.entries.data();
            const uint32_t* const start = g.start.data();
            // A member is taken when its box grown by the margin meets `box`:
            // its own box is tested against `box` grown once instead (the
            // same test but for rounding, far below the margin, so every
            // collider the exact tests accept is still found).
            const OverlapTest grown(b2AABB{box.lowerBound - margin, box.upperBound + margin}), binned(box);
            auto test = [&](uint32_t place) {
                const Member& m = members[place];
                if (grown.Overlaps(m.box)) out.push_back(static_cast<int32_t>(m.index));
            };
            // A binned member's box grown by the margin lies inside its
            // binned box (the entry's): members whose binned box misses `box`
            // are passed over without a look at them; the others are tested
            // by their own boxes, which say more, in the cell where the
            // binned box is first met.
            auto visit = [&](const GridEntry& e) {
                if (binned.Overlaps(e.box) && !isEscaped[e.tag]) test(e.tag);
            };
            for (const GridEntry& e : g.big) visit(e);
            VisitCells(g, entries, start, box, visit);
            for (uint32_t place : escapedList) test(place);
        }
    };
    mutable std::unique_ptr<QueryGrid> queryGrids[kTreeCount];
    static constexpr size_t kQueryGridMinColliders = 32;
    static constexpr int kQueryGridAfterQueries = 4;
    static constexpr float kQueryGridSlack = 0.1f;

    void DropQueryGrid(int tree) {
        if (QueryGrid* q = queryGrids[tree].get()) {
            q->valid = false;
            q->queriesSinceDrop = 0;
        }
    }
    // The tree's query grid, built when it pays; null: walk the tree.
    // Inline: a valid grid is the answer to most queries; the rest is out of line.
    [[gnu::always_inline]] const QueryGrid* UsableQueryGrid(int tree) const {
        const QueryGrid* q = queryGrids[tree].get();
        if (q && q->valid && members[tree].size() >= kQueryGridMinColliders) return q;
        return BuildQueryGrid(tree);
    }
    [[gnu::noinline]] const QueryGrid* BuildQueryGrid(int tree) const {
        const std::vector<Member>& list = members[tree];
        if (list.size() < kQueryGridMinColliders) return nullptr;
        std::unique_ptr<QueryGrid>& q = queryGrids[tree];
        if (!q) q = std::make_unique<QueryGrid>();
        if (q->valid) return q.get();
        if (++q->queriesSinceDrop < kQueryGridAfterQueries) return nullptr;
        Grid& g = q->grid;
        g.binned.clear();
        q->loose.clear();
        const float grow = b2_aabbExtension + kQueryGridSlack;
        const b2Vec2 pad(grow, grow);
        b2AABB bounds;
        bounds.lowerBound.SetZero();
        bounds.upperBound.SetZero();
        float extent = 0.0f;
        for (size_t k = 0; k < list.size(); ++k) {
            const b2AABB box{list[k].box.lowerBound - pad, list[k].box.upperBound + pad};
            bounds = k == 0 ? box : b2AABB{b2Min(bounds.lowerBound, box.lowerBound), b2Max(bounds.upperBound, box.upperBound)};
            extent += std::max(box.upperBound.x - box.lowerBound.x, box.upperBound.y - box.lowerBound.y);
            g.binned.push_back({box, list[k].index, static_cast<uint32_t>(k), 0, 0});
            q->loose.push_back(box);
        }
        Bin(g, bounds, extent);
        q->escaped.assign(list.size(), 0);
        q->escapedList.clear();
        q->escapeLimit = std::max<size_t>(8, list.size() / 4);
        q->valid = true;
        return q.get();
    }

    // The swept pairs, sorted: `sweptFound` itself when they were found in
    // order, else `scratch` with them sorted.
    const std::vector<Pair>& FindSweptPairs(std::vector<Pair>& scratch) {
        std::vector<Pair>& found = sweptFound;
        found.clear();
        int tested = 0;
        bool inOrder = true;
        const b2Vec2 touch(2.0f * kTouch, 2.0f * kTouch);
        const b2Vec2 margin(b2_aabbExtension, b2_aabbExtension);
        for (uint32_t layers = sweptFilled; layers != 0; layers &= layers - 1) {
            const int layer = std::countr_zero(layers);
            const uint32_t meets = matrix[layer];
            const uint32_t sweptMet = meets & sweptFilled;
            if (sweptMet == 0) {
                FindPairsByCollider(layer, meets, found, tested, inOrder);
                continue;
            }
            // Triggers that may meet other swept triggers: each looks into
            // the grid of the tree colliders and at every swept trigger met.
            inOrder = false;
            BuildGrid(meets);
            // Kept in locals: the pushes below could alias the grid's fields.
            const CellMap cells(grid);
            const GridEntry* const entries = grid.entries.data();
            const uint32_t* const start = grid.start.data();
            const GridEntry* const bigBegin = grid.big.data();
            const GridEntry* const bigEnd = bigBegin + grid.big.size();
            const Slot* const slotData = slots.data();
            for (const Member& member : sweptList[layer]) {
                const Member a = member;  // a value the pushes cannot alias
                const WorldShape& aw = slotData[a.index].world;
                b2AABB box = a.box;
                box.lowerBound -= touch;
                box.upperBound += touch;
                for (const GridEntry* e = bigBegin; e != bigEnd; ++e)
                    if (BoxesOverlap(e->box, box)) TestSweptPair(slotData, a, aw, e->slot, e->tag, found, tested);
                VisitCells(cells, entries, start, box, [&](const GridEntry& e) {
                    if (BoxesOverlap(e.box, box)) TestSweptPair(slotData, a, aw, e.slot, e.tag, found, tested);
                });
                for (uint32_t bits = sweptMet; bits != 0; bits &= bits - 1) {
                    for (const Member& o : sweptList[std::countr_zero(bits)]) {
                        if (o.index == a.index || o.serial < a.serial) continue;
                        b2AABB other = o.box;
                        other.lowerBound -= margin;
                        other.upperBound += margin;
                        if (b2TestOverlap(other, box)) TestSweptPair(slotData, a, aw, o.index, o.serial, found, tested);
                    }
                }
            }
        }
        sweptTested = tested;
        // Found in order already when every pair's older side is the tree
        // collider (the units, older than the bullets they meet).
        if (inOrder) return found;
        SortPairs(found, scratch);
        return scratch;
    }

    // The pairs of the swept triggers of a layer that meets no swept
    // triggers, found from the other side: the triggers are binned by their
    // lower corners (one cell each, a box rarely larger than the rest tested
    // by every collider), and each tree collider met, in serial order, looks
    // into the cells a trigger touching it can start in, one run of cells
    // per row. Each pair is met once, so no pair needs to be told apart from
    // a copy, and the grid costs one entry per trigger. A collider's pairs
    // are sorted as they come, so while the older side of each pair is the
    // tree collider the whole list comes out sorted (`inOrder` stays).
    // Every trigger with pairs gets its partners chained, for EndContacts.
    // A binned trigger's slot, serial and core: read only once its box meets
    // the collider's, so the scan of a cell reads boxes alone.
    struct TriggerInfo {
        uint32_t index, serial;
        Core core;
    };
    struct TriggerBins {
        std::vector<uint32_t> start;     // per cell, into boxes and info; one more at the end
        std::vector<uint32_t> fill;      // scratch: next free place per cell
        std::vector<uint32_t> cellOf;    // scratch: per trigger, its cell (kNoCell: in big)
        std::vector<b2AABB> boxes;       // by cell, boxes grown by the touch tolerance
        std::vector<TriggerInfo> info;   // by cell, as boxes
        std::vector<b2AABB> bigBoxes;    // tested by every collider
        std::vector<TriggerInfo> bigInfo;
        float extent = 0.0f;             // mean larger side of the binned triggers, last time
    };
    static constexpr uint32_t kNoCell = UINT32_MAX;
    // Up to this many triggers on a layer are tested against each collider
    // without bins.
    static constexpr size_t kFewTriggers = 24;
    TriggerBins triggerBins;
    std::vector<Member> metList;  // scratch: the tree colliders met, by serial
#if defined(__SSE2__)
    // Scratch: a layer's few triggers' boxes grown by the touch tolerance,
    // four to a quad, side by side, so a collider tests four at once.
    struct BoxQuad {
        float lowerX[4], lowerY[4], upperX[4], upperY[4];
    };
    std::vector<BoxQuad> fewQuads;
#endif
    // Scratch: the triggers touching one collider.
    struct Hit {
        uint32_t serial, slot;
        bool operator<(const Hit& o) const { return serial < o.serial; }
    };
    std::vector<Hit> hits;

    // The pairs of collider `m` with the triggers in `hits` (touching it),
    // out in order, each chained to its trigger.
    [[gnu::always_inline]] inline void EmitHits(const Member& m, std::vector<Pair>& found, bool& inOrder) {
        Partners* const partnerData = partners.data();
        if (hits.empty()) return;
        // The collider's pairs are in order when its triggers are (the
        // older side of each is the older of the collider and the
        // trigger, so the trigger's serial orders them either way).
        // Most colliders have a few.
        if (hits.size() > 12) {
            std::sort(hits.begin(), hits.end());
        } else {
            for (size_t k = 1; k < hits.size(); ++k) {
                const Hit h = hits[k];
                size_t to = k;
                for (; to > 0 && h.serial < hits[to - 1].serial; --to) hits[to] = hits[to - 1];
                hits[to] = h;
            }
        }
        // Each pair out, chained to its trigger.
        const size_t first = found.size();
        found.resize(first + hits.size());
        sweptNext.resize(found.size());
        Pair* const out = found.data();
        uint32_t* const next = sweptNext.data();
        for (size_t k = 0; k < hits.size(); ++k) {
            const Hit h = hits[k];
            const size_t at = first + k;
            out[at] = h.serial < m.serial ? Pair{h.serial, m.serial, h.slot, m.index}
                                          : Pair{m.serial, h.serial, m.index, h.slot};
            Partners& s = partnerData[h.slot];
            if (s.step != stepsDone || s.serial != h.serial) {
                s.step = stepsDone;
                s.serial = h.serial;
                s.count = 0;
            }
            next[at] = s.begin;
            s.begin = static_cast<uint32_t>(at);
            ++s.count;
        }
        if (first != 0 && !(out[first - 1] < out[first])) inOrder = false;
    }

    void FindPairsByCollider(int layer, uint32_t meets, std::vector<Pair>& found, int& tested, bool& inOrder) {
        const std::vector<Member>& triggers = sweptList[layer];
        const Core* const cores = sweptCores[layer].data();
        std::vector<Member>& met = metList;
        met.clear();
        if (triggers.empty()) return;
        const b2Vec2 touch(2.0f * kTouch, 2.0f * kTouch);
        const bool few = triggers.size() <= kFewTriggers;
        b2AABB bounds;
        float metExtent = 0.0f;
        if (few) {
            // Only the colliders whose boxes meet the triggers' joint box can
            // touch one: the others are left out before sorting.
            b2AABB reach = triggers.front().box;
            for (const Member& t : triggers)
                reach = b2AABB{b2Min(reach.lowerBound, t.box.lowerBound), b2Max(reach.upperBound, t.box.upperBound)};
            const OverlapTest reached(b2AABB{reach.lowerBound - touch, reach.upperBound + touch});
            // Without the joint bounds and extent only the bins need.
            ForGrownColliders(meets, [&met, &reached](const b2AABB& box, const Member& m) {
                if (reached.Overlaps(box)) met.push_back({box, m.index, m.serial});
            });
        } else {
            metExtent = GrownColliders(
                meets, bounds, [&met](const b2AABB& box, const Member& m) { met.push_back({box, m.index, m.serial}); });
        }
        if (met.empty()) return;
        auto bySerial = [](const Member& a, const Member& b) { return a.serial < b.serial; };
        if (!std::is_sorted(met.begin(), met.end(), bySerial)) std::sort(met.begin(), met.end(), bySerial);
        if (partners.size() < slots.size()) partners.resize(slots.size());
        const Slot* const slotData = slots.data();
        // A round trigger is tested by its core (its slot's own shape, the
        // same numbers); another shape by its slot.
        auto test = [&](const Member& m, const WorldShape& mw, const TriggerInfo& t) __attribute__((always_inline)) {
            ++tested;
            const bool triggerLo = t.serial < m.serial;
            bool touching;
            if (t.core.count == 1) {
                WorldShape tw;
                tw.verts[0] = t.core.point;
                tw.radius = t.core.radius;
                touching = ShapesOverlap(triggerLo ? tw : mw, triggerLo ? mw : tw);
            } else {
                const WorldShape& tw = slotData[t.index].world;
                touching = ShapesOverlap(triggerLo ? tw : mw, triggerLo ? mw : tw);
            }
            if (touching) hits.push_back({t.serial, t.index});
        };
        if (few) {
            // Few triggers: each collider tests every one of them by its box,
            // without binning them. The same pairs are tested, the same found.
            const Member* const list = triggers.data();
            const size_t count = triggers.size();
#if defined(__SSE2__)
            // The grown boxes once, four to a quad; each collider compares
            // its box with four at a time, as OverlapTest does (a side apart
            // when any comparison holds; NaNs compare false there too), and
            // tests the triggers met in their order.
            const size_t quadCount = (count + 3) / 4;
            fewQuads.resize(quadCount);
            BoxQuad* const quads = fewQuads.data();
            for (size_t i = 0; i < count; ++i) {
                const b2AABB box{list[i].box.lowerBound - touch, list[i].box.upperBound + touch};
                BoxQuad& q = quads[i / 4];
                q.lowerX[i % 4] = box.lowerBound.x;
                q.lowerY[i % 4] = box.lowerBound.y;
                q.upperX[i % 4] = box.upperBound.x;
                q.upperY[i % 4] = box.upperBound.y;
            }
            for (const Member& collider : met) {
                const Member m = collider;  // a value the pushes cannot alias
                const WorldShape& mw = slotData[m.index].world;
                const __m128 upperX = _mm_set1_ps(m.box.upperBound.x), upperY = _mm_set1_ps(m.box.upperBound.y);
                const __m128 lowerX = _mm_set1_ps(m.box.lowerBound.x), lowerY = _mm_set1_ps(m.box.lowerBound.y);
                hits.clear();
                for (size_t k = 0; k < quadCount; ++k) {
                    const BoxQuad& q = quads[k];
                    const __m128 apart =
                        _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(_mm_loadu_ps(q.lowerX), upperX),
                                            _mm_cmpgt_ps(_mm_loadu_ps(q.lowerY), upperY)),
                                  _mm_or_ps(_mm_cmpgt_ps(lowerX, _mm_loadu_ps(q.upperX)),
                                            _mm_cmpgt_ps(lowerY, _mm_loadu_ps(q.upperY))));
                    const size_t first = 4 * k;
                    const unsigned lanes = count - first >= 4 ? 0xfu : (1u << (count - first)) - 1u;
                    for (unsigned bits = ~static_cast<unsigned>(_mm_movemask_ps(apart)) & lanes; bits != 0;
                         bits &= bits - 1) {
                        const size_t i = first + static_cast<size_t>(std::countr_zero(bits));
                        test(m, mw, TriggerInfo{list[i].index, list[i].serial, cores[i]});
                    }
                }
                if (!hits.empty()) EmitHits(m, found, inOrder);
            }
            return;
#endif
            for (const Member& collider : met) {
                const Member m = collider;  // a value the pushes cannot alias
                const WorldShape& mw = slotData[m.index].world;
                const OverlapTest meetsBox(m.box);
                hits.clear();
                for (size_t i = 0; i < count; ++i) {
                    const b2AABB box{list[i].box.lowerBound - touch, list[i].box.upperBound + touch};
                    if (meetsBox.Overlaps(box)) test(m, mw, TriggerInfo{list[i].index, list[i].serial, cores[i]});
                }
                if (!hits.empty()) EmitHits(m, found, inOrder);
            }
            return;
        }

        // Cells over the colliders' joint bounds (triggers outside are
        // clamped to its edge cells), about a trigger wide.
        TriggerBins& g = triggerBins;
        const float n = static_cast<float>(triggers.size());
        const float w = bounds.upperBound.x - bounds.lowerBound.x, h = bounds.upperBound.y - bounds.lowerBound.y;
        const float maxCells = std::max(64.0f, 2.0f * n);
        float cell = std::max(kTriggerCellShare * g.extent, std::sqrt(w * h / maxCells));
        if (!std::isfinite(cell) || !(cell > 1.0e-3f)) cell = std::isfinite(cell) ? 1.0e-3f : b2_maxFloat;
        const float inv = 1.0f / cell;
        const float cols = std::floor(std::min(w * inv, maxCells)) + 1.0f;
        const float rows = std::floor(std::min(h * inv, maxCells / cols)) + 1.0f;
        const int32_t width = std::isfinite(cols) ? static_cast<int32_t>(cols) : 1;
        const int32_t height = std::isfinite(rows) ? static_cast<int32_t>(rows) : 1;
        const CellMap map(bounds.lowerBound, inv, width, height);
        const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
        // Triggers larger than this go to `big`: one of them would widen
        // every collider's look-up.
        const float limit = std::max(4.0f * cell, 2.0f * metExtent / static_cast<float>(met.size()));

        g.start.assign(cells + 1, 0);
        g.cellOf.resize(triggers.size());
        g.bigBoxes.clear();
        g.bigInfo.clear();
        float reachX = 0.0f, reachY = 0.0f, extent = 0.0f;
        uint32_t* const start = g.start.data();
        for (size_t i = 0; i < triggers.size(); ++i) {
            const b2AABB box{triggers[i].box.lowerBound - touch, triggers[i].box.upperBound + touch};
            const float dx = box.upperBound.x - box.lowerBound.x, dy = box.upperBound.y - box.lowerBound.y;
            if (!(dx <= limit && dy <= limit)) {  // NaN and infinities too
                g.cellOf[i] = kNoCell;
                g.bigBoxes.push_back(box);
                g.bigInfo.push_back({triggers[i].index, triggers[i].serial, cores[i]});
                continue;
            }
            reachX = std::max(reachX, dx);
            reachY = std::max(reachY, dy);
            extent += std::max(dx, dy);
            const uint32_t c = static_cast<uint32_t>(map.Row(box.lowerBound.y)) * static_cast<uint32_t>(width) +
                               static_cast<uint32_t>(map.Column(box.lowerBound.x));
            g.cellOf[i] = c;
            ++start[c + 1];
        }
        const size_t binnedCount = triggers.size() - g.bigBoxes.size();
        g.extent = binnedCount != 0 ? extent / static_cast<float>(binnedCount) : 0.0f;
        for (size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
        g.boxes.resize(start[cells]);
        g.info.resize(start[cells]);
        g.fill.assign(g.start.begin(), g.start.end() - 1);
        {
            b2AABB* const boxes = g.boxes.data();
            TriggerInfo* const info = g.info.data();
            uint32_t* const fill = g.fill.data();
            const uint32_t* const cellOf = g.cellOf.data();
            for (size_t i = 0; i < triggers.size(); ++i) {
                const uint32_t c = cellOf[i];
                if (c == kNoCell) continue;
                const uint32_t at = fill[c]++;
                boxes[at] = b2AABB{triggers[i].box.lowerBound - touch, triggers[i].box.upperBound + touch};
                info[at] = {triggers[i].index, triggers[i].serial, cores[i]};
            }
        }
        // A trigger meeting a collider starts at most its own size before
        // the collider's lower edge: the reaches are a little over the
        // largest sizes, so rounding never loses one.
        reachX = reachX * 1.00001f;
        reachY = reachY * 1.00001f;

        // Kept in locals: the pushes below could alias the bins' fields.
        const b2AABB* const boxes = g.boxes.data();
        const TriggerInfo* const info = g.info.data();
        const b2AABB* const bigBoxes = g.bigBoxes.data();
        const TriggerInfo* const bigInfo = g.bigInfo.data();
        const size_t bigCount = g.bigBoxes.size();
        const size_t stride = static_cast<size_t>(width);
        for (const Member& collider : met) {
            const Member m = collider;  // a value the pushes cannot alias
            const WorldShape& mw = slotData[m.index].world;
            const OverlapTest meets(m.box);
            hits.clear();
            auto visit = [&](const b2AABB& box, const TriggerInfo& t) {
                if (meets.Overlaps(box)) test(m, mw, t);
            };
            for (size_t k = 0; k < bigCount; ++k) visit(bigBoxes[k], bigInfo[k]);
            const int32_t c0 = map.Column(m.box.lowerBound.x - reachX), c1 = map.Column(m.box.upperBound.x);
            const int32_t r0 = map.Row(m.box.lowerBound.y - reachY), r1 = map.Row(m.box.upperBound.y);
            for (int32_t r = r0; r <= r1; ++r) {
                const size_t row = static_cast<size_t>(r) * stride;
                for (size_t k = start[row + static_cast<size_t>(c0)], end = start[row + static_cast<size_t>(c1) + 1];
                     k != end; ++k)
                    visit(boxes[k], info[k]);
            }
            EmitHits(m, found, inOrder);
        }
    }

    // Sorts pairs as std::sort does (by the older serial, then the younger),
    // for the swept pairs: they come out by trigger and share few older
    // colliders (the units the bullets touch), so they are counted into one
    // group per older collider, the groups put in serial order, and each
    // small group sorted by the younger serial. A slot's serial is fixed
    // during a step, so grouping by slot is grouping by serial.
    std::vector<uint32_t> groupOf;  // per slot while sorting; kNoGroup otherwise
    std::vector<std::pair<uint32_t, uint32_t>> groupKeys;  // (serial, slot), by group as first met
    std::vector<uint32_t> groupCount, groupNext;           // by group as first met
    static constexpr uint32_t kNoGroup = UINT32_MAX;
    // `v` is left as it is; `sorted` gets the pairs sorted.
    void SortPairs(const std::vector<Pair>& v, std::vector<Pair>& sorted) {
        if (v.size() < 32) {
            sorted.assign(v.begin(), v.end());
            std::sort(sorted.begin(), sorted.end());
            return;
        }
        if (groupOf.size() < slots.size()) groupOf.resize(slots.size(), kNoGroup);
        uint32_t* const groupOfSlot = groupOf.data();
        // One pass numbers the groups as they are first met and counts them.
        groupKeys.clear();
        groupCount.clear();
        for (const Pair& p : v) {
            uint32_t g = groupOfSlot[p.lo];
            if (g == kNoGroup) {
                g = static_cast<uint32_t>(groupKeys.size());
                groupOfSlot[p.lo] = g;
                groupKeys.push_back({p.loSerial, p.lo});
                groupCount.push_back(0);
            }
            ++groupCount[g];
        }
        std::sort(groupKeys.begin(), groupKeys.end());
        // Each group's place, in serial order.
        groupNext.resize(groupKeys.size());
        uint32_t* const next = groupNext.data();
        const uint32_t* const count = groupCount.data();
        uint32_t at = 0;
        for (const auto& key : groupKeys) {
            const uint32_t g = groupOfSlot[key.second];
            next[g] = at;
            at += count[g];
        }
        sorted.resize(v.size());
        Pair* const out = sorted.data();
        for (const Pair& p : v) out[next[groupOfSlot[p.lo]]++] = p;
        for (const auto& key : groupKeys) {
            uint32_t& g = groupOfSlot[key.second];
            Pair* const last = out + next[g];  // each group's end, after the pass above
            Pair* const first = last - count[g];
            g = kNoGroup;
            if (last - first > 24) {
                std::sort(first, last);
                continue;
            }
            for (Pair* it = first + 1; it < last; ++it) {
                const Pair p = *it;
                Pair* to = it;
                for (; to > first && p.hiSerial < (to - 1)->hiSerial; --to) *to = *(to - 1);
                *to = p;
            }
        }
    }

    // Ends every contact of `index` and tells the other colliders.
    std::vector<uint32_t> endScratch;
    void EndContacts(uint32_t index) {
        slots[index].contactsEndedAt = stepsDone;
        // Nothing to end: no contact now, no exit of this step still queued.
        if (slots[index].contactCount == 0 && pendingExits.empty()) return;
        uint32_t serial = slots[index].serial;
        std::vector<uint32_t> others;
        others.swap(endScratch);  // a callback below may end contacts again
        others.clear();
        // A swept trigger knows whom it touched at the last step: look those
        // pairs up rather than scan every contact (the same pairs, in the
        // same order; all of them, or the scan below).
        bool ended = false;
        const Slot& me = slots[index];
        const Partners* mine = index < partners.size() ? &partners[index] : nullptr;
        if (me.contactCount != 0 && mine && mine->step == stepsDone && mine->serial == serial) {
            endAt.clear();
            for (uint32_t n = 0, k = mine->begin; n < mine->count; ++n, k = sweptNext[k]) {
                const Pair key = sweptFound[k];
                auto it = std::lower_bound(contacts.begin(), contacts.end(), key);
                if (it != contacts.end() && *it == key && !Ended(*it))
                    endAt.push_back(static_cast<size_t>(it - contacts.begin()));
            }
            if (endAt.size() == me.contactCount) {
                std::sort(endAt.begin(), endAt.end());
                for (size_t at : endAt) {
                    const Pair p = contacts[at];
                    const bool selfIsLo = p.loSerial == serial;
                    const uint32_t other = selfIsLo ? p.hi : p.lo;
                    const uint32_t otherSerial = selfIsLo ? p.hiSerial : p.loSerial;
                    --slots[other].contactCount;
                    DropUnsentEnter(p, serial);
                    if (!DropUnsentEnter(p, otherSerial)) others.push_back(other);
                    contacts[at].lo = kEnded;
                }
                slots[index].contactCount = 0;
                ended = true;
            }
        }
        if (!ended && slots[index].contactCount != 0) {
            for (Pair& c : contacts) {
                if (Ended(c) || (c.loSerial != serial && c.hiSerial != serial)) continue;
                const Pair p = c;
                bool selfIsLo = p.loSerial == serial;
                uint32_t other = selfIsLo ? p.hi : p.lo;
                uint32_t otherSerial = selfIsLo ? p.hiSerial : p.loSerial;
                --slots[other].contactCount;
                DropUnsentEnter(p, serial);
                if (!DropUnsentEnter(p, otherSerial)) others.push_back(other);
                c.lo = kEnded;
            }
            slots[index].contactCount = 0;
        }
        struct Keep {
            std::vector<uint32_t>& from;
            std::vector<uint32_t>& into;
            ~Keep() {
                if (into.capacity() < from.capacity()) into.swap(from);
            }
        } keep{others, endScratch};
        if (!sink) return;
        ColliderId self = IdOf(index);
        for (size_t k = 0; k < pendingExits.size(); ++k) {
            PendingExit& pe = pendingExits[k];
            int mine = pe.pair.loSerial == serial ? 0 : (pe.pair.hiSerial == serial ? 1 : -1);
            if (mine < 0) continue;
            pe.done[mine] = true;
            if (pe.done[1 - mine]) continue;
            pe.done[1 - mine] = true;
            others.push_back(mine == 0 ? pe.pair.hi : pe.pair.lo);
        }
        for (uint32_t o : others) {
            const Slot& other = slots[o];
            if (!other.alive || !other.desc.enabled) continue;
            TriggerEvent2D e{TriggerEventKind::Exit, IdOf(o), self, other.desc.userData, slots[index].desc.userData};
            auto s = sink;  // the sink may be replaced from inside
            s(e);
        }
    }

    // Whether a pair the step found, both sides still alive, still touches
    // while its events are delivered: during the delivery contacts only go,
    // all those of a collider at once (EndContacts), so the pair is there
    // unless one side had its contacts ended since the step began.
    bool StillTouching(const Pair& p) const {
        return slots[p.lo].contactsEndedAt != stepsDone && slots[p.hi].contactsEndedAt != stepsDone;
    }

    // A cast's hits by key. Most casts have a handful, sorted by insertion
    // in place (std::sort's set-up costs more than that).
    static void SortFound(Found* found, size_t count) {
        if (count > 16) {
            std::sort(found, found + count, [](const Found& a, const Found& b) { return a.key < b.key; });
            return;
        }
        for (size_t i = 1; i < count; ++i) {
            const Found f = found[i];
            size_t k = i;
            for (; k > 0 && f.key < found[k - 1].key; --k) found[k] = found[k - 1];
            found[k] = f;
        }
    }

    // The hits of a circle cast along `translation` (not zero) without
    // details, as CastAgainst finds them: the monsters' casts, every frame,
    // among circles mostly. A loop of its own keeps what it reads in
    // registers; circle targets are solved in place by CastAgainst's own
    // arithmetic, the others by CastAgainst. `self` is left out.
    static size_t CircleHits(const WorldShape& moving, b2Vec2 translation, const Slot* slotData,
                             const int32_t* candidateData, size_t candidateCount, uint32_t self, ColliderId ignore,
                             Found* found) {
        const b2Vec2 from = moving.verts[0];
        const float radius = moving.radius;
        const float a = b2Dot(translation, translation);
        size_t count = 0;
        for (size_t c = 0; c < candidateCount; ++c) {
            const auto j = static_cast<uint32_t>(candidateData[c]);
            if (j == self) continue;
            const Slot& s = slotData[j];
            if (ignore.valid() && ignore.index == j && ignore.generation == s.generation) continue;
            const WorldShape& target = s.world;
            float fraction = 0.0f;
            if (target.count == 1) {
                const float r = radius + target.radius + kTouch;
                const b2Vec2 f = from - target.verts[0];
                const float ff = b2Dot(f, f), rr = r * r;
                if (!(ff <= rr)) {  // not touching at the start
                    const float b = 2.0f * b2Dot(f, translation);
                    const float cc = ff - rr;
                    if (!(a > 0.0f) || b >= 0.0f) continue;  // not moving, or moving away
                    const float disc = b * b - 4.0f * a * cc;
                    if (disc < 0.0f) continue;  // passes by
                    const float q = -0.5f * (b - std::sqrt(disc));
                    const float lambda = std::max(0.0f, cc / q);
                    if (lambda > 1.0f) continue;
                    fraction = lambda;
                }
            } else if (!CastAgainstLean(moving, translation, target, fraction)) {
                continue;
            }
            found[count++] = {Found::Key(fraction, s.serial), j, 0};
        }
        return count;
    }

    // Without `details` the hits carry the collider, fraction and distance
    // only (point, normal and centroid zero).
    int CastWorldShape(const WorldShape& moving, Vector2 direction, float distance,
                       const QueryFilter2D& filter, uint32_t selfIndex, bool hasSelf, std::vector<CastHit2D>& out,
                       int maxHits, bool details = true) const {
        const Impl& m = *this;
        out.clear();
        if (maxHits <= 0) return 0;
        distance = std::isnan(distance) ? 0.0f : std::clamp(distance, 0.0f, PhysicsWorld2D::kMaxCastDistance);
        b2Vec2 dir = Normalized(ToB(Vector2{Finite(direction.x), Finite(direction.y)}), b2Vec2(0.0f, 0.0f));
        if (dir.LengthSquared() == 0.0f) distance = 0.0f;
        b2Vec2 translation = distance * dir;
        b2AABB box = moving.Aabb();
        b2AABB swept;
        swept.lowerBound = b2Min(box.lowerBound, box.lowerBound + translation);
        swept.upperBound = b2Max(box.upperBound, box.upperBound + translation);
        m.Query(swept, filter.layerMask, true, filter.includeTriggers);
        // At most one hit per candidate: the scratch only grows, and the
        // hits are written straight into it.
        if (castScratch.size() < m.candidates.size()) castScratch.resize(m.candidates.size());
        Found* const found = castScratch.data();
        size_t foundCount = 0;
        castDetails.clear();
        // Kept in locals: the writes to the hits could alias them.
        const ColliderId ignore = filter.ignore;
        const Slot* const slotData = m.slots.data();
        const int32_t* const candidateData = m.candidates.data();
        const size_t candidateCount = m.candidates.size();
        // The candidates pass the filter but for the one it ignores: a mask
        // query only looks at placed colliders (alive and enabled) of the
        // mask's layers, and at triggers only when included.
        const bool leanCircle = !details && distance > 0.0f && moving.count == 1;
        if (leanCircle) {
            foundCount = CircleHits(moving, translation, slotData, candidateData, candidateCount,
                                    hasSelf ? selfIndex : UINT32_MAX, ignore, found);
        }
        for (size_t c = 0; !leanCircle && c < candidateCount; ++c) {
            auto j = static_cast<uint32_t>(candidateData[c]);
            if (hasSelf && j == selfIndex) continue;
            const Slot& s = slotData[j];
            if (ignore.valid() && ignore.index == j && ignore.generation == s.generation) continue;
            float fraction = 0.0f;
            b2Vec2 point(0.0f, 0.0f), normal(0.0f, 0.0f);
            if (distance <= 0.0f) {
                if (!ShapesOverlap(moving, s.world)) continue;
                if (details) point = DistanceBetween(s.world, moving, true).pointA;
            } else if (!CastAgainst(moving, translation, s.world, fraction, point, normal, details)) {
                continue;
            }
            if (details) {
                found[foundCount++] = {Found::Key(fraction, s.serial), j, static_cast<uint32_t>(castDetails.size())};
                castDetails.push_back({point, normal});
            } else {
                found[foundCount++] = {Found::Key(fraction, s.serial), j, 0};
            }
        }
        SortFound(found, foundCount);
        const size_t n = std::min(foundCount, static_cast<size_t>(maxHits));
        out.resize(n);
        CastHit2D* const hits = out.data();
        for (size_t k = 0; k < n; ++k) {
            const Found& f = found[k];
            CastHit2D& h = hits[k];
            const float fraction = f.fraction();
            const Slot& s = slotData[f.slot];
            h.collider = {f.slot, s.generation};
            h.userData = s.desc.userData;
            h.fraction = fraction;
            h.distance = fraction * distance;
            if (details) {
                const FoundDetail& d = castDetails[f.detail];
                h.point = ToV(d.point);
                h.normal = ToV(d.normal);
                h.centroid = ToV(moving.center + fraction * translation);
            }
        }
        return static_cast<int>(n);
    }

    // Candidate pairs: enlarged tree boxes overlapping, at least one of the
    // two a trigger, their layers colliding. A pair only becomes a candidate
    // when one of its proxies was (re)inserted, as in Box2D's own broad
    // phase, so colliders moving inside their enlarged boxes cost no tree
    // query; a collider looks only into the trees of the layers its own
    // meets (and a solid only at triggers). A change of layer, trigger flag
    // or matrix that can make new pairs marks the colliders concerned as
    // moved; pairs the change forbids are dropped by FindTriggerPairs.
    void UpdateCandidates() {
        if (moved.empty()) return;
        std::sort(moved.begin(), moved.end());
        moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
        size_t before = candidatePairs.size();
        for (uint32_t i : moved) {
            if (i >= slots.size()) continue;
            const Slot& a = slots[i];
            if (!a.alive || !a.desc.enabled || a.proxy == b2_nullNode) continue;
            if (a.desc.layer < 0 || a.desc.layer >= 32) continue;
            // Swept triggers find their own pairs.
            Query(TreeOf(a).GetFatAABB(a.proxy), matrix[a.desc.layer], a.desc.isTrigger, true, false);
            for (int32_t j32 : candidates) {
                auto j = static_cast<uint32_t>(j32);
                if (j == i) continue;
                const Slot& b = slots[j];
                if (!b.alive || !b.desc.enabled) continue;
                if (a.serial < b.serial) {
                    candidatePairs.push_back({a.serial, b.serial, i, j});
                } else {
                    candidatePairs.push_back({b.serial, a.serial, j, i});
                }
            }
        }
        moved.clear();
        if (candidatePairs.size() == before) return;
        std::sort(candidatePairs.begin() + static_cast<long>(before), candidatePairs.end());
        std::inplace_merge(candidatePairs.begin(), candidatePairs.begin() + static_cast<long>(before),
                           candidatePairs.end());
        candidatePairs.erase(std::unique(candidatePairs.begin(), candidatePairs.end()), candidatePairs.end());
    }

    // A pair whose two colliders are both as they were at the last step
    // keeps that step's answer (the pair was a candidate then too: a new
    // candidate always has a side that looked for pairs since); the others
    // are tested. `contacts` is still the last step's list, in the same order.
    void FindTriggerPairs(std::vector<Pair>& out) {
        out.clear();
        UpdateCandidates();
        const uint64_t lastStep = stepsDone++;
        size_t keep = 0, c = 0;
        const size_t pairCount = candidatePairs.size();
        for (size_t k = 0; k < pairCount; ++k) {
            // The two slots of a pair are anywhere in the slot array: fetch
            // those of a pair a few ahead while this one is tested.
            if (k + 8 < pairCount) {
                const Pair& ahead = candidatePairs[k + 8];
                __builtin_prefetch(&slots[ahead.lo]);
                __builtin_prefetch(&slots[ahead.lo].world);
                __builtin_prefetch(&slots[ahead.hi]);
                __builtin_prefetch(&slots[ahead.hi].world);
            }
            const Pair p = candidatePairs[k];
            const Slot& a = slots[p.lo];
            const Slot& b = slots[p.hi];
            if (!a.alive || a.serial != p.loSerial || !b.alive || b.serial != p.hiSerial) continue;
            if (!a.desc.enabled || !b.desc.enabled || a.proxy == b2_nullNode || b.proxy == b2_nullNode) continue;
            if (!a.desc.isTrigger && !b.desc.isTrigger) continue;
            if (!Collide(a.desc.layer, b.desc.layer)) continue;
            // Boxes that stayed since the last step still overlap (the pair was kept then).
            const bool boxesStayed = lastStep > 0 && a.boxChangedAt < lastStep && b.boxChangedAt < lastStep;
            if (!boxesStayed && !b2TestOverlap(TreeOf(a).GetFatAABB(a.proxy), TreeOf(b).GetFatAABB(b.proxy))) continue;
            candidatePairs[keep++] = p;
            bool touching;
            if (lastStep > 0 && a.changedAt < lastStep && b.changedAt < lastStep) {
                while (c < contacts.size() && contacts[c] < p) ++c;
                touching = c < contacts.size() && contacts[c] == p && !Ended(contacts[c]);
            } else {
                touching = ShapesOverlap(a.world, b.world);
            }
            if (touching) out.push_back(p);
        }
        candidatePairs.resize(keep);
        if (sweptFilled == 0) {
            sweptTested = 0;
            return;
        }
        const std::vector<Pair>& swept = FindSweptPairs(sweptPairs);
        if (swept.empty()) return;
        if (out.empty()) {
            if (&swept == &sweptPairs) out.swap(sweptPairs);
            else out.assign(swept.begin(), swept.end());
            return;
        }
        // The two sorted lists into a third (no temporary buffer each step).
        merged.resize(out.size() + swept.size());
        std::merge(out.begin(), out.end(), swept.begin(), swept.end(), merged.begin());
        out.swap(merged);
    }
};

PhysicsWorld2D::PhysicsWorld2D() : m_(std::make_unique<Impl>()) {}
PhysicsWorld2D::~PhysicsWorld2D() = default;

void PhysicsWorld2D::SetEventSink(EventSink sink) { m_->sink = std::move(sink); }
void PhysicsWorld2D::SetEventPrefetch(EventPrefetch prefetch) { m_->eventPrefetch = prefetch; }

ColliderId PhysicsWorld2D::Create(const ColliderDesc2D& desc) {
    uint32_t index;
    if (!m_->freeSlots.empty()) {
        index = m_->freeSlots.back();
        m_->freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(m_->slots.size());
        m_->slots.emplace_back();
    }
    Impl::Slot& s = m_->slots[index];
    s.alive = true;
    s.serial = m_->nextSerial++;
    s.desc = desc;
    if (desc.reportStay) ++m_->stayReporters;
    s.proxy = b2_nullNode;
    s.frameValid = false;
    s.rotationSet = false;
    s.angleDeferred = false;
    m_->Refresh(s, index);
    ++m_->count;
    return {index, s.generation};
}

void PhysicsWorld2D::Destroy(ColliderId id) {
    Impl::Slot* s = m_->Get(id);
    if (!s) return;
    m_->Unplace(*s);
    // Still alive while the others hear about it, then gone for good.
    s->desc.enabled = false;
    m_->EndContacts(id.index);
    Impl::Slot& slot = m_->slots[id.index];
    slot.alive = false;
    slot.generation = slot.generation == UINT32_MAX ? 1 : slot.generation + 1;
    if (slot.desc.reportStay) --m_->stayReporters;
    slot.desc = ColliderDesc2D{};
    slot.contactCount = 0;
    m_->freeSlots.push_back(id.index);
    --m_->count;
}

bool PhysicsWorld2D::IsValid(ColliderId id) const { return m_->Get(id) != nullptr; }
int PhysicsWorld2D::Count() const { return m_->count; }

void PhysicsWorld2D::SetEnabled(ColliderId id, bool enabled) {
    Impl::Slot* s = m_->Get(id);
    if (!s || s->desc.enabled == enabled) return;
    s->desc.enabled = enabled;
    if (enabled) {
        m_->Refresh(*s, id.index);
        return;
    }
    m_->Unplace(*s);
    m_->EndContacts(id.index);
}

void PhysicsWorld2D::SetPose(ColliderId id, const Pose2D& pose) {
    if (Impl::Slot* s = m_->Get(id)) {
        s->desc.pose = pose;
        s->rotationSet = false;
        s->angleDeferred = false;
        m_->Refresh(*s, id.index);
    }
}

float PhysicsWorld2D::AngleAboutZ(const Quaternion& q) {
    float az = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * kRad2Deg;
    // atan2 stays within half a turn, where fmod by a turn returns its
    // argument: only a NaN still goes through it.
    if (!(std::fabs(az) < 360.0f)) az = std::fmod(az, 360.0f);
    return az < 0.0f ? az + 360.0f : az;
}

void PhysicsWorld2D::SetPlacement(ColliderId id, Vector2 position, const Quaternion& rotation, Vector2 scale) {
    Impl::Slot* s = m_->Get(id);
    if (!s) return;
    Pose2D& pose = s->desc.pose;
    pose.position = position;
    pose.scale = scale;
    if (!s->rotationSet || !(rotation == s->rotation)) {
        s->rotation = rotation;
        s->rotationSet = true;
        // A deferred angle stays so until the shape turns (SetShape), so
        // only a shape whose angle is not deferred needs looking at.
        if (!s->angleDeferred) {
            s->angleDeferred = !Turns(s->desc.shape);
            if (!s->angleDeferred) pose.angle = AngleAboutZ(rotation);
        }
    }
    m_->Refresh(*s, id.index);
}

void PhysicsWorld2D::Prefetch(ColliderId id) const {
    const std::vector<Impl::Slot>& slots = m_->slots;
    if (id.index >= slots.size()) return;
    const char* s = reinterpret_cast<const char*>(&slots[id.index]);
    for (size_t at = 0; at < sizeof(Impl::Slot); at += 64) __builtin_prefetch(s + at);
}

void PhysicsWorld2D::SetPosition(ColliderId id, Vector2 position) {
    const Move move{id, position};
    SetPositions(&move, 1);
}

void PhysicsWorld2D::SetPositions(const Move* moves, size_t count) {
    Impl& m = *m_;
    for (size_t i = 0; i < count; ++i) {
        const Move& move = moves[i];
        if (Impl::Slot* s = m.Get(move.id)) {
            s->desc.pose.position = move.position;
            m.RefreshPosition(*s, move.id.index);
        }
    }
}

void PhysicsWorld2D::SetShape(ColliderId id, const ShapeDef2D& shape) {
    if (Impl::Slot* s = m_->Get(id)) {
        s->desc.shape = shape;
        if (s->angleDeferred && Turns(shape)) {
            s->desc.pose.angle = AngleAboutZ(s->rotation);
            s->angleDeferred = false;
        }
        s->frameValid = false;
        m_->Refresh(*s, id.index);
    }
}

void PhysicsWorld2D::SetLayer(ColliderId id, int layer) {
    Impl::Slot* s = m_->Get(id);
    if (!s || s->desc.layer == layer) return;
    s->desc.layer = layer;
    m_->Rehome(*s, id.index);  // pairs of the old layer end at the next step
}
void PhysicsWorld2D::SetTrigger(ColliderId id, bool isTrigger) {
    Impl::Slot* s = m_->Get(id);
    if (!s || s->desc.isTrigger == isTrigger) return;
    s->desc.isTrigger = isTrigger;
    m_->Rehome(*s, id.index);  // may pair with solids now
}
void PhysicsWorld2D::SetReportStay(ColliderId id, bool reportStay) {
    Impl::Slot* s = m_->Get(id);
    if (!s || s->desc.reportStay == reportStay) return;
    s->desc.reportStay = reportStay;
    if (reportStay) ++m_->stayReporters;
    else --m_->stayReporters;
}
void PhysicsWorld2D::SetUserData(ColliderId id, void* userData) {
    if (Impl::Slot* s = m_->Get(id)) s->desc.userData = userData;
}

bool PhysicsWorld2D::IsEnabled(ColliderId id) const {
    const Impl::Slot* s = m_->Get(id);
    return s && s->desc.enabled;
}
bool PhysicsWorld2D::IsTrigger(ColliderId id) const {
    const Impl::Slot* s = m_->Get(id);
    return s && s->desc.isTrigger;
}
int PhysicsWorld2D::Layer(ColliderId id) const {
    const Impl::Slot* s = m_->Get(id);
    return s ? s->desc.layer : -1;
}
void* PhysicsWorld2D::UserData(ColliderId id) const {
    const Impl::Slot* s = m_->Get(id);
    return s ? s->desc.userData : nullptr;
}
const ShapeDef2D* PhysicsWorld2D::Shape(ColliderId id) const {
    const Impl::Slot* s = m_->Get(id);
    return s ? &s->desc.shape : nullptr;
}
Pose2D PhysicsWorld2D::Pose(ColliderId id) const {
    const Impl::Slot* s = m_->Get(id);
    if (!s) return Pose2D{};
    Pose2D pose = s->desc.pose;
    if (s->angleDeferred) pose.angle = AngleAboutZ(s->rotation);
    return pose;
}
Aabb2D PhysicsWorld2D::Bounds(ColliderId id) const {
    const Impl::Slot* s = m_->Get(id);
    if (!s) return {};
    b2AABB box = s->world.Aabb();
    return {ToV(box.lowerBound), ToV(box.upperBound)};
}
Vector2 PhysicsWorld2D::Center(ColliderId id) const {
    const Impl::Slot* s = m_->Get(id);
    return s ? ToV(s->world.center) : Vector2{};
}

void PhysicsWorld2D::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    if (collide) {
        if (m_->Collide(a, b)) return;
        m_->matrix[a] |= 1u << b;
        m_->matrix[b] |= 1u << a;
        // The pairs of the two layers were never kept: the colliders of
        // layer `a` look for them at the next step.
        for (uint32_t i = 0; i < m_->slots.size(); ++i) {
            const Impl::Slot& s = m_->slots[i];
            if (s.alive && s.proxy != b2_nullNode && s.desc.layer == a) m_->MarkMoved(i);
        }
    } else {
        m_->matrix[a] &= ~(1u << b);
        m_->matrix[b] &= ~(1u << a);
    }
}
bool PhysicsWorld2D::LayersCollide(int a, int b) const { return m_->Collide(a, b); }

int PhysicsWorld2D::OverlapShape(const ShapeDef2D& shape, const Pose2D& pose, const QueryFilter2D& filter,
                                 std::vector<OverlapHit2D>& out, int maxHits) const {
    out.clear();
    if (maxHits <= 0) return 0;
    WorldShape q = Place(shape, pose);
    m_->Query(q.Aabb(), filter.layerMask, true, filter.includeTriggers);
    std::vector<std::pair<uint32_t, OverlapHit2D>> hits;
    for (int32_t j32 : m_->candidates) {
        auto j = static_cast<uint32_t>(j32);
        const Impl::Slot& s = m_->slots[j];
        if (!m_->Passes(s, filter, j) || !ShapesOverlap(q, s.world)) continue;
        OverlapHit2D h;
        h.collider = m_->IdOf(j);
        h.userData = s.desc.userData;
        b2Vec2 cp = ClosestOnShape(s.world, q.center);
        h.closestPoint = ToV(cp);
        h.distance = (cp - q.center).Length();
        hits.emplace_back(s.serial, h);
    }
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& h : hits) {
        if (static_cast<int>(out.size()) >= maxHits) break;
        out.push_back(h.second);
    }
    return static_cast<int>(out.size());
}

int PhysicsWorld2D::OverlapCircle(Vector2 center, float radius, const QueryFilter2D& filter,
                                  std::vector<OverlapHit2D>& out, int maxHits) const {
    Pose2D pose;
    pose.position = center;
    return OverlapShape(ShapeDef2D::Circle(std::max(0.0f, Finite(radius))), pose, filter, out, maxHits);
}

int PhysicsWorld2D::OverlapPoint(Vector2 point, const QueryFilter2D& filter, std::vector<ColliderId>& out,
                                 int maxHits) const {
    out.clear();
    if (maxHits <= 0) return 0;
    b2Vec2 p = ToB(point);
    b2AABB box;
    box.lowerBound = p;
    box.upperBound = p;
    m_->Query(box, filter.layerMask, true, filter.includeTriggers);
    std::vector<std::pair<uint32_t, uint32_t>> hits;
    for (int32_t j32 : m_->candidates) {
        auto j = static_cast<uint32_t>(j32);
        const Impl::Slot& s = m_->slots[j];
        if (m_->Passes(s, filter, j) && PointInside(s.world, p)) hits.emplace_back(s.serial, j);
    }
    std::sort(hits.begin(), hits.end());
    for (auto& h : hits) {
        if (static_cast<int>(out.size()) >= maxHits) break;
        out.push_back(m_->IdOf(h.second));
    }
    return static_cast<int>(out.size());
}


int PhysicsWorld2D::CastShape(const ShapeDef2D& shape, const Pose2D& pose, Vector2 direction, float distance,
                              const QueryFilter2D& filter, std::vector<CastHit2D>& out, int maxHits) const {
    return m_->CastWorldShape(Place(shape, pose), direction, distance, filter, 0, false, out, maxHits);
}

int PhysicsWorld2D::Cast(ColliderId self, Vector2 direction, float distance, const QueryFilter2D& filter,
                         std::vector<CastHit2D>& out, int maxHits) const {
    const Impl::Slot* s = m_->Get(self);
    if (!s) {
        out.clear();
        return 0;
    }
    return m_->CastWorldShape(s->world, direction, distance, filter, self.index, true, out, maxHits);
}

int PhysicsWorld2D::CastColliders(ColliderId self, Vector2 direction, float distance, const QueryFilter2D& filter,
                                  std::vector<CastHit2D>& out, int maxHits) const {
    const Impl::Slot* s = m_->Get(self);
    if (!s) {
        out.clear();
        return 0;
    }
    return m_->CastWorldShape(s->world, direction, distance, filter, self.index, true, out, maxHits, false);
}

bool PhysicsWorld2D::OverlapPoint(ColliderId id, Vector2 point) const {
    const Impl::Slot* s = m_->Get(id);
    return s && s->desc.enabled && PointInside(s->world, ToB(point));
}

Vector2 PhysicsWorld2D::ClosestPoint(ColliderId id, Vector2 point) const {
    const Impl::Slot* s = m_->Get(id);
    if (!s) return point;
    return ToV(ClosestOnShape(s->world, ToB(point)));
}

bool PhysicsWorld2D::Overlaps(ColliderId a, ColliderId b) const {
    const Impl::Slot* sa = m_->Get(a);
    const Impl::Slot* sb = m_->Get(b);
    return sa && sb && ShapesOverlap(sa->world, sb->world);
}

float PhysicsWorld2D::Distance(ColliderId a, ColliderId b) const {
    const Impl::Slot* sa = m_->Get(a);
    const Impl::Slot* sb = m_->Get(b);
    if (!sa || !sb) return std::numeric_limits<float>::infinity();
    return DistanceBetween(sa->world, sb->world, true).distance;
}

void PhysicsWorld2D::Step() {
    Impl& m = *m_;
    if (m.stepping) return;  // a callback asking for a step gets none
    m.FindTriggerPairs(m.fresh);
    // The change, in one walk over the two sorted lists: pairs only in the
    // old are exits, only in the new enters, in both stays (if asked for).
    // The lists are the world's scratch: a step asked for while this one
    // delivers its events does nothing.
    std::vector<Impl::Pair>& exits = m.exits;
    std::vector<Impl::Pair>& enters = m.enters;
    std::vector<Impl::Pair>& stays = m.stays;
    exits.clear();
    enters.clear();
    stays.clear();
    {
        const Impl::Pair *c = m.contacts.data(), *cEnd = c + m.contacts.size();
        const Impl::Pair *f = m.fresh.data(), *fEnd = f + m.fresh.size();
        while (c != cEnd && f != fEnd) {
            if (Impl::Ended(*c)) {  // ended since the last step: no exit
                ++c;
            } else if (*c < *f) {
                exits.push_back(*c++);
            } else if (*f < *c) {
                enters.push_back(*f++);
            } else {
                if (m.stayReporters != 0 && (m.slots[f->lo].desc.reportStay || m.slots[f->hi].desc.reportStay))
                    stays.push_back(*f);
                ++c;
                ++f;
            }
        }
        for (; c != cEnd; ++c)
            if (!Impl::Ended(*c)) exits.push_back(*c);
        enters.insert(enters.end(), f, fEnd);
    }
    for (const auto& p : exits) {
        --m.slots[p.lo].contactCount;
        --m.slots[p.hi].contactCount;
    }
    for (const auto& p : enters) {
        ++m.slots[p.lo].contactCount;
        ++m.slots[p.hi].contactCount;
    }
    m.contacts.swap(m.fresh);
    if (!m.sink) return;

    struct Guard {
        Impl& m;
        ~Guard() {
            m.stepping = false;
            m.pendingExits.clear();
            m.pendingEnters.clear();
        }
    } guard{m};
    m.stepping = true;
    m.pendingExits.clear();
    for (const auto& p : exits) m.pendingExits.push_back({p, {false, false}});

    auto alive = [&](uint32_t index, uint32_t serial) {
        const Impl::Slot& s = m.slots[index];
        return s.alive && s.serial == serial;
    };
    auto send = [&](TriggerEventKind kind, uint32_t self, uint32_t other) {
        TriggerEvent2D e{kind, m.IdOf(self), m.IdOf(other), m.slots[self].desc.userData,
                         m.slots[other].desc.userData};
        auto sink = m.sink;  // the sink may be replaced from inside
        sink(e);
    };
    // One side of a pair: the collider told, the other one, and their serials.
    struct Ends {
        uint32_t self, other, selfSerial, otherSerial;
    };
    auto ends = [](const Impl::Pair& p, int side) {
        return side == 0 ? Ends{p.lo, p.hi, p.loSerial, p.hiSerial} : Ends{p.hi, p.lo, p.hiSerial, p.loSerial};
    };
    auto bothAlive = [&](const Ends& e) { return alive(e.self, e.selfSerial) && alive(e.other, e.otherSerial); };
    auto bothEnabled = [&](const Ends& e) { return m.slots[e.self].desc.enabled && m.slots[e.other].desc.enabled; };
    // Visits each side of each pending pair once, marking it done before its
    // callback runs; the entry is looked up afresh because a callback may add
    // to the list (or clear it by stepping again).
    auto drain = [&](std::vector<Impl::PendingExit>& pending, auto&& visit) {
        for (size_t k = 0; k < pending.size(); ++k) {
            m.FetchAhead(pending, k);
            for (int side = 0; side < 2; ++side) {
                Impl::PendingExit& pe = pending[k];
                if (pe.done[side]) continue;
                pe.done[side] = true;
                const Impl::Pair p = pe.pair;
                visit(p, ends(p, side));
            }
        }
    };
    // Exits: told to each side that is still there and enabled.
    drain(m.pendingExits, [&](const Impl::Pair&, const Ends& e) {
        if (!bothAlive(e) || !m.slots[e.self].desc.enabled) return;
        send(TriggerEventKind::Exit, e.self, e.other);
    });
    m.pendingExits.clear();
    // Enters and stays: only while the pair still touches, both sides alive
    // and enabled (a callback may have ended it).
    auto deliver = [&](const Impl::Pair& p, TriggerEventKind kind) {
        for (int side = 0; side < 2; ++side) {
            const Ends e = ends(p, side);
            if (!bothAlive(e) || !bothEnabled(e)) return;
            if (!m.StillTouching(p)) return;
            if (kind == TriggerEventKind::Stay && !m.slots[e.self].desc.reportStay) continue;
            send(kind, e.self, e.other);
        }
    };
    m.pendingEnters.clear();
    for (const auto& p : enters) m.pendingEnters.push_back({p, {false, false}});
    drain(m.pendingEnters, [&](const Impl::Pair& p, const Ends& e) {
        if (!bothAlive(e) || !bothEnabled(e)) return;
        if (!m.StillTouching(p)) return;
        send(TriggerEventKind::Enter, e.self, e.other);
    });
    m.pendingEnters.clear();
    for (const auto& p : stays) deliver(p, TriggerEventKind::Stay);
}

std::vector<std::pair<ColliderId, ColliderId>> PhysicsWorld2D::Contacts() const {
    std::vector<std::pair<ColliderId, ColliderId>> out;
    for (const auto& p : m_->contacts) {
        if (Impl::Ended(p)) continue;
        const auto& a = m_->slots[p.lo];
        const auto& b = m_->slots[p.hi];
        if (a.alive && a.serial == p.loSerial && b.alive && b.serial == p.hiSerial) {
            out.emplace_back(m_->IdOf(p.lo), m_->IdOf(p.hi));
        }
    }
    return out;
}

int PhysicsWorld2D::CandidatePairCount() const {
    return static_cast<int>(m_->candidatePairs.size()) + m_->sweptTested;
}

void PhysicsWorld2D::SetSweptTriggers(int layer, bool swept) {
    Impl& m = *m_;
    if (layer < 0 || layer >= 32 || (((m.sweptLayers >> layer) & 1u) != 0) == swept) return;
    if (swept) m.sweptLayers |= 1u << layer;
    else m.sweptLayers &= ~(1u << layer);
    for (uint32_t i = 0; i < m.slots.size(); ++i) {
        Impl::Slot& s = m.slots[i];
        if (s.alive && s.desc.layer == layer && s.desc.isTrigger) m.Rehome(s, i);
    }
}

bool PhysicsWorld2D::SweptTriggers(int layer) const {
    return layer >= 0 && layer < 32 && ((m_->sweptLayers >> layer) & 1u) != 0;
}

void PhysicsWorld2D::SetQueriesWalkTreesForTests(bool walk) { m_->walkTreesOnly = walk; }

int PhysicsWorld2D::CountTriggerPairsBruteForce() const {
    const Impl& m = *m_;
    int pairs = 0;
    for (size_t i = 0; i < m.slots.size(); ++i) {
        const auto& a = m.slots[i];
        if (!a.alive || !a.desc.enabled) continue;
        for (size_t j = i + 1; j < m.slots.size(); ++j) {
            const auto& b = m.slots[j];
            if (!b.alive || !b.desc.enabled) continue;
            if (!a.desc.isTrigger && !b.desc.isTrigger) continue;
            if (!m.Collide(a.desc.layer, b.desc.layer)) continue;
            if (ShapesOverlap(a.world, b.world)) ++pairs;
        }
    }
    return pairs;
}

}  // namespace engine
