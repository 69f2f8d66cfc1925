#pragma once

#include <exception>
#include <string>

#include "engine/core/RunStatus.h"
#include "foundation/LogSystem.h"
#include "framework/ui/UIModule.h"

// Why a finished page open gave no page ("" when it gave one).
inline std::string PageOpenFailure(const engine::Task<UIModule::Page*>& task) {
    if (task.IsFaulted()) {
        try {
            std::rethrow_exception(task.Exception());
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "unknown error";
        }
    }
    return task.Result() ? std::string() : std::string("no page came back (see the errors above)");
}

// A first screen's page that cannot be opened stops the start, which the run
// reports; `tag` leads the log line.
inline void ReportFirstPageFailed(const std::string& tag, E_UIPageType type, const std::string& why) {
    const std::string reason = "the page " + UIPageTypes::Name(type) + " could not be opened: " + why;
    LogUtil::Error(tag + " " + reason);
    engine::RunStatus::LoadingStopped("page " + UIPageTypes::Name(type), reason);
}
