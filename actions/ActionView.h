// An action's visuals: a pooled view that an action-view event shows for one
// unit while the event runs. The view's template carries this component, a
// timeline player (on the view or a child) with the authored animation, the
// objects to attach to the unit and the tracks to bind.
//
// Designer fields:
//   "autoUpdate", "releaseOnTimelineFinish", "releaseOnDurationOver" (bool),
//   "durationTime" (seconds, -1 = no limit), "flashOn", "flashDuration",
//   "flashPeriod",
//   "spawns": [{"prefab": <template node>, "attachActorNode": "path/under/unit",
//               "regisitToObjectScope": true, "objectKey": ""}],
//   "bindings": [{"kind": "BlackBoard" | "ActorAnimator", "track": "Name",
//                 "customScope": false, "customScopeId": 1, "objectKey": ""}]
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/timeline/TimelinePlayer.h"

class Actor;

namespace Tessary::ActionEngine {

class ActionView;

// An object to attach to the unit while the view shows.
class ActionViewSpawn {
public:
    std::shared_ptr<const engine::Template> ObjectPrefab;
    engine::WeakRef<engine::GameObject> ObjectInstance;
    std::string AttachActorNode;
    bool RegisitToObjectScope = true;
    std::string TheObjectKey;

    // A new copy of the template under the unit's child at AttachActorNode
    // (unparented when the path finds nothing), at its local origin.
    void Spawn(ActionView& parrentScope);
    void UnSpawn();
    int32_t viewInstanceId() const { return m_viewInstanceId; }

private:
    engine::WeakRef<ActionView> m_view;
    int32_t m_viewInstanceId = 0;
};

class ActionViewBinding {
public:
    virtual ~ActionViewBinding() = default;
    std::string TrackName;
    // The object to bind to the track; both kinds resolve to nothing here, so
    // binding a listed track clears it.
    virtual engine::Object* ResolveObject(ActionView& parrentScope) = 0;
};

class BlackBoardBinding final : public ActionViewBinding {
public:
    bool CustomScope = false;
    int CustomScopeId = 1;
    std::string ObjectKey;
    engine::Object* ResolveObject(ActionView&) override { return nullptr; }
};

class ActorAnimatorBinding final : public ActionViewBinding {
public:
    engine::Object* ResolveObject(ActionView&) override { return nullptr; }
};

class ActionView : public engine::Component {
public:
    ActionView() = default;
    ActionView(const ActionView& o);

    bool AutoUpdate = false;
    bool IsReleaseOnTimelineFinish = false;
    bool IsReleaseOnDurationOver = false;
    float DurationTime = -1.0f;
    std::vector<ActionViewSpawn> theViewSpawn;
    std::vector<std::shared_ptr<ActionViewBinding>> TheBindings;
    bool FlashOn = false;
    float FlashDuration = 1.0f;
    float FlashPeriod = 0.1f;
    engine::WeakRef<::Actor> TargetActor;

    // The timeline player of the view (on it or a child), or null.
    engine::TimelinePlayer* TimelineDirector();
    float timer() const { return m_timer; }
    const std::unordered_map<std::string, std::string>& trackTable() const { return m_tracks; }

    void SetAction(std::function<void()> onRelease) { m_onRelease.push_back(std::move(onRelease)); }
    void DoSpawn();
    void DoResolve();
    void BindTrack(const std::string& keyName, engine::Object* bindObj);
    void TickToTime(float toTime);
    void Clear();
    // Back to the pool (when active), then the release callbacks, once.
    void ReleaseActionView();
    void ResetAll();
    void DoFlash() {}
    void ResetFlash() {}

    // Whose turn the pooled view is on: every take from the pool starts a new
    // turn, so a holder of an older turn never clears a view handed on since.
    uint64_t MarkTaken();
    uint64_t turn() const { return m_turn; }
    bool inUse() const { return m_inUse; }
    void MarkReturned() { m_inUse = false; }

    void Update() override;
    void ReadFields(engine::FieldReader& reader) override;

private:
    void GenerateBindingMap();

    engine::WeakRef<engine::TimelinePlayer> m_director;
    std::unordered_map<std::string, std::string> m_tracks;
    float m_timer = 0.0f;
    std::vector<std::function<void()>> m_onRelease;
    uint64_t m_turn = 0;
    bool m_inUse = false;
};

// Two view-family components without behaviour, kept so templates may name them.
class SkillVisible : public engine::Component {
public:
    SkillVisible() = default;
    SkillVisible(const SkillVisible& o) : engine::Component(o), isShowColliderTrack(o.isShowColliderTrack) {}
    bool isShowColliderTrack = true;
    void ReadFields(engine::FieldReader& reader) override;
};

// Registers ActionView, SkillVisible and the timeline player for templates.
void RegisterActionViewComponents();

}  // namespace Tessary::ActionEngine
