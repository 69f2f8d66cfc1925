// The action-view event: while a duration event runs, its unit shows a view
// taken from the scene-object pool (placed under the unit), seeked every step to the event's elapsed
// time; the event's Exit clears the view and pools it again.
//
// A view may return itself to the pool early (its duration or timeline is
// over). The event then still holds the unit's entry until Exit, but Exit
// touches the view only while it is still on the turn the event took it for,
// so an instance the pool has meanwhile handed to another unit is left alone.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "actions/ActionView.h"
#include "actions/IEventData.h"
#include "engine/assets/Template.h"

namespace Tessary::ActionEngine {

class EventActionView : public IEventData {
public:
    std::string ActionViewAsset;

    EEventDataType EventType() const override { return EEventDataType::EET_ActionView; }
    void Deserialize(const Json* json) override;
    void Serialize(JsonWriter& writer) const override;
    std::unique_ptr<IEventData> Clone() const override;

    // Loads the view template by address; a failure is logged and leaves the
    // event without a view.
    engine::Task<void> Load() override;
    engine::Task<void> UnLoad() override;
    void OnInitActorState(ActionEvent& parentActionEvent) override { m_parent = &parentActionEvent; }
    void Enter(Unit* unit) override;
    void Update(Unit* unit, int deltaTime) override;
    void Exit(Unit* unit) override;

    bool loaded() const { return m_template != nullptr; }
    // The view shown for an actor (null when none or no longer its turn).
    ActionView* ViewOf(::Actor* actor) const;
    size_t ShownCount() const { return m_views.size(); }

private:
    struct Shown {
        engine::WeakRef<ActionView> view;
        uint64_t turn = 0;
    };
    engine::GameObject* Original();

    std::shared_ptr<engine::Template> m_template;
    ActionEvent* m_parent = nullptr;
    std::unordered_map<int32_t, Shown> m_views;  // by actor instance id
};

}  // namespace Tessary::ActionEngine
