// The single container of everything the game ticks during play: the current
// game mode and the actors its systems spawn. Holds the actor list, the guid
// map, the game clock, the time scale, the pause counter with its diagnostic
// history and the switch between game modes. Main thread only.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Task.h"
#include "framework/core/Actor.h"
#include "framework/core/GameModeBase.h"
#include "framework/core/SafeList.h"

class World : public engine::Component {
public:
    static constexpr int STACK_TRACE_MAX = 100;

    // The live world.
    static World* Current() { return s_current; }

    // Switches the game mode: loads the target's template (the current mode
    // keeps running meanwhile), releases and destroys the old mode, resets the
    // guids, spawns and initialises the new mode and broadcasts ChangeGameMode.
    // A request for the running mode is refused unless allowSame. When the
    // template cannot be found or loaded the old mode stays, nothing is
    // broadcast and the task yields false.
    engine::Task<bool> ChangeGameMode(EGameModeType targetGameMode, bool allowSame);

    // A copy of the template actor at the position (or under parent), added
    // to the world; null when the template is missing.
    template <class T>
    T* SpawnActor(T* actorToSpawn, engine::Vector3 position = {}) {
        if (actorToSpawn == nullptr || !engine::IsAlive(actorToSpawn->gameObject())) return nullptr;
        engine::GameObject* go =
            engine::GameObject::Instantiate(*actorToSpawn->gameObject(), position, engine::Quaternion::identity());
        return AddSpawned<T>(go);
    }
    template <class T>
    T* SpawnActor(engine::GameObject* actorToSpawn, engine::Vector3 position = {}) {
        return actorToSpawn ? SpawnActor<T>(actorToSpawn->GetComponent<T>(), position) : nullptr;
    }
    template <class T>
    T* SpawnActor(T* actorToSpawn, engine::Transform* parent, engine::Vector3 position) {
        if (actorToSpawn == nullptr || !engine::IsAlive(actorToSpawn->gameObject())) return nullptr;
        engine::GameObject* go = engine::GameObject::Instantiate(*actorToSpawn->gameObject(), position,
                                                                 engine::Quaternion::identity(), parent);
        return AddSpawned<T>(go);
    }
    // From a loaded template asset.
    template <class T>
    T* SpawnActor(const engine::Template& tpl, engine::Vector3 position = {}) {
        return AddSpawned<T>(tpl.Instantiate(position, engine::Quaternion::identity()));
    }

    // Appends, parents under the world, initialises and (unless a game mode)
    // maps the actor by guid. A missing or already initialised actor is ignored.
    void AddActor(Actor* actor);
    // False for a missing actor, one whose object is gone, or one that is not
    // in the world; otherwise removes and releases it.
    bool RemoveActor(Actor* actor);
    // RemoveActor, then destroys the actor's object at the end of the frame.
    void DestoryActor(Actor* actorToDestory);
    // A destroyed actor leaves every list (released first when still initialised).
    void ForgetActor(Actor* actor);

    Actor* GetActor(int guid) const;
    bool IsEnable(int guid) const { return m_mapActor.count(guid) != 0; }
    // The actors in the order they were added, game modes included.
    std::vector<Actor*> AllActors() const { return m_actorInWorld.Items(); }
    size_t ActorCount() const { return m_actorInWorld.Count(); }
    // The actors of the guid map (game modes excluded).
    std::vector<Actor*> AllActiveActors() const;

    template <class T>
    T* GetGameMode() const {
        return dynamic_cast<T*>(CurGameMode());
    }
    template <class T>
    T* GetGameModeSys() const {
        GameModeBase<>* mode = CurGameMode();
        return mode ? mode->gameObject()->GetComponent<T>() : nullptr;
    }
    GameModeBase<>* CurGameMode() const { return m_gameMode.Get(); }

    bool IsPause() const { return isPause; }
    // Every pause must be matched by a resume; a resume at 0 is recorded and
    // otherwise ignored. Each request records the caller's stack as raw
    // return addresses (cheap); the texts are looked up only when asked for.
    void SetIsPause(bool value);
    int PauseCount() const { return pauseCount; }
    std::vector<std::string> PauseStackTrace() const { return Symbolize(pauseStackTrace); }
    std::vector<std::string> PlayStackTrace() const { return Symbolize(playStackTrace); }

    float TimeScale() const { return timeScale; }
    void SetTimeScale(float value);

    float GameTime() const { return m_gameTime; }
    float RealTime() const;

    void OnUpdate(float delta);
    void OnLateUpdate(float delta);
    void OnFixedUpdate(float delta);
    void OnLateFixedUpdate(float delta);

    // Empties the lists and forgets the mode without releasing anything.
    void ClearActor();
    void Release();

    void Awake() override;
    void OnDestroy() override;

    // Loads a mode's template through the game-mode configuration; null (and
    // the reason logged) when there is none.
    static engine::Task<std::shared_ptr<engine::Template>> GetGameModeByType(EGameModeType type);

private:
    template <class T>
    T* AddSpawned(engine::GameObject* go) {
        if (go == nullptr) return nullptr;
        T* actor = go->GetComponent<T>();
        if (actor == nullptr) return nullptr;
        AddActor(actor);
        return actor;
    }
    template <class Fn>
    void Tick(ActorPass pass, Fn&& fn);
    template <class Fn, class PassList>
    void Tick(ActorPass pass, Fn&& fn, PassList&& listOf);

    static inline World* s_current = nullptr;

    struct RawStack {
        std::array<void*, 24> frames{};
        int count = 0;
    };
    static std::vector<std::string> Symbolize(const std::deque<RawStack>& history);

    bool isPause = false;
    int pauseCount = 0;
    std::deque<RawStack> pauseStackTrace;
    std::deque<RawStack> playStackTrace;
    // The actors in the order they were added, walked by SafeList's rules.
    // Each actor keeps its slot, so removing one (a bullet ends every few
    // frames among a thousand actors) needs no search.
    struct ActorSlots {
        static constexpr bool kTracksSlots = true;
        static void Added(Actor* a, size_t at);
        static void Moved(Actor* a, size_t at) { a->m_worldSlot = at; }
        static void Removed(Actor* a) { --a->m_worldEntries; }
        static size_t Find(const std::vector<Actor*>& items, Actor* a);
    };
    using ActorList = SafeList<Actor, ActorSlots>;
    ActorList m_actorInWorld;
    std::unordered_map<int, Actor*> m_mapActor;
    float m_gameTime = 0.0f;
    float timeScale = 1.0f;
    engine::WeakRef<GameModeBase<>> m_gameMode;
};

template <class T>
T* GameModeBase<T>::Instance() {
    World* w = World::Current();
    return w ? w->template GetGameMode<T>() : nullptr;
}
