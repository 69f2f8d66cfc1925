#include "actions/ActionsStartup.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "actions/ActionView.h"
#include "actions/PropertyMgr.h"
#include "config/records/UnitConfig.h"
#include "config/tables/Tables.h"
#include "framework/core/DataTableModule.h"
#include "framework/loading/LoadingNeighbours.h"

namespace ActionsStartup {

using Tessary::ActionEngine::PropertyMgr;

void RegisterComponents() { Tessary::ActionEngine::RegisterActionViewComponents(); }

// The unit rows whose action group has no action file (missing, or left out
// for an error): such a unit would play no action at all, so the loading
// stops naming the first (file, row, field) and the file it needs.
std::string MissingActionGroups() {
    const cfg::Tables* t = DataTableModule::Tables();
    if (!t) return {};
    const auto& units = t->TblUnit.DataList();
    for (size_t i = 0; i < units.size(); ++i) {
        const cfg::UnitConfig& u = units[i];
        if (u.ActionGroup.empty() || PropertyMgr::Instance().HasGroup(u.ActionGroup)) continue;
        return "tbl_tblunit row " + std::to_string(i + 1) + " (key " + u.Key + "), field \"actionGroup\": the action file Actions/" +
               u.ActionGroup + ".json is missing or was left out (see the log)";
    }
    return {};
}

engine::Task<void> LoadActions() {
    PropertyMgr::Instance().Destroy();
    co_await PropertyMgr::Instance().LoadAllActionData();
    if (std::string missing = MissingActionGroups(); !missing.empty()) throw std::runtime_error(missing);
    co_await PropertyMgr::Instance().LoadActionAssets();
}

void Install() {
    RegisterComponents();
    LoadingNeighbours::Get().prewarmSkills = [](std::function<void()> done,
                                                std::function<void(const std::string&)> failed) {
        auto task = std::make_shared<engine::Task<void>>(LoadActions());
        task->OnCompleted([task, done, failed] {
            if (!task->IsFaulted()) {
                if (done) done();
                return;
            }
            std::string what = "action data";
            try {
                std::rethrow_exception(task->Exception());
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            if (failed) failed(what);
        });
    };
}

}  // namespace ActionsStartup
