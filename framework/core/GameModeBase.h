// A game mode is an actor that stands for one screen of the game; its systems
// are components on the same scene object.
#pragma once

#include "framework/core/Actor.h"
#include "framework/core/EGameModeType.h"
#include "framework/events/EventPayloadDeclarations.h"

template <class T = void>
class GameModeBase;

template <>
class GameModeBase<void> : public Actor {
public:
    GameModeBase() = default;
    GameModeBase(const GameModeBase& o) : Actor(o) {}

    bool AutoAddToWorld() const override { return false; }
    bool AutoRemoveToWorld() const override { return false; }
    // Records the start time (the engine's game clock).
    void OnInit() override;
    bool IsGameMode() const override { return true; }

    virtual EGameModeType GameModeType() const = 0;
    // The page type that stands for the mode when no page is shown.
    virtual E_UIPageType PageType() const = 0;
    virtual void InitGameMode() {}
    virtual void ReleaseGameMode() {}

    float StartTime() const { return startTime; }

protected:
    // A game mode's guid is 0.
    void InitGuid() override;

private:
    float startTime = 0.0f;
};

// Instance: the current world's mode when it is a T, else null; evaluated at
// every read.
template <class T>
class GameModeBase : public GameModeBase<void> {
public:
    GameModeBase() = default;
    GameModeBase(const GameModeBase& o) : GameModeBase<void>(o) {}
    static T* Instance();
};

// The base of the systems attached to a game mode. Instance is set in the
// mode's second initialisation phase and cleared when the mode is released.
template <class T>
class GameModeComponentBase : public ActorComponent<GameModeBase<>> {
public:
    static T* Instance() { return s_instance; }

protected:
    GameModeComponentBase() = default;
    GameModeComponentBase(const GameModeComponentBase& o) : ActorComponent<GameModeBase<>>(o) {}
    void BaseIniting() override { s_instance = static_cast<T*>(this); }
    void BaseRelease() override {
        if (s_instance == static_cast<T*>(this)) s_instance = nullptr;
    }
    void OnDestroy() override {
        BaseRelease();
        ActorComponent<GameModeBase<>>::OnDestroy();
    }

private:
    static inline T* s_instance = nullptr;
};
