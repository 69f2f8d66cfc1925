// Small components placed in scene and page templates: the camera rig,
// keyed countdowns, a level lock, a drag router for nested scroll views, a
// safe-area fitter, the "coming soon" tip, an invisible click catcher and the
// name constants of tags, layers and animator parameters.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"

// The platform's safe area and menu-button rectangle (normalised to the screen).
// This machine has no safe-area service (no notch or menu button to avoid):
// by default the fixed rectangles a device without one reports.
struct SafeAreaSource {
    std::function<engine::Rect()> safeArea;
    std::function<engine::Rect()> menuButton;
    static SafeAreaSource& Get() {
        static SafeAreaSource s;
        return s;
    }
    static engine::Rect SafeArea() { return Get().safeArea ? Get().safeArea() : engine::Rect{0, -0.05f, 1, 1}; }
    static engine::Rect MenuButton() { return Get().menuButton ? Get().menuButton() : engine::Rect{0.9f, 0.9f, 0.1f, 0.1f}; }
    static void Reset() { Get() = SafeAreaSource{}; }
};

class CameraHandler : public engine::Component {
public:
    CameraHandler() = default;
    CameraHandler(const CameraHandler& o) : engine::Component(o) {}
    static CameraHandler* Instance() { return s_instance.Get(); }

    engine::Camera* Camera = nullptr;
    engine::Transform* Trans = nullptr;
    int m_halfScreen = 0;
    float m_viewSize = 5.0f;

    bool HalfScreen() const { return m_halfScreen > 0; }
    void HalfScreen(bool on);
    void ChangeScreenSize();
    void Shake(float duration, float force, int vibrato);
    void Awake() override;
    void OnDestroy() override;

private:
    static inline engine::WeakRef<CameraHandler> s_instance;
};

struct CountDownData {
    float countDownTime = 0;
    float curCountDownTime = 0;
    bool canRepeat = false;
    std::function<void()> timeDownAction;
};

class CountDown : public engine::Component {
public:
    CountDown() = default;
    CountDown(const CountDown& o) : engine::Component(o) {}
    std::map<std::string, CountDownData> countDownDatas;
    // A key already present keeps its record (logged).
    void AddCoundDownAuction(const std::string& key, std::function<void()> action, float time, bool canRepeat);
    void DeleteCoundDownAuction(const std::string& key) { countDownDatas.erase(key); }
    void DeleteAll() { countDownDatas.clear(); }
    void Update() override { Step(engine::Time::deltaTime()); }
    void Step(float delta);
};

// The player's highest unlocked level (GameSaveData.playerUnlockedLv): the
// player data library sets the hook; unset, 0.
struct UnlockedLevelSource {
    static std::function<int()>& Get() {
        static std::function<int()> f;
        return f;
    }
    static int Value() { return Get() ? Get()() : 0; }
};

class UITweenButton;
class LevelLock : public engine::Component {
public:
    LevelLock() = default;
    LevelLock(const LevelLock& o) : engine::Component(o), min(o.min), m_unlockPath(o.m_unlockPath), m_lockPath(o.m_lockPath) {}
    engine::WeakRef<engine::GameObject> unlock;
    UITweenButton* lock = nullptr;
    int min = -1;
    bool Show() const { return min < UnlockedLevelSource::Value(); }
    void Awake() override;
    void OnEnable() override;
    void RefreshUnlock();
    void ReadFields(engine::FieldReader& reader) override;

private:
    std::string m_unlockPath, m_lockPath;
};

class MultiScrollItem : public engine::Component,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler {
public:
    enum class Direction { Horizontal = 0, Vertical = 1 };
    MultiScrollItem() = default;
    MultiScrollItem(const MultiScrollItem& o) : engine::Component(o), ReleatedScrollDirection(o.ReleatedScrollDirection) {}
    Direction ReleatedScrollDirection = Direction::Horizontal;
    Direction m_BeginDragDirection = Direction::Vertical;
    engine::WeakRef<engine::ScrollRect> SupperScrollRect;
    engine::WeakRef<engine::ScrollRect> RelatedScrollRect;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    // The view the current drag goes to.
    engine::ScrollRect* Target() const;
};

class SaveArea : public engine::Component {
public:
    SaveArea() = default;
    SaveArea(const SaveArea& o) = default;
    bool top = true, bottom = true, left = true, right = true;
    float minTop = 0, minBottom = 0, minLeft = 0, minRight = 0;
    engine::Vector2 menuButtonOffset{1, 1};
    void Start() override { Fit(); }
    void Fit();
    void ReadFields(engine::FieldReader& reader) override;
};

// A click shows the "coming soon" tip.
class StayTuned : public engine::Component, public engine::IPointerClickHandler {
public:
    StayTuned() = default;
    StayTuned(const StayTuned& o) : engine::Component(o) {}
    void OnPointerClick(engine::PointerEventData&) override;
};

// Draws nothing; an empty rectangle that catches clicks.
class Empty4Raycast : public engine::EmptyGraphic {
public:
    Empty4Raycast() = default;
    Empty4Raycast(const Empty4Raycast& o) : engine::EmptyGraphic(o) {}
};

struct TagDef {
    static constexpr const char* Player = "Player";
    static constexpr const char* GameMode = "GameController";
    static constexpr const char* LevelController = "LevelController";
    static constexpr const char* Ground = "Ground";
    static constexpr const char* OneWayGround = "OneWayGround";
    static constexpr const char* Enemy = "Enemy";
    static constexpr const char* MainCamera = "MainCamera";
    static constexpr const char* StartPoint = "StartPoint";
    static constexpr const char* LevelArea = "LevelArea";
};
struct LayerDef {
    static constexpr int Default = 0, TransparentFX = 1, IgonreRaycast = 2, Player = 3, Ground = 6, Enemy = 7,
                         NoPhysics = 8;
};
struct AnimatorParams {
    static constexpr const char* velocity_x = "velocity_x";
    static constexpr const char* velocity_y = "velocity_y";
    static constexpr const char* grounded = "grounded";
    static constexpr const char* air_dash = "air_dash";
    static constexpr const char* sliding = "sliding";
    static constexpr const char* slideJump = "slide_jump";
    static constexpr const char* climb_step = "climb_step";
    static constexpr const char* ride_bird = "ride_bird";
};
