/*
 * Runs a fixed row of six sub-systems and their daily reset. Factories wait in static slots until
 * InitGameModule builds one sub-system per slot, so a slot changed later counts only at the next
 * initialisation. The DataTableLoaded event and the once-a-second check in OnUpdate both lead to
 * CheckResetNewDay, which needs the tables and a loaded player record.
 */
#include "framework/core/GameSystemModule.h"

#include <cmath>
#include <optional>

#include "engine/core/Time.h"
#include "framework/core/DataTableModule.h"
#include "foundation/TimeUtil.h"
#include "framework/core/FrameworkLog.h"
#include "framework/core/GameInstance.h"
#include "framework/core/PlayerRecords.h"
#include "framework/events/EventModule.h"

namespace {

// The sub-system of a slot that no library fills (in the game every library
// installs its own; builds of the framework alone, such as its tests, do not).
class EmptySubSystem : public BaseSubSystem<> {
public:
    void InitSystem() override {}
    void ReleaseSystem() override {}
    void OnPlayerDataLoad(GameSaveData*) override {}
    void OnDataTableLoaded() override {}
};

std::array<GameSystemModule::SubSystemSlot, 6> DefaultSlots() {
    std::array<GameSystemModule::SubSystemSlot, 6> s;
    // This order carries through to creation, table notices, daily resets and release, since each
    // walks the list from the front.
    const char* names[] = {"GameSystem_GetReward", "RedPointMgrSystem", "GameSystem_Tower",
                           "GameSystem_Shop", "GameSystem_TaskSystem", "GameSystem_Drop"};
    for (size_t i = 0; i < s.size(); ++i) s[i].name = names[i];
    return s;
}

}  // namespace

std::array<GameSystemModule::SubSystemSlot, 6>& GameSystemModule::SubSystemSlots() {
    static std::array<SubSystemSlot, 6> slots = DefaultSlots();
    return slots;
}

void GameSystemModule::SetSubSystem(const std::string& name, Factory create) {
    for (SubSystemSlot& s : SubSystemSlots())
        if (s.name == name) {
            s.create = std::move(create);
            return;
        }
    FrameworkLog::Error("no sub-system slot named " + name);
}

void GameSystemModule::ResetSubSystemSlots() { SubSystemSlots() = DefaultSlots(); }

void GameSystemModule::InitGameModule() {
    m_subSystems.clear();
    for (const SubSystemSlot& slot : SubSystemSlots()) {
        std::unique_ptr<BaseSubSystem<>> sys = slot.create ? slot.create() : std::make_unique<EmptySubSystem>();
        // Stored before InitSystem, so a sub-system is already in SubSystems() while it
        // initialises.
        m_subSystems.push_back(std::move(sys));
        m_subSystems.back()->InitSystem();
    }
    EventModule::AddListener<E_GameEvent::DataTableLoaded, &GameSystemModule::OnDataTableLoaded>(this);
}

void GameSystemModule::PreReleaseGameModule() {
    // Has to run before ReleaseGameModule, so that no table event reaches a sub-system that is
    // already released.
    EventModule::RemoveListener<E_GameEvent::DataTableLoaded, &GameSystemModule::OnDataTableLoaded>(this);
}

void GameSystemModule::ReleaseGameModule() {
    for (auto& s : m_subSystems) s->ReleaseSystem();
}

void GameSystemModule::OnDataTableLoaded() {
    FrameworkLog::Console("Game System Module Data Table Loaded");
    for (size_t i = 0; i < m_subSystems.size(); ++i) m_subSystems[i]->OnDataTableLoaded();
    CheckResetNewDay();
}

void GameSystemModule::OnUpdate(float) {
    // Whole seconds of the scaled game clock: time scale 0 holds the check.
    float now = std::trunc(engine::Time::time());
    // With the last value 12, a clock of 12.9 truncates to 12 and does nothing, while 13.02 gives
    // 13 and runs the check. A jump from 13 to 17 runs it once, not four times.
    if (_lastRefreshTime < now) {
        _lastRefreshTime = now;
        CheckResetNewDay();
        EventModule::BroadCast<E_GameEvent::UpdateRewardNextTime>();
    }
}

void GameSystemModule::CheckResetNewDay() {
    IPlayerRecords* records = IPlayerRecords::Current();
    const cfg::Tables* tables = DataTableModule::Tables();
    if (records == nullptr || tables == nullptr) return;
    std::optional<int64_t> last = records->LastRefreshDay();
    if (!last) return;
    if (!TimeUtil::IsNewDayAndHour(tables->TblGlobal.GameSystemRefreshDate(), *last)) return;
    for (size_t i = 0; i < m_subSystems.size(); ++i) m_subSystems[i]->OnNewDayReset();
    // The stamp is written after the sub-systems have reset, so a throw from one of them leaves
    // the old stamp in place.
    records->NewDayReset(TimeUtil::GetCurrentTime(ETimeUnit::DAYS));
}
