#include "actions/ActionsStartup.h"

#include <memory>

#include "actions/ActionView.h"
#include "actions/PropertyMgr.h"
#include "framework/loading/LoadingNeighbours.h"

namespace ActionsStartup {

using Tessary::ActionEngine::PropertyMgr;

void RegisterComponents() { Tessary::ActionEngine::RegisterActionViewComponents(); }

engine::Task<void> LoadActions() {
    PropertyMgr::Instance().Destroy();
    co_await PropertyMgr::Instance().LoadAllActionData();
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
