/*
 * Shows one view per actor while an event runs. Load fetches the template, Enter takes an instance
 * from the pool and records it with its turn number, Update seeks it, and Exit gives it back.
 * Originals() is shared by all events of the process, so events holding the same template draw on
 * one hidden original, while m_views belongs to a single event. Enter does nothing until a Load
 * has succeeded, and Update needs the parent set by OnInitActorState.
 */
#include "actions/ActionViewEvent.h"

#include <map>

#include "actions/ActionEvent.h"
#include "actions/Unit.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "foundation/GameObjectPool.h"
#include "framework/core/Actor.h"

namespace Tessary::ActionEngine {

namespace {
// One hidden original per template: the pool makes its instances from it.
// The entry keeps its template alive, so its key is never reused.
struct OriginalSlot {
    std::shared_ptr<engine::Template> keep;
    // Weak, so if the hidden object is destroyed elsewhere, Original() notices and makes a new
    // one.
    engine::WeakRef<engine::GameObject> original;
};
std::map<const engine::Template*, OriginalSlot>& Originals() {
    static std::map<const engine::Template*, OriginalSlot> originals;
    return originals;
}
}  // namespace

void EventActionView::Deserialize(const Json* json) {
    ActionViewAsset = JsonHelper::ReadString(JsonHelper::Require(json, "mActionViewAsset")).value_or("");
}

void EventActionView::Serialize(JsonWriter& writer) const {
    JsonHelper::WriteProperty(writer, "mActionViewAsset", ActionViewAsset);
}

std::unique_ptr<IEventData> EventActionView::Clone() const {
    // Only the address is copied: the clone has no template, parent or shown views and needs its
    // own Load and OnInitActorState.
    auto c = std::make_unique<EventActionView>();
    c->ActionViewAsset = ActionViewAsset;
    return c;
}

engine::Task<void> EventActionView::Load() {
    m_views.clear();
    engine::AssetResult<engine::Template> r = co_await engine::Assets::Load<engine::Template>(ActionViewAsset, true);
    if (r.ok) {
        m_template = r.asset;
        engine::Log::Info("EventActionView加载成功: " + ActionViewAsset);
    } else {
        engine::Log::Error("EventActionView加载失败: " + ActionViewAsset);
    }
}

engine::Task<void> EventActionView::UnLoad() {
    if (m_template) {
        // The erase needs the pointer as its key, so it comes before the reset. The guard makes a
        // second UnLoad do nothing, which keeps Release to one call per held template.
        Originals().erase(m_template.get());
        engine::Assets::Release(ActionViewAsset);
        m_template.reset();
    }
    return engine::Task<void>::CompletedTask();
}

engine::GameObject* EventActionView::Original() {
    if (!m_template) return nullptr;
    OriginalSlot& slot = Originals()[m_template.get()];
    slot.keep = m_template;
    if (engine::GameObject* go = slot.original.Get()) return go;
    engine::GameObject* go = m_template->Instantiate();
    if (!go) return nullptr;
    // Inactive, so that the original is not itself shown, and kept across scene loads, because
    // later pool requests still start from it.
    go->SetActive(false);
    go->DontDestroyOnLoad();
    slot.original = go;
    return go;
}

ActionView* EventActionView::ViewOf(::Actor* actor) const {
    if (!actor) return nullptr;
    auto it = m_views.find(actor->GetInstanceID());
    if (it == m_views.end()) return nullptr;
    ActionView* view = it->second.view.Get();
    // If the entry says turn 3 but the pool has since given the instance to another unit as turn
    // 4, the result is null.
    return view && view->inUse() && view->turn() == it->second.turn ? view : nullptr;
}

void EventActionView::Enter(Unit* unit) {
    ::Actor* actor = unit ? unit->GetActor() : nullptr;
    // A repeated Enter keeps the view already shown. One that returned itself early no longer
    // counts, so a new view is taken and its entry overwritten.
    if (!actor || ViewOf(actor)) return;
    engine::GameObject* original = Original();
    if (!original) return;
    engine::GameObject* go = QuarnCommon::GameObjectPoolUtility::GetFromPool(original);
    if (!go) return;
    // Free instances wait under the pool's inactive holder: the shown view
    // goes with its unit (the pool takes it back from there on Exit).
    go->transform()->SetParent(actor->transform(), false);
    go->transform()->SetLocalPosition({0, 0, 0});
    go->SetActive(true);
    auto* view = go->GetComponent<ActionView>();
    if (!view) {
        engine::Log::Error("EventActionView: the template has no ActionView: " + ActionViewAsset);
        QuarnCommon::GameObjectPoolUtility::ReleaseToPool(go);
        return;
    }
    m_views[actor->GetInstanceID()] = Shown{view, view->MarkTaken()};
    // Must precede DoSpawn, which finds the attach node through TargetActor.
    view->TargetActor = actor;
    view->DoSpawn();
    view->DoResolve();
}

void EventActionView::Update(Unit* unit, int) {
    ::Actor* actor = unit ? unit->GetActor() : nullptr;
    ActionView* view = ViewOf(actor);
    if (!view || !m_parent) return;
    // CurTime is in milliseconds and the timeline in seconds: 1500 seeks to 1.5. Seeking to the
    // absolute time means uneven steps add no drift.
    view->TickToTime(static_cast<float>(m_parent->GetState(actor).CurTime) / 1000.0f);
}

void EventActionView::Exit(Unit* unit) {
    ::Actor* actor = unit ? unit->GetActor() : nullptr;
    if (!actor) return;
    // Looked up before the erase, since ViewOf reads the same entry.
    ActionView* view = ViewOf(actor);
    m_views.erase(actor->GetInstanceID());
    if (!view) return;
    // The spawned objects hang under the unit, not under the view, so pooling the view alone would
    // leave them behind.
    view->Clear();
    view->MarkReturned();
    engine::GameObject* go = view->gameObject();
    go->SetActive(false);
    QuarnCommon::GameObjectPoolUtility::ReleaseToPool(go);
}

}  // namespace Tessary::ActionEngine
