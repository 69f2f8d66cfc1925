#include "engine/physics2d/Collider2D.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PlacementWatch.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

struct PhysicsState {
    std::unique_ptr<PhysicsWorld2D> world;
    uint64_t epoch = 0;
    // Registered colliders, swap-removed: those synced every step, and
    // those resting (unchanged for kRestAfter syncs, their chains watched).
    std::vector<Collider2D*> moving;
    std::vector<Collider2D*> resting;
    bool installed = false;
    std::vector<CastHit2D> castHits;  // scratch of the casts (they call nothing outside)
    std::vector<PhysicsWorld2D::Move> moves;  // scratch of SyncTransforms
    // PlacementWatch::objectChanges at the last SyncTransforms.
    uint64_t objectChangesSynced = UINT64_MAX;
};

// Gives the world the moves gathered so far.
void Flush(PhysicsWorld2D& w, std::vector<PhysicsWorld2D::Move>& moves) {
    if (moves.empty()) return;
    w.SetPositions(moves.data(), moves.size());
    // clear() keeps the capacity, so the scratch vector stops allocating once it has grown to the
    // usual number of moves.
    moves.clear();
}

// Syncs in a row that find a collider unchanged before it rests.
constexpr uint8_t kRestAfter = 4;

// Made on the first call, so code that runs during static initialisation can use it whatever order
// the files initialise in.
PhysicsState& P() {
    // Never destroyed: colliders freed during static teardown still reach it.
    static PhysicsState* s = new PhysicsState();
    return *s;
}

void EnsureWorld() {
    PhysicsState& s = P();
    if (s.world) return;
    s.world = std::make_unique<PhysicsWorld2D>();
    ++s.epoch;
    s.world->SetEventSink([](const TriggerEvent2D& e) { Physics2D::Deliver(e); });
    s.world->SetEventPrefetch([](void* userData, int stage) { Physics2D::FetchForDelivery(userData, stage); });
}

// Runs one receiver callback and logs what it throws, so that an exception in a component neither
// unwinds into the world that raised the event nor keeps the remaining receivers from being
// called.
template <class Fn>
void Guarded(Component* receiver, const char* what, Fn fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string("Exception in ") + receiver->typeName() + "." + what + ": " + e.what());
    } catch (...) {
        Log::Error(std::string("Unknown exception in ") + receiver->typeName() + "." + what);
    }
}

}  // namespace

bool Physics2D::autoSyncTransforms = false;

// The reference is good until ResetForTests replaces the world, so don't hold it across a reset.
PhysicsWorld2D& Physics2D::world() {
    EnsureWorld();
    return *P().world;
}

// Makes the world first, so the result is at least 1 and never matches the 0 a collider holds
// before its first enable.
uint64_t Physics2D::epoch() {
    EnsureWorld();
    return P().epoch;
}

void Physics2D::Install() {
    PhysicsState& s = P();
    if (s.installed) return;
    s.installed = true;
    // Contacts are computed after the components' fixed step, so what they
    // moved there counts, and delivered before the frame's update.
    Engine::AddSystem(FramePhase::AfterFixedStep, "physics2d", [] { Physics2D::Simulate(); });
    Engine::AddResetHook("physics2d", [] { Physics2D::ResetForTests(); });
}

void Physics2D::ResetForTests() {
    PhysicsState& s = P();
    // Colliders still alive keep their old ids; the epoch tells them apart.
    for (std::vector<Collider2D*>* list : {&s.moving, &s.resting}) {
        for (Collider2D* c : *list) {
            c->m_registryIndex = -1;
            c->m_resting = false;
            c->m_id = {};
        }
        list->clear();
    }
    s.world.reset();
    EnsureWorld();
    autoSyncTransforms = false;
}

void Physics2D::Register(Collider2D* c) {
    PhysicsState& s = P();
    if (c->m_registryIndex >= 0) return;
    c->m_registryIndex = static_cast<int32_t>(s.moving.size());
    c->m_resting = false;
    c->m_stillSteps = 0;
    s.moving.push_back(c);
}

void Physics2D::Unregister(Collider2D* c) {
    PhysicsState& s = P();
    std::vector<Collider2D*>& list = c->m_resting ? s.resting : s.moving;
    int32_t i = c->m_registryIndex;
    if (i < 0 || static_cast<size_t>(i) >= list.size() || list[static_cast<size_t>(i)] != c) return;
    list[static_cast<size_t>(i)] = list.back();
    list[static_cast<size_t>(i)]->m_registryIndex = i;
    list.pop_back();
    c->m_registryIndex = -1;
    c->m_resting = false;
}

namespace {
// Watches the transform chain of a collider going to rest.
void WatchChain(const Transform* t) {
    for (; t; t = t->parent()) t->WatchPlacement();
}
}  // namespace

bool Collider2D::Unchanged(uint64_t epoch) const {
    if (!m_id.valid() || m_worldEpoch != epoch) return true;  // nothing to sync
    const Transform* t = transform();
    uint64_t moved = 0, turned = 0;
    if (t) t->ChainStamps(moved, turned);
    const int layer = gameObject() ? gameObject()->layer() : 0;
    return t == m_syncedTransform && moved == m_syncedChainVersion && turned == m_syncedTurnVersion &&
           layer == m_lastLayer;
}

void Physics2D::WakeResting() {
    PhysicsState& s = P();
    // A new generation unwatches every transform; those of the colliders
    // still at rest are watched again below.
    PlacementWatch::changed = false;
    ++PlacementWatch::generation;
    std::vector<Collider2D*>& list = s.resting;
    size_t keep = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        Collider2D* c = list[i];
        if (c->Unchanged(s.epoch)) {
            WatchChain(c->transform());
            c->m_registryIndex = static_cast<int32_t>(keep);
            list[keep++] = c;
        } else {
            c->m_resting = false;
            c->m_stillSteps = 0;
            c->m_registryIndex = static_cast<int32_t>(s.moving.size());
            s.moving.push_back(c);
        }
    }
    list.resize(keep);
}

void Physics2D::SyncTransforms() {
    EnsureWorld();
    PhysicsState& s = P();
    PhysicsWorld2D& w = *s.world;
    if (PlacementWatch::changed) WakeResting();
    // The syncs below never change the list; colliders going to rest leave it.
    std::vector<Collider2D*>& list = s.moving;
    const size_t n = list.size();
    // No layer changed and no transform was replaced since the last sync
    // (which saw every moving collider): the objects need not be read.
    const uint64_t objectChanges = PlacementWatch::objectChanges;
    const bool objectsKept = objectChanges == s.objectChangesSynced;
    s.objectChangesSynced = objectChanges;
    // Colliders, their objects and their transforms lie all over the heap
    // and each sync is short: fetch them a few colliders ahead, a step of
    // the chain at a time, so the memory waits overlap. The lines fetched
    // are those the sync reads: the collider's id and object (one line)
    // and its last placement and stamps; the object's transform pointer and
    // layer, past its first line; the transform's parent, versions and
    // remembered world values, its second to fourth lines.
    auto fetchCollider = [&](size_t i) {
        const Collider2D* c = list[i];
        __builtin_prefetch(&c->m_id);
        __builtin_prefetch(&c->m_syncedTurnVersion);
    };
    auto fetchObject = [&](size_t i) {
        if (const GameObject* object = list[i]->gameObject()) {
            const char* go = reinterpret_cast<const char*>(object);
            __builtin_prefetch(go + 64);
            __builtin_prefetch(go + 128);
        }
    };
    auto fetchTransform = [&](size_t i) {
        const Transform* transform = nullptr;
        if (objectsKept) transform = list[i]->m_syncedTransform;
        else if (const GameObject* go = list[i]->gameObject()) transform = go->transform();
        if (const char* t = reinterpret_cast<const char*>(transform)) {
            __builtin_prefetch(t + 64);
            __builtin_prefetch(t + 128);
            __builtin_prefetch(t + 192);
        }
    };
    size_t keep = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i + 12 < n) {
            fetchCollider(i + 12);
            if (!objectsKept) fetchObject(i + 8);
            fetchTransform(i + 4);
            w.Prefetch(list[i + 4]->m_id);  // the world's side of the move
        } else {  // the last dozen: what is left to fetch
            if (i + 8 < n && !objectsKept) fetchObject(i + 8);
            if (i + 4 < n) fetchTransform(i + 4);
            if (i + 4 < n) w.Prefetch(list[i + 4]->m_id);
        }
        Collider2D* c = list[i];
        if (c->SyncWith(w, s.epoch, &s.moves, objectsKept)) {  // one call, inlined
            c->m_stillSteps = 0;
        } else if (++c->m_stillSteps >= kRestAfter) {
            // Unchanged for a while: rests, watched, until its chain changes.
            WatchChain(c->transform());
            c->m_resting = true;
            c->m_registryIndex = static_cast<int32_t>(s.resting.size());
            s.resting.push_back(c);
            continue;
        }
        // Kept in order, the list closed up behind the colliders gone to rest.
        c->m_registryIndex = static_cast<int32_t>(keep);
        list[keep++] = c;
    }
    list.resize(keep);
    Flush(w, s.moves);
}

void Physics2D::Simulate() {
    SyncTransforms();
    world().Step();
}

// The world stores whether a pair collides, the opposite sense, hence the negation here and in the
// getter.
void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) { world().SetLayerCollision(a, b, !ignore); }
bool Physics2D::GetIgnoreLayerCollision(int a, int b) { return !world().LayersCollide(a, b); }

// OnEnable stores the pointer as a Collider2D*, so the cast back from void* must name that same
// type, not a derived one.
Collider2D* Physics2D::FromId(ColliderId id) { return static_cast<Collider2D*>(world().UserData(id)); }

void Physics2D::Deliver(const TriggerEvent2D& e) {
    auto* self = static_cast<Collider2D*>(e.selfUserData);
    auto* other = static_cast<Collider2D*>(e.otherUserData);
    if (!IsAlive(self) || !IsAlive(other) || !self->gameObject()) return;
    auto call = [&](Component* c, ITriggerReceiver2D* r) {
        switch (e.kind) {
            case TriggerEventKind::Enter: Guarded(c, "OnTriggerEnter2D", [&] { r->OnTriggerEnter2D(other); }); break;
            case TriggerEventKind::Stay: Guarded(c, "OnTriggerStay2D", [&] { r->OnTriggerStay2D(other); }); break;
            case TriggerEventKind::Exit: Guarded(c, "OnTriggerExit2D", [&] { r->OnTriggerExit2D(other); }); break;
        }
    };
    const std::vector<Collider2D::Receiver>& list = self->Receivers();
    if (list.empty()) return;
    if (list.size() == 1) {
        // Nothing has run yet: the one receiver needs no weak hold.
        Collider2D::Receiver r = self->m_firstReceiver;
        if (r.component->isActiveAndEnabled()) call(r.component, r.receiver);
        return;
    }
    // Receivers may add, remove or destroy anything, the two colliders
    // included: hold them weakly and check before each call.
    WeakRef<Collider2D> selfRef(self), otherRef(other);
    std::vector<std::pair<WeakRef<Component>, ITriggerReceiver2D*>> receivers;
    receivers.reserve(list.size());
    for (const Collider2D::Receiver& r : list) receivers.emplace_back(r.component, r.receiver);
    for (auto& [ref, r] : receivers) {
        Component* c = ref.Get();
        if (!c || !c->isActiveAndEnabled() || !selfRef || !otherRef) continue;
        call(c, r);
    }
}

// Replaces the contents of results rather than adding to them, and turns each hit's user data back
// into its component.
int Physics2D::OverlapCircle(Vector2 center, float radius, const ContactFilter2D& filter,
                             std::vector<Collider2D*>& results, int maxHits) {
    if (autoSyncTransforms) SyncTransforms();
    std::vector<OverlapHit2D> hits;
    world().OverlapCircle(center, radius, filter.ToQuery(), hits, maxHits);
    results.clear();
    for (auto& h : hits) results.push_back(static_cast<Collider2D*>(h.userData));
    return static_cast<int>(results.size());
}

// Asks for a single hit, so this is the first in the world's order, not the nearest;
// NearestOverlapping chooses by distance.
Collider2D* Physics2D::OverlapCircle(Vector2 center, float radius, uint32_t layerMask) {
    std::vector<Collider2D*> r;
    OverlapCircle(center, radius, ContactFilter2D::Layers(layerMask), r, 1);
    return r.empty() ? nullptr : r[0];
}

// The point query yields bare ids, so each is looked up through FromId, whereas circle hits carry
// their user data along.
int Physics2D::OverlapPoint(Vector2 point, const ContactFilter2D& filter, std::vector<Collider2D*>& results,
                            int maxHits) {
    if (autoSyncTransforms) SyncTransforms();
    std::vector<ColliderId> ids;
    world().OverlapPoint(point, filter.ToQuery(), ids, maxHits);
    results.clear();
    for (auto id : ids) results.push_back(FromId(id));
    return static_cast<int>(results.size());
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, uint32_t layerMask) {
    std::vector<Collider2D*> r;
    OverlapPoint(point, ContactFilter2D::Layers(layerMask), r, 1);
    return r.empty() ? nullptr : r[0];
}

// Sets no hit limit, since the nearest may be reported last. Distances 0.4, 0.2, 0.2 in that order
// give the second hit, as the third is not strictly less. Null when nothing overlaps.
Collider2D* Physics2D::NearestOverlapping(Vector2 point, float radius, const ContactFilter2D& filter) {
    if (autoSyncTransforms) SyncTransforms();
    std::vector<OverlapHit2D> hits;
    world().OverlapCircle(point, radius, filter.ToQuery(), hits);
    Collider2D* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (auto& h : hits) {
        if (h.distance < bestDistance) {
            bestDistance = h.distance;
            best = static_cast<Collider2D*>(h.userData);
        }
    }
    return best;
}

// ---------------------------------------------------------------------------
// Collider2D

Collider2D::Collider2D(const Collider2D& other)
    : Component(other), m_isTrigger(other.m_isTrigger), m_reportStay(other.m_reportStay), m_offset(other.m_offset) {}

// The derived part, with the shape's size, is already gone when this body runs, which is why the
// user data is cleared before Destroy ends the contacts.
Collider2D::~Collider2D() {
    // Normally gone already (OnDisable / OnDestroy); a component freed
    // without its hooks must not leave a dangling entry.
    Physics2D::Unregister(this);
    if (m_id.valid() && m_worldEpoch == Physics2D::epoch()) {
        Physics2D::world().SetUserData(m_id, nullptr);  // nobody hears of a half-destroyed collider
        Physics2D::world().Destroy(m_id);
    }
}

// Saved data refers to the types by these strings, so they have to stay as they are even if a
// class is renamed.
void RegisterPhysics2DComponents() {
    RegisterComponentType<CircleCollider2D>("CircleCollider2D");
    RegisterComponentType<BoxCollider2D>("BoxCollider2D");
    RegisterComponentType<CapsuleCollider2D>("CapsuleCollider2D");
}

// Inlined into the sync of every moved collider (its only other caller is OnEnable).
[[gnu::always_inline]] inline void Collider2D::CurrentPlacement(const Transform* t, uint64_t moved, uint64_t turned,
                                                                Vector2& position, Quaternion& rotation,
                                                                Vector2& scale) {
    if (!t) {
        position = {};
        rotation = Quaternion::identity();
        scale = {1.0f, 1.0f};
        return;
    }
    const Transform::WorldPlacement w = t->worldPlacementAt(moved, turned);
    // World z is dropped, since the physics plane is x and y. The rotation stays a whole
    // quaternion, so a sync can compare it without working out an angle.
    position = {w.position.x, w.position.y};
    rotation = w.rotation;
    scale = {w.scale.x, w.scale.y};
}

void Physics2D::FetchForDelivery(void* userData, int stage) {
    const auto* c = static_cast<const Collider2D*>(userData);
    if (stage == 0) {
        // Its liveness and object (first line); its receivers (last).
        __builtin_prefetch(c);
        __builtin_prefetch(&c->m_firstReceiver);
        return;
    }
    // Its object's components' version (past the object's first line) and
    // the first receiver's enabled state, read by each delivery.
    if (const GameObject* go = c->gameObject()) {
        __builtin_prefetch(reinterpret_cast<const char*>(go) + 64);
        __builtin_prefetch(reinterpret_cast<const char*>(go) + 128);
    }
    if (const Component* r = c->m_firstReceiver.component) __builtin_prefetch(r);
}

const std::vector<Collider2D::Receiver>& Collider2D::Receivers() {
    GameObject* go = gameObject();
    if (go != m_receiversOwner || go->componentsVersion() != m_receiversVersion) {
        m_receivers.clear();
        for (Component* c : go->components())
            if (auto* r = ComponentCast<ITriggerReceiver2D>(c)) m_receivers.push_back({c, r});
        m_firstReceiver = m_receivers.empty() ? Receiver{nullptr, nullptr} : m_receivers.front();
        m_receiversOwner = go;
        m_receiversVersion = go->componentsVersion();
    }
    return m_receivers;
}

void Collider2D::Awake() { Physics2D::Install(); }

// Builds the world entry from the component's current fields, so values set while it was disabled
// take effect here.
void Collider2D::OnEnable() {
    Physics2D::Install();
    PhysicsWorld2D& w = Physics2D::world();
    ColliderDesc2D d;
    d.shape = LocalShape();
    const Transform* t = transform();
    uint64_t moved = 0, turned = 0;
    if (t) t->ChainStamps(moved, turned);
    CurrentPlacement(t, moved, turned, m_lastPosition, m_lastRotation, m_lastScale);
    d.pose.position = m_lastPosition;
    d.pose.angle = PhysicsWorld2D::AngleAboutZ(m_lastRotation);
    d.pose.scale = m_lastScale;
    d.layer = gameObject() ? gameObject()->layer() : 0;
    d.isTrigger = m_isTrigger;
    d.reportStay = m_reportStay;
    d.userData = this;
    m_id = w.Create(d);
    m_worldEpoch = Physics2D::epoch();
    m_lastLayer = d.layer;
    // Remembers the stamps the placement was read at, so the next sync finds nothing to do unless
    // the chain has changed since.
    m_syncedTransform = t;
    m_syncedChainVersion = moved;
    m_syncedTurnVersion = turned;
    Physics2D::Register(this);
}

// Leaves the registry before ending the contacts, because exit callbacks run inside Destroy and a
// sync started from one of them should no longer visit this collider.
void Collider2D::OnDisable() {
    Physics2D::Unregister(this);
    if (m_id.valid() && m_worldEpoch == Physics2D::epoch()) {
        // Ends the contacts at once: the others hear their exits now.
        Physics2D::world().Destroy(m_id);
    }
    // With the id empty, later queries return early, and OnDestroy and the destructor do not
    // destroy the entry a second time.
    m_id = {};
}

// After OnDisable the id is empty and the registry entry gone, so this changes nothing; the steps
// matter when the collider is still in the world at this point.
void Collider2D::OnDestroy() {
    Physics2D::Unregister(this);
    if (m_id.valid() && m_worldEpoch == Physics2D::epoch()) Physics2D::world().Destroy(m_id);
    m_id = {};
}

// Passes no move list, so a new position goes straight to the world. Other colliders keep the
// placement last pushed for them. The shape is not looked at, because the setters push it through
// ShapeChanged.
void Collider2D::SyncNow() {
    EnsureWorld();
    SyncWith(*P().world, P().epoch);
}

// Inlined into SyncTransforms, its loop of every collider, and SyncNow.
[[gnu::always_inline]] inline bool Collider2D::SyncWith(PhysicsWorld2D& w, uint64_t epoch,
                                                         std::vector<PhysicsWorld2D::Move>* moves, bool objectsKept) {
    if (!m_id.valid() || m_worldEpoch != epoch) return false;
    bool changed = false;
    const Transform* t = objectsKept ? m_syncedTransform : transform();
    uint64_t moved = 0, turned = 0;
    if (t) t->ChainStamps(moved, turned);
    if (t != m_syncedTransform || moved != m_syncedChainVersion) {
        if (t && t == m_syncedTransform && turned == m_syncedTurnVersion) {
            // Only positions changed on the chain: the rotation and scale are
            // those last given, so only the position needs comparing and
            // passing on (most moves: bullets and walking monsters).
            const Vector3 p = t->positionAt(moved);
            const Vector2 position{p.x, p.y};
            if (!(position == m_lastPosition)) {
                if (moves) moves->push_back({m_id, position});
                else w.SetPosition(m_id, position);
                m_lastPosition = position;
            }
        } else {
            Vector2 position, scale;
            Quaternion rotation;
            CurrentPlacement(t, moved, turned, position, rotation, scale);
            if (!(position == m_lastPosition && rotation == m_lastRotation && scale == m_lastScale)) {
                // The world works the angle out when the shape needs it.
                if (moves) Flush(w, *moves);
                w.SetPlacement(m_id, position, rotation, scale);
                m_lastPosition = position;
                m_lastRotation = rotation;
                m_lastScale = scale;
            }
        }
        m_syncedTransform = t;
        m_syncedChainVersion = moved;
        m_syncedTurnVersion = turned;
        changed = true;
    } else if (turned != m_syncedTurnVersion) {
        m_syncedTurnVersion = turned;  // as the other branch leaves it
        changed = true;
    }
    if (objectsKept) return changed;
    int layer = gameObject() ? gameObject()->layer() : 0;
    if (layer != m_lastLayer) {
        if (moves) Flush(w, *moves);
        w.SetLayer(m_id, layer);
        m_lastLayer = layer;
        changed = true;
    }
    return changed;
}

// Asks the derived class for its shape anew and replaces the one in the world. Without a current
// entry nothing is pushed, and OnEnable will read the same fields.
void Collider2D::ShapeChanged() {
    if (m_id.valid() && m_worldEpoch == Physics2D::epoch()) Physics2D::world().SetShape(m_id, LocalShape());
}

void Collider2D::SetTrigger(bool isTrigger) {
    m_isTrigger = isTrigger;
    if (m_id.valid() && m_worldEpoch == Physics2D::epoch()) Physics2D::world().SetTrigger(m_id, isTrigger);
}

// The offset is part of the local shape, not of the pose, so the shape is what has to be replaced.
void Collider2D::SetOffset(Vector2 offset) {
    m_offset = offset;
    ShapeChanged();
}

void Collider2D::SetReportStay(bool reportStay) {
    m_reportStay = reportStay;
    if (m_id.valid() && m_worldEpoch == Physics2D::epoch()) Physics2D::world().SetReportStay(m_id, reportStay);
}

bool Collider2D::OverlapPoint(Vector2 point) const {
    if (!m_id.valid() || m_worldEpoch != Physics2D::epoch()) return false;
    // The query counts as const for callers; the sync changes only the remembered placement and
    // the world's copy of it.
    const_cast<Collider2D*>(this)->SyncNow();
    return Physics2D::world().OverlapPoint(m_id, point);
}

Vector2 Collider2D::ClosestPoint(Vector2 point) const {
    if (!m_id.valid() || m_worldEpoch != Physics2D::epoch()) return point;
    const_cast<Collider2D*>(this)->SyncNow();
    return Physics2D::world().ClosestPoint(m_id, point);
}

// Syncs both colliders, as either may have moved since the last step; syncing one alone would
// compare a current placement with an old one.
bool Collider2D::IsTouching(const Collider2D* other) const {
    if (!other || !m_id.valid() || !other->m_id.valid() || m_worldEpoch != Physics2D::epoch()) return false;
    const_cast<Collider2D*>(this)->SyncNow();
    const_cast<Collider2D*>(other)->SyncNow();
    return Physics2D::world().Overlaps(m_id, other->m_id);
}

int Collider2D::Cast(Vector2 direction, const ContactFilter2D& filter, std::vector<RaycastHit2D>& results,
                     float distance, int maxHits) const {
    return CastImpl(direction, filter, results, distance, maxHits, true);
}

int Collider2D::CastColliders(Vector2 direction, const ContactFilter2D& filter, std::vector<RaycastHit2D>& results,
                              float distance, int maxHits) const {
    return CastImpl(direction, filter, results, distance, maxHits, false);
}

// Fills the caller's vector directly and leaves the shared scratch alone. It is cleared first, so
// a collider that cannot cast gives an empty list and 0.
int Collider2D::CastColliders(Vector2 direction, const ContactFilter2D& filter, std::vector<CastHit2D>& results,
                              float distance, int maxHits) const {
    results.clear();
    PhysicsWorld2D* world = ReadyToCast();
    return world ? world->CastColliders(m_id, direction, distance, filter.ToQuery(), results, maxHits) : 0;
}

PhysicsWorld2D* Collider2D::ReadyToCast() const {
    if (!m_id.valid()) return nullptr;
    // The shared state looked up once (every monster casts each frame).
    EnsureWorld();
    PhysicsState& state = P();
    if (m_worldEpoch != state.epoch) return nullptr;
    if (Physics2D::autoSyncTransforms) Physics2D::SyncTransforms();
    PhysicsWorld2D& world = *state.world;
    // Brings the caster up to date even when autoSyncTransforms is off; the colliders it may hit
    // then stay where they were last pushed. After a full sync this finds nothing changed.
    const_cast<Collider2D*>(this)->SyncWith(world, state.epoch);
    return &world;
}

// Casts into the shared scratch list, then converts each hit for the caller, so repeated casts
// reuse one buffer. That works as long as nothing between filling and clearing it starts another
// such cast.
int Collider2D::CastImpl(Vector2 direction, const ContactFilter2D& filter, std::vector<RaycastHit2D>& results,
                         float distance, int maxHits, bool details) const {
    results.clear();
    PhysicsWorld2D* world = ReadyToCast();
    if (!world) return 0;
    std::vector<CastHit2D>& hits = P().castHits;
    if (details) world->Cast(m_id, direction, distance, filter.ToQuery(), hits, maxHits);
    else world->CastColliders(m_id, direction, distance, filter.ToQuery(), hits, maxHits);
    for (const CastHit2D& h : hits) {
        // The values must follow the member order of RaycastHit2D: point, normal and centroid
        // share a type, so a swap would still compile.
        results.push_back({HitCollider(h), h.point, h.normal, h.centroid, h.distance, h.fraction});
    }
    hits.clear();
    return static_cast<int>(results.size());
}

Aabb2D Collider2D::bounds() const {
    if (!m_id.valid() || m_worldEpoch != Physics2D::epoch()) return {};
    const_cast<Collider2D*>(this)->SyncNow();
    return Physics2D::world().Bounds(m_id);
}

// Sets the members directly rather than through the setters, so nothing is pushed to the world
// here; OnEnable picks the values up.
void Collider2D::ReadFields(FieldReader& r) {
    r.Read("isTrigger", m_isTrigger);
    r.Read("offset", m_offset);
    r.Read("reportStay", m_reportStay);
}

void CircleCollider2D::ReadFields(FieldReader& r) {
    Collider2D::ReadFields(r);
    r.Read("radius", m_radius);
    // Written as a negated comparison so that NaN, which compares false with everything, fails
    // too. Positive infinity passes that half and is caught by isfinite; 0 is accepted.
    if (!(m_radius >= 0.0f) || !std::isfinite(m_radius)) r.Fail("radius", "must be a finite number of 0 or more");
}

void BoxCollider2D::ReadFields(FieldReader& r) {
    Collider2D::ReadFields(r);
    r.Read("size", m_size);
    // The same test for each axis; a size of 0 on one or both is accepted.
    if (!(m_size.x >= 0.0f && m_size.y >= 0.0f) || !std::isfinite(m_size.x) || !std::isfinite(m_size.y)) {
        r.Fail("size", "must be two finite numbers of 0 or more");
    }
}

void CapsuleCollider2D::ReadFields(FieldReader& r) {
    Collider2D::ReadFields(r);
    r.Read("size", m_size);
    if (!(m_size.x >= 0.0f && m_size.y >= 0.0f) || !std::isfinite(m_size.x) || !std::isfinite(m_size.y)) {
        r.Fail("size", "must be two finite numbers of 0 or more");
    }
    static const std::map<std::string, CapsuleDirection2D, std::less<>> kNames = {
        {"Vertical", CapsuleDirection2D::Vertical}, {"Horizontal", CapsuleDirection2D::Horizontal}};
    r.ReadEnum("direction", m_direction, kNames);
    // The field may also be given as a number, so a value matching neither enumerator is reported
    // here.
    if (m_direction != CapsuleDirection2D::Vertical && m_direction != CapsuleDirection2D::Horizontal) {
        r.Fail("direction", "must be Vertical or Horizontal");
    }
}

// Stores before calling ShapeChanged, because LocalShape builds the new shape from the member. The
// other shape setters depend on the same order.
void CircleCollider2D::SetRadius(float radius) {
    m_radius = radius;
    ShapeChanged();
}

void BoxCollider2D::SetSize(Vector2 size) {
    m_size = size;
    ShapeChanged();
}

void CapsuleCollider2D::SetSize(Vector2 size) {
    m_size = size;
    ShapeChanged();
}

// Leaves the size as it is: x and y are not swapped when the direction changes.
void CapsuleCollider2D::SetDirection(CapsuleDirection2D direction) {
    m_direction = direction;
    ShapeChanged();
}

}  // namespace engine
