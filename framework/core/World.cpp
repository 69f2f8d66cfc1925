#include "framework/core/World.h"

#include <algorithm>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "framework/core/FrameworkLog.h"
#include "framework/core/GameModeConfig.h"
#include "framework/events/EventModule.h"

void GameModeBase<void>::OnInit() { startTime = engine::Time::time(); }
// A game mode takes guid 0 and does not advance the counter.
void GameModeBase<void>::InitGuid() { SetGuid(0); }

void World::Awake() {
    s_current = this;
    // Read the engine's scale and write it back unchanged.
    timeScale = engine::Time::timeScale();
    engine::Time::SetTimeScale(timeScale);
}

void World::OnDestroy() {
    if (s_current == this) s_current = nullptr;
}

void World::ActorSlots::Added(Actor* a, size_t at) {
    a->m_worldSlot = at;
    ++a->m_worldEntries;
}

size_t World::ActorSlots::Find(const std::vector<Actor*>& items, Actor* a) {
    if (a->m_worldEntries <= 0) return items.size();
    const size_t i = a->m_worldSlot;
    // With one entry the slot is exact. The count may be too high (Clear
    // leaves the actors alone), never too low: short of one, search from the
    // front, so of several entries the first goes.
    if (a->m_worldEntries == 1 && i < items.size() && items[i] == a) return i;
    const size_t found = SafeListSearch::Find(items, a);
    if (found == items.size()) a->m_worldEntries = 0;
    return found;
}

void World::AddActor(Actor* actor) {
    if (actor == nullptr || actor->inited) return;
    m_actorInWorld.Add(actor);
    actor->transform()->SetParent(transform(), true);
    actor->InitActor(this);
    if (!actor->IsGameMode()) m_mapActor[actor->GUID()] = actor;
}

bool World::RemoveActor(Actor* actor) {
    if (actor == nullptr || actor->gameObject() == nullptr || actor->gameObject()->IsDestroyed()) return false;
    // Only the actor's own entry: after a mode switch another actor may hold the same guid.
    auto it = m_mapActor.find(actor->GUID());
    if (it != m_mapActor.end() && it->second == actor) m_mapActor.erase(it);
    if (!m_actorInWorld.Remove(actor)) return false;
    actor->ReleaseActor();
    return true;
}

void World::DestoryActor(Actor* actorToDestory) {
    if (actorToDestory == nullptr) return;
    RemoveActor(actorToDestory);
    engine::Destroy(actorToDestory->gameObject());
}

void World::ForgetActor(Actor* actor) {
    if (actor == nullptr) return;
    auto it = m_mapActor.find(actor->GUID());
    if (it != m_mapActor.end() && it->second == actor) m_mapActor.erase(it);
    if (m_actorInWorld.Remove(actor) && actor->inited) actor->ReleaseActor();
    if (m_gameMode.Get() == actor) m_gameMode.Reset();
}

Actor* World::GetActor(int guid) const {
    auto it = m_mapActor.find(guid);
    return it == m_mapActor.end() ? nullptr : it->second;
}

std::vector<Actor*> World::AllActiveActors() const {
    std::vector<Actor*> out;
    out.reserve(m_mapActor.size());
    for (const auto& [guid, actor] : m_mapActor) out.push_back(actor);
    std::sort(out.begin(), out.end(), [](Actor* a, Actor* b) { return a->GUID() < b->GUID(); });
    return out;
}

std::vector<std::string> World::Symbolize(const std::deque<RawStack>& history) {
    std::vector<std::string> out;
    out.reserve(history.size());
    for (const RawStack& raw : history) {
        // The first frame is SetIsPause's own: the texts start at its caller.
        out.push_back(raw.count > 1 ? engine::SymbolizeStackFrames(raw.frames.data() + 1, raw.count - 1)
                                    : std::string());
    }
    return out;
}

void World::SetIsPause(bool value) {
    std::deque<RawStack>* history;
    if (value) {
        ++pauseCount;
        history = &pauseStackTrace;
    } else {
        pauseCount = std::max(pauseCount - 1, 0);
        history = &playStackTrace;
    }
    RawStack& raw = history->emplace_back();
    raw.count = engine::CaptureStackFrames(raw.frames.data(), static_cast<int>(raw.frames.size()));
    if (history->size() > static_cast<size_t>(STACK_TRACE_MAX)) history->pop_front();
    isPause = pauseCount > 0;
}

void World::SetTimeScale(float value) {
    timeScale = value;
    engine::Time::SetTimeScale(value);
}

float World::RealTime() const { return engine::Time::time(); }

namespace {
// Whether a pass of the world reaches the actor: one it has something for
// (read first, from the actor's own lines: most bullets have nothing for the
// late pass, and then their game object need not be loaded), and that runs.
bool Ticks(Actor* a, ActorPass pass) {
    if ((a->Passes() & pass) == 0) return false;
    engine::GameObject* go = a->gameObject();
    return go && go->activeInHierarchy() && a->Runing();
}
}  // namespace

template <class Fn>
void World::Tick(ActorPass pass, Fn&& fn) {
    m_actorInWorld.ForEach([pass, &fn](Actor* a) {
        if (Ticks(a, pass)) fn(a);
    });
}

// The same walk, asking early for the memory the pass reads of the actors a
// few places on: first the actor (its first lines, which Tick reads) and its
// pass list, then, once the actor has come in, the game object of one the
// pass reaches.
template <class Fn, class PassList>
void World::Tick(ActorPass pass, Fn&& fn, PassList&& listOf) {
    m_actorInWorld.ForEach(
        [pass, &fn](Actor* a) {
            if (Ticks(a, pass)) fn(a);
        },
        [pass, &listOf](Actor* far, Actor* near) {
            if (far) {
                __builtin_prefetch(far);
                __builtin_prefetch(reinterpret_cast<const char*>(far) + 64);
                __builtin_prefetch(&listOf(far));
            }
            if (near && (near->Passes() & pass) != 0)
                if (const engine::GameObject* go = near->gameObject())
                    for (size_t at = 0; at < sizeof(engine::GameObject); at += 64)
                        __builtin_prefetch(reinterpret_cast<const char*>(go) + at);
        });
}

void World::OnUpdate(float delta) {
    if (isPause) return;
    m_gameTime += delta;
    Tick(kActorPassUpdate, [delta](Actor* a) { a->ActorUpdate(delta); },
         [](Actor* a) -> const auto& { return a->m_updateProcesser.UpdateList(); });
}
void World::OnLateUpdate(float delta) {
    if (isPause) return;
    Tick(kActorPassLateUpdate, [delta](Actor* a) { a->ActorLateUpdate(delta); },
         [](Actor* a) -> const auto& { return a->m_updateProcesser.LateUpdateList(); });
}
void World::OnFixedUpdate(float delta) {
    if (isPause) return;
    Tick(kActorPassFixedUpdate, [delta](Actor* a) { a->ActorFixedUpdate(delta); });
}
void World::OnLateFixedUpdate(float delta) {
    if (isPause) return;
    Tick(kActorPassLateFixedUpdate, [delta](Actor* a) { a->ActorLateFixedUpdate(delta); });
}

void World::ClearActor() {
    m_actorInWorld.Clear();
    m_mapActor.clear();
    m_gameMode.Reset();
}

void World::Release() {
    ClearActor();
    timeScale = engine::Time::timeScale();
    engine::Time::SetTimeScale(timeScale);
}

engine::Task<std::shared_ptr<engine::Template>> World::GetGameModeByType(EGameModeType type) {
    GameModeConfig* config = GameModeConfig::Instance();
    if (config == nullptr) {
        FrameworkLog::ConsoleError("GameModeConfig is Null");
        co_return nullptr;
    }
    const GameModeConfigData* entry = config->Find(type);
    if (entry == nullptr) {
        FrameworkLog::ConsoleError("Game Mode Config doest have this gameMode:" + std::string(EGameModeTypeName(type)));
        co_return nullptr;
    }
    // Kept in the cache: later switches to this mode only copy it.
    std::string address = entry->gameModeReference;
    engine::AssetResult<engine::Template> result = co_await engine::Assets::Load<engine::Template>(address, true);
    if (!result.ok) {
        FrameworkLog::Error("game mode " + std::string(EGameModeTypeName(type)) + ": template \"" + address +
                            "\" failed to load: " + result.error);
        co_return nullptr;
    }
    co_return result.asset;
}

engine::Task<bool> World::ChangeGameMode(EGameModeType targetGameMode, bool allowSame) {
    GameModeBase<>* current = CurGameMode();
    if (current && current->GameModeType() == targetGameMode && !allowSame) co_return false;

    engine::WeakRef<World> self(this);
    std::shared_ptr<engine::Template> tpl = co_await GetGameModeByType(targetGameMode);
    if (!self) co_return false;  // the world went while the template loaded
    if (!tpl) co_return false;   // logged; the current mode keeps running
    engine::GameObject* go = tpl->Instantiate(engine::Vector3{0, 0, 0}, engine::Quaternion::identity());
    GameModeBase<>* next = go ? go->GetComponent<GameModeBase<>>() : nullptr;
    if (next == nullptr || next->GameModeType() != targetGameMode) {
        FrameworkLog::Error("game mode " + std::string(EGameModeTypeName(targetGameMode)) + ": template \"" +
                            tpl->name() + "\" has no game mode of that type at its root");
        if (go) engine::DestroyImmediate(go);
        co_return false;
    }

    // The mode current now, which may differ from the one at the request.
    if (GameModeBase<>* old = CurGameMode()) {
        old->ReleaseGameMode();
        m_gameMode.Reset();
        DestoryActor(old);
    }
    m_mapActor.clear();
    Actor::ClearGuid();
    AddActor(next);
    m_gameMode = next;
    next->InitGameMode();
    EventModule::BroadCast<E_GameEvent::ChangeGameMode>(targetGameMode);
    co_return true;
}
