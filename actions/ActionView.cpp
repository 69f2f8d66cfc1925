/*
 * Carries a view through one turn of use. The holder marks it taken and sets TargetActor, then
 * DoSpawn attaches the listed objects and DoResolve binds the tracks; that order matters because a
 * spawn finds its parent through TargetActor. The timeline is seeked either by Update, from the
 * view's own timer, or by a holder calling TickToTime. Update ends the turn itself once the
 * duration or the timeline is over, while a holder ends it with Clear. The authored settings come
 * from ReadFields and pass to instances through the copy constructor.
 */
#include "actions/ActionView.h"

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "foundation/GameObjectPool.h"
#include "foundation/TransformUtility.h"
#include "framework/core/Actor.h"

namespace Tessary::ActionEngine {

// ---- spawns ------------------------------------------------------------------------

void ActionViewSpawn::Spawn(ActionView& parrentScope) {
    // The owner is recorded before the prefab check, so it is set even for an entry that creates
    // nothing.
    m_view = &parrentScope;
    m_viewInstanceId = parrentScope.GetInstanceID();
    if (!ObjectPrefab) return;
    engine::Transform* parent = nullptr;
    if (::Actor* actor = parrentScope.TargetActor.Get()) {
        engine::Transform* root = actor->transform();
        // An empty path means the unit's root itself. Without a live TargetActor the parent stays
        // null, just as for a path that is not found.
        parent = AttachActorNode.empty() ? root : root->Find(AttachActorNode);
    }
    engine::GameObject* go = ObjectPrefab->Instantiate(parent);
    if (!go) return;
    // Done after parenting, so the reset is relative to the attach node and the placement authored
    // on the prefab's root does not count.
    QuarnCommon::TransformUtility::ResetTransform(go->transform());
    ObjectInstance = go;
}

// The reference is weak: an instance already destroyed, for example along with its unit, reads as
// null and is skipped. The reset makes a second call do nothing.
void ActionViewSpawn::UnSpawn() {
    if (engine::GameObject* go = ObjectInstance.Get()) engine::DestroyImmediate(go);
    ObjectInstance.Reset();
}

// ---- the view ----------------------------------------------------------------------

ActionView::ActionView(const ActionView& o)
    : engine::Component(o),
      AutoUpdate(o.AutoUpdate),
      IsReleaseOnTimelineFinish(o.IsReleaseOnTimelineFinish),
      IsReleaseOnDurationOver(o.IsReleaseOnDurationOver),
      DurationTime(o.DurationTime),
      TheBindings(o.TheBindings),
      FlashOn(o.FlashOn),
      FlashDuration(o.FlashDuration),
      FlashPeriod(o.FlashPeriod) {
    // A copy gets the authored entries, never the live instances.
    for (const auto& s : o.theViewSpawn) {
        // Copying ObjectInstance too would leave two views holding one object, and the first
        // UnSpawn would destroy it for both. The bindings are different: their shared pointers are
        // copied, so all copies use the same binding objects.
        ActionViewSpawn copy;
        copy.ObjectPrefab = s.ObjectPrefab;
        copy.AttachActorNode = s.AttachActorNode;
        copy.RegisitToObjectScope = s.RegisitToObjectScope;
        copy.TheObjectKey = s.TheObjectKey;
        theViewSpawn.push_back(std::move(copy));
    }
}

// Looks the player up on first use and keeps it weakly, so a destroyed player leads to a new
// search. A miss is not remembered: a view without a player searches again on each call.
engine::TimelinePlayer* ActionView::TimelineDirector() {
    if (engine::TimelinePlayer* p = m_director.Get()) return p;
    if (!gameObject()) return nullptr;
    engine::TimelinePlayer* p = gameObject()->GetComponentInChildren<engine::TimelinePlayer>(true);
    m_director = p;
    return p;
}

void ActionView::DoSpawn() {
    for (auto& s : theViewSpawn) {
        // Removing the old instance first keeps a repeated DoSpawn from leaving a second copy on
        // the unit.
        s.UnSpawn();
        s.Spawn(*this);
    }
}

void ActionView::GenerateBindingMap() {
    engine::TimelinePlayer* director = TimelineDirector();
    if (!director || !director->asset()) return;
    m_tracks.clear();
    // Each output name maps to itself, so the table works as the set of bindable tracks; emplace
    // keeps the first of equal names.
    for (const std::string& name : director->asset()->outputs()) m_tracks.emplace(name, name);
}

void ActionView::DoResolve() {
    // The table must be rebuilt before the loop, because BindTrack refuses any name that is not in
    // it.
    GenerateBindingMap();
    for (const auto& b : TheBindings)
        if (b) BindTrack(b->TrackName, b->ResolveObject(*this));
}

void ActionView::BindTrack(const std::string& keyName, engine::Object* bindObj) {
    engine::TimelinePlayer* director = TimelineDirector();
    if (!director) return;
    auto it = m_tracks.find(keyName);
    if (it == m_tracks.end()) {
        engine::Log::Error("ActionView异常: " + (gameObject() ? gameObject()->name() : std::string()) +
                           " Timeline绑定不存在Key: " + keyName + " 请调整设置");
        return;
    }
    // Reached only for a listed track. A null bindObj is passed on as it is, which is how a
    // binding clears its track.
    director->SetGenericBinding(it->second, bindObj);
}

void ActionView::TickToTime(float toTime) {
    engine::TimelinePlayer* director = TimelineDirector();
    if (!director) return;
    director->SetTime(toTime);
    // Evaluate has to follow SetTime so that it works from the new time.
    director->Evaluate();
}

// Leaves the pool, the in-use flag and the release callbacks alone; the caller deals with those.
// The timer restarts so that the next turn's duration counts from zero.
void ActionView::Clear() {
    m_timer = 0.0f;
    for (auto& s : theViewSpawn) s.UnSpawn();
}

void ActionView::ReleaseActionView() {
    engine::GameObject* go = gameObject();
    if (go && go->activeSelf()) QuarnCommon::GameObjectPoolUtility::ReleaseToPool(go);
    // Cleared even when the object was inactive and not handed to the pool, so that
    // EventActionView::ViewOf stops returning this view to its holder.
    m_inUse = false;
    if (m_onRelease.empty()) return;
    engine::Log::Info("销毁 ActionView!!!!");
    // Run once: the callbacks belong to the turn that just ended.
    std::vector<std::function<void()>> callbacks;
    // The swap empties the member before any callback runs. A callback may then call SetAction
    // without disturbing the loop, and a nested ReleaseActionView finds nothing to run twice.
    callbacks.swap(m_onRelease);
    for (auto& cb : callbacks)
        if (cb) cb();
}

void ActionView::ResetAll() {
    TargetActor.Reset();
    // The callbacks are dropped here without being called.
    m_onRelease.clear();
    m_timer = 0.0f;
    if (engine::TimelinePlayer* director = TimelineDirector()) {
        director->SetTime(0.0);
        director->playOnAwake = false;
    }
}

// Callbacks left from an earlier turn are dropped, so SetAction must come after this call. The
// count starts at 0: the first take returns 1, the next 2, and a holder that stored 1 can tell
// that the view has moved on.
uint64_t ActionView::MarkTaken() {
    m_inUse = true;
    m_onRelease.clear();
    return ++m_turn;
}

void ActionView::Update() {
    // The timer also advances when a holder drives the timeline through TickToTime, so the
    // duration limit works with AutoUpdate off.
    m_timer += engine::Time::deltaTime();
    if (AutoUpdate) TickToTime(m_timer);
    engine::TimelinePlayer* director = TimelineDirector();
    // The duration test is strict: with DurationTime 2, a timer of exactly 2.0 stays and 2.01
    // releases. The timeline test below also accepts equality, so reaching the end exactly counts
    // as finished.
    const bool durationOver = IsReleaseOnDurationOver && DurationTime != -1.0f && m_timer > DurationTime;
    const bool timelineOver = director && IsReleaseOnTimelineFinish && director->time() >= director->duration();
    if (durationOver || timelineOver) {
        ReleaseActionView();
        return;
    }
    if (FlashOn && m_timer <= FlashDuration) DoFlash();
}

void ActionView::ReadFields(engine::FieldReader& r) {
    r.Read("autoUpdate", AutoUpdate);
    r.Read("releaseOnTimelineFinish", IsReleaseOnTimelineFinish);
    r.Read("releaseOnDurationOver", IsReleaseOnDurationOver);
    r.Read("durationTime", DurationTime);
    r.Read("flashOn", FlashOn);
    r.Read("flashDuration", FlashDuration);
    r.Read("flashPeriod", FlashPeriod);
    nlohmann::json spawns;
    // A list that is present replaces the current entries; an absent one leaves them as they are.
    if (r.Read("spawns", spawns)) {
        if (!spawns.is_array()) r.Fail("spawns", "must be a list");
        theViewSpawn.clear();
        for (size_t i = 0; i < spawns.size(); ++i) {
            const auto& s = spawns[i];
            const std::string key = "spawns[" + std::to_string(i) + "]";
            if (!s.is_object()) r.Fail(key, "must be an object");
            ActionViewSpawn spawn;
            engine::FieldReader sr(s, r.context() + ", " + key);
            nlohmann::json prefab;
            sr.Require("prefab", prefab);
            try {
                spawn.ObjectPrefab = std::make_shared<engine::Template>(r.context() + " " + key, prefab);
            } catch (const engine::AssetError& e) {
                // An error inside the nested template is reported again under this view's context
                // and the entry's key, such as "spawns[1]", so that the message points at the
                // outer entry.
                r.Fail(key, e.what());
            }
            sr.Read("attachActorNode", spawn.AttachActorNode);
            sr.Read("regisitToObjectScope", spawn.RegisitToObjectScope);
            sr.Read("objectKey", spawn.TheObjectKey);
            theViewSpawn.push_back(std::move(spawn));
        }
    }
    nlohmann::json bindings;
    if (r.Read("bindings", bindings)) {
        if (!bindings.is_array()) r.Fail("bindings", "must be a list");
        TheBindings.clear();
        for (size_t i = 0; i < bindings.size(); ++i) {
            const std::string key = "bindings[" + std::to_string(i) + "]";
            if (!bindings[i].is_object()) r.Fail(key, "must be an object");
            engine::FieldReader br(bindings[i], r.context() + ", " + key);
            // An entry that names no kind is read as a BlackBoard binding.
            std::string kind = "BlackBoard";
            br.Read("kind", kind);
            std::shared_ptr<ActionViewBinding> b;
            if (kind == "BlackBoard") {
                auto bb = std::make_shared<BlackBoardBinding>();
                br.Read("customScope", bb->CustomScope);
                br.Read("customScopeId", bb->CustomScopeId);
                br.Read("objectKey", bb->ObjectKey);
                b = bb;
            } else if (kind == "ActorAnimator") {
                b = std::make_shared<ActorAnimatorBinding>();
            } else {
                // The code relies on Fail not returning: b is still null here and is dereferenced
                // just below.
                r.Fail(key, "has the unknown kind \"" + kind + "\"");
            }
            br.Require("track", b->TrackName);
            TheBindings.push_back(std::move(b));
        }
    }
}

void SkillVisible::ReadFields(engine::FieldReader& reader) { reader.Read("isShowColliderTrack", isShowColliderTrack); }

void RegisterActionViewComponents() {
    engine::RegisterTimelineComponents();
    engine::RegisterComponentType<ActionView>("ActionView");
    engine::RegisterComponentType<SkillVisible>("SkillVisible");
}

}  // namespace Tessary::ActionEngine
