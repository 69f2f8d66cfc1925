#include "framework/core/Actor.h"

#include "framework/core/World.h"

#include <deque>
#include <vector>

namespace {
// Lists of an actor's components while it is set up or released, kept for
// reuse: pooled actors go through both thousands of times, and one actor's
// hooks may set up or release another (a list per depth).
class ComponentScratch {
public:
    ComponentScratch() {
        Stack& s = stack();
        if (s.depth == s.lists.size()) s.lists.emplace_back();
        m_list = &s.lists[s.depth++];
        m_list->clear();
    }
    ~ComponentScratch() {
        m_list->clear();
        --stack().depth;
    }
    ComponentScratch(const ComponentScratch&) = delete;
    ComponentScratch& operator=(const ComponentScratch&) = delete;
    std::vector<ActorComponent<>*>& list() { return *m_list; }

private:
    struct Stack {
        std::deque<std::vector<ActorComponent<>*>> lists;  // stays put as it grows
        size_t depth = 0;
    };
    static Stack& stack() {
        thread_local Stack s;
        return s;
    }
    std::vector<ActorComponent<>*>* m_list;
};
}  // namespace

void ActorComponent<void>::PhaseBegin(Actor* actor) {
    m_actor = actor;
    m_inited = true;
    m_passAsleep = false;
    m_passOn = true;
    m_trans = transform();
    m_go = gameObject();
    BaseInitBegin();
    OnInitBegin();
}

void ActorComponent<void>::PhaseIniting() {
    BaseIniting();
    OnIniting();
}

void ActorComponent<void>::PhaseEnd() { OnInitEnd(); }

void ActorComponent<void>::PhaseRelease() {
    OnRelease();
    BaseRelease();
    m_inited = false;
    m_passAsleep = false;
    m_passOn = false;
}

void ActorComponent<void>::OnDestroy() {
    if (m_actor) m_actor->RemoveUpdater(this);
}

void Actor::InitGuid() { guid = nextGuid++; }

void Actor::InitActor(World* world) {
    if (inited) return;
    InitGuid();
    m_world = world;
    m_updateProcesser = UpdateProcesser{};
    OnInit();
    ComponentScratch scratch;
    std::vector<ActorComponent<>*>& comps = scratch.list();
    gameObject()->GetComponents(comps);
    m_ownPasses = OwnPasses();
    m_passes = kActorPassesAll;  // until the components are in
    for (ActorComponent<>* c : comps) {
        m_updateProcesser.AddUpdater(c);
        c->PhaseBegin(this);
    }
    RefreshPasses();
    for (ActorComponent<>* c : comps) c->PhaseIniting();
    for (ActorComponent<>* c : comps) c->PhaseEnd();
    inited = true;
    SetRuning(true);
    LateInit();
}

void Actor::ReleaseActor() {
    if (!inited) return;
    inited = false;
    SetRuning(false);
    {
        ComponentScratch scratch;
        gameObject()->GetComponents(scratch.list());
        for (ActorComponent<>* c : scratch.list()) c->PhaseRelease();
    }
    OnRelease();
    ReleaseSelf();
}

// Joins the actor's own passes with those that have at least one updater: own passes 1 plus one
// late-update component give 1 | 2 = 3.
void Actor::RefreshPasses() {
    const UpdateProcesser& p = m_updateProcesser;
    uint8_t passes = m_ownPasses;
    if (p.UpdateList().Count() != 0) passes |= kActorPassUpdate;
    if (p.LateUpdateList().Count() != 0) passes |= kActorPassLateUpdate;
    if (p.FixedUpdateList().Count() != 0) passes |= kActorPassFixedUpdate;
    if (p.LateFixedUpdateList().Count() != 0) passes |= kActorPassLateFixedUpdate;
    m_passes = passes;
}

void Actor::OnRelease() {
    std::vector<std::function<void()>> motions;
    // The loop walks a local list, so a cancel call that reaches AddMotion cannot invalidate it.
    motions.swap(motionList);
    for (auto& cancel : motions)
        if (cancel) cancel();
}

// A class that says it has no work of its own in a pass keeps the empty
// base hook there: it is not called.
void Actor::ActorUpdate(float delta) {
    if (!inited) return;
    if (m_ownPasses & kActorPassUpdate) OnUpdate(delta);
    m_updateProcesser.OnUpdate(delta);
}
void Actor::ActorLateUpdate(float delta) {
    if (!inited) return;
    if (m_ownPasses & kActorPassLateUpdate) OnLateUpdate(delta);
    m_updateProcesser.OnLateUpdate(delta);
}
void Actor::ActorFixedUpdate(float delta) {
    if (!inited) return;
    if (m_ownPasses & kActorPassFixedUpdate) OnFixedUpdate(delta);
    m_updateProcesser.OnFixedUpdate(delta);
}
void Actor::ActorLateFixedUpdate(float delta) {
    if (!inited) return;
    if (m_ownPasses & kActorPassLateFixedUpdate) OnLateFixedUpdate(delta);
    m_updateProcesser.OnLateFixedUpdate(delta);
}

void Actor::Awake() {
    if (AutoAddToWorld() && World::Current()) World::Current()->AddActor(this);
}

void Actor::OnDestroy() {
    World* world = m_world.Get();
    if (AutoRemoveToWorld() && world) world->RemoveActor(this);
    // Whatever the actor's kind, a destroyed actor leaves the world's lists.
    if (world) world->ForgetActor(this);
    OnActorDestory();
}
