// The instruction handlers that open the tutorial's pages, pause the battle,
// hold the click blockers and report tutorial steps. Written for any owner
// and registered for every owner with the other generic handlers
// (ScriptHandlers.h).
//
// A page-opening line stays current (doing nothing) until its open
// completes. It then finishes, or suspends on the page's close tag. A page
// that fails to open, or has closed again before its open completed, ends
// the line with an error (a ScriptRunError at the line's next update naming
// the page), so the line never waits for a close that already happened.
#pragma once

#include <string>

#include "engine/core/Task.h"
#include "foundation/LogSystem.h"
#include "framework/ui/UIClickBlock.h"
#include "framework/ui/UIModule.h"
#include "script/QuarnScript.h"
#include "script/ScriptMath.h"
#include "script/TeachBattle.h"
#include "script/TeachPageParams.h"

namespace TeachReport {
// TeachReportData n, through the analytics door: "newbie_guide_start"
// (guide_step n), "newbee_guide" for the steps that have a name, and the
// publisher's guide step unless n is 10010 (the publisher tracking sends
// nothing in this game).
void Send(int32_t guideId);
// The publisher guide-step name of an id ("guide1" for 10000, "guide7" for
// 10014), or the id in decimal when it has none.
std::string TelvaneGuideStep(int32_t guideId);
// What the last TeachReportData gave the publisher tracking ("" when skipped).
const std::string& LastTelvaneValue();
}  // namespace TeachReport

namespace teachhandlers {

// Storage of a page-opening line: slot 0 holds the open's state.
enum class OpenState : int32_t { Opening = 0, Failed = 1, ClosedEarly = 2 };

inline const char* OpenFailureText(OpenState s) {
    return s == OpenState::ClosedEarly ? "closed before its open completed" : "could not be opened";
}

// Opens `page` with the arguments and reports to the line when the open
// completes: on success `suspend` chooses suspending on the close tag or
// finishing; on failure the line's state says why.
template <class T, class... A>
engine::Task<void> OpenForLine(LineHandle<T> line, E_UIPageType page, bool suspend, A... args) {
    OpenState failure = OpenState::Failed;
    bool opened = false;
    UIModule* ui = UIModule::Instance();
    if (ui) {
        try {
            UIPageBase<>* result = nullptr;
            if constexpr (sizeof...(A) == 0) result = co_await ui->OpenPage(page, true);
            else result = co_await ui->OpenPage<A...>(page, true, args...);
            if (result) {
                // Closed again inside its open (or while it loaded): its close tag is gone.
                if (ui->FindOpenedPage(page) == result && !result->IsClosing()) opened = true;
                else failure = OpenState::ClosedEarly;
            }
        } catch (const std::exception& e) {
            LogUtil::Error("[Teach] opening page " + UIPageTypes::Name(page) + " failed: " + e.what());
        }
    }
    InstructionData<T>* data = line.Get();
    if (!data) co_return;  // the line is over; a later line is none of this open's business
    if (!opened) {
        data->Storage().clear();
        data->Storage().push_back(static_cast<int32_t>(failure));
        data->Storage().push_back(static_cast<int32_t>(page));
        co_return;
    }
    if (suspend) data->StartPageSuspend(page);
    else data->End = true;
}

// The base of the page-opening handlers: the failure recorded by the open
// becomes the line's error at its next update.
template <class T>
class PageLineHandler : public IInstructionHandler<T> {
public:
    void Update(InstructionData<T>& data, float) override {
        auto& s = data.Storage();
        if (s.size() < 2 || !std::holds_alternative<int32_t>(s[0])) return;
        const auto state = static_cast<OpenState>(std::get<int32_t>(s[0]));
        if (state == OpenState::Opening) return;
        const auto page = static_cast<E_UIPageType>(std::get<int32_t>(s[1]));
        std::string where;
        if (QuarnScript<T>* script = data.Script())
            if (auto* run = script->Running()) where = "script " + run->Key() + " ";
        if (const Instruction* line = data.GetInstruction())
            where += "text line " + std::to_string(line->TextLine()) + " ";
        data.End = true;
        throw ScriptRunError(where + "(" + line_key(data) + "): page " + UIPageTypes::Name(page) + " " +
                             OpenFailureText(state));
    }

protected:
    static void Begin(InstructionData<T>& data) {
        data.Storage().clear();
        data.Storage().push_back(static_cast<int32_t>(OpenState::Opening));
    }
    static std::string line_key(InstructionData<T>& data) {
        return data.GetInstruction() ? data.GetInstruction()->Key() : std::string();
    }
};

template <class T>
class OpenPage : public PageLineHandler<T> {
public:
    static constexpr const char* kName = "OpenPage";
    void Start(InstructionData<T>& data) override {
        this->Begin(data);
        const auto page = static_cast<E_UIPageType>(ScriptMath::ToInt(data.GetFloat(0)));
        OpenForLine<T>(data.Handle(), page, false).Forget();
    }
};

template <class T>
class ClosePage : public IInstructionHandler<T> {
public:
    static constexpr const char* kName = "ClosePage";
    void Start(InstructionData<T>& data) override {
        const auto page = static_cast<E_UIPageType>(ScriptMath::ToInt(data.GetFloat(0)));
        data.End = true;
        if (UIModule* ui = UIModule::Instance()) ui->ClosePage(page, false);
    }
};

template <class T>
class ShowMaskByPath : public PageLineHandler<T> {
public:
    static constexpr const char* kName = "ShowMaskByPath";
    void Start(InstructionData<T>& data) override {
        this->Begin(data);
        TeachMaskParam p;
        p.type = TeachMaskParam::Type::Path;
        p.path = data.GetString(0);
        p.block = data.GetBool(1);
        p.shape = ScriptMath::ToInt(data.GetFloat(2)) == 1 ? TeachMaskParam::Shape::Circle : TeachMaskParam::Shape::Rect;
        p.clickCD = data.GetFloat(3);
        p.bgBlock = data.GetBool(4);
        p.width = data.GetFloat(5);
        p.height = data.GetFloat(6);
        p.alpha = 75.0f;
        p.retryCount = 5;
        p.retryInterval = 0.3f;
        OpenForLine<T, TeachMaskParam>(data.Handle(), E_UIPageType::UI_TeachMask, p.block, p).Forget();
    }
};

template <class T>
class ShowTeachTips : public PageLineHandler<T> {
public:
    static constexpr const char* kName = "ShowTeachTips";
    void Start(InstructionData<T>& data) override {
        this->Begin(data);
        TeachTipsParam p;
        p.content = data.GetString(0);
        if (p.content.empty()) p.content = std::to_string(ScriptMath::ToInt(data.GetFloat(0)));
        p.block = data.GetBool(1);
        p.posIdx = ScriptMath::ToInt(data.GetFloat(2));
        p.alpha = data.GetFloat(3);
        p.clickCD = data.GetFloat(4);
        OpenForLine<T, TeachTipsParam>(data.Handle(), E_UIPageType::UI_TeachTip, p.block, p).Forget();
    }
};

template <class T>
class ShowTeachDragTower : public PageLineHandler<T> {
public:
    static constexpr const char* kName = "ShowTeachDragTower";
    void Start(InstructionData<T>& data) override {
        this->Begin(data);
        TeachDragParam p;
        p.startPath = data.GetString(0);
        p.startPos = {ScriptMath::ToInt(data.GetFloat(1)), ScriptMath::ToInt(data.GetFloat(2))};
        p.endPos = {ScriptMath::ToInt(data.GetFloat(3)), ScriptMath::ToInt(data.GetFloat(4))};
        OpenForLine<T, TeachDragParam>(data.Handle(), E_UIPageType::UI_TeachDragTower, true, p).Forget();
    }
};

template <class T>
class PauseGame : public IInstructionHandler<T> {
public:
    static constexpr const char* kName = "PauseGame";
    void Start(InstructionData<T>& data) override {
        const bool on = data.GetBool(0);
        data.End = true;
        ITeachBattle* battle = TeachBattle::Get();
        if (!battle || !battle->InBattle()) return;  // nothing outside a battle
        if (on) battle->Pause();
        else battle->Resume();
    }
};

// The blockers' reason is the one shared handler instance: two ons and one
// off leave the blocker off.
template <class T>
class ShowTeachBlock : public IInstructionHandler<T> {
public:
    static constexpr const char* kName = "ShowTeachBlock";
    void Start(InstructionData<T>& data) override {
        data.End = true;
        if (data.GetBool(0)) TeachBlock::AddBlock(BlockReason::Of(this));
        else TeachBlock::RemoveBlock(BlockReason::Of(this));
    }
};

template <class T>
class ShowTopBlock : public IInstructionHandler<T> {
public:
    static constexpr const char* kName = "ShowTopBlock";
    void Start(InstructionData<T>& data) override {
        data.End = true;
        if (data.GetBool(0)) TopBlock::AddBlock(BlockReason::Of(this));
        else TopBlock::RemoveBlock(BlockReason::Of(this));
    }
};

template <class T>
class TeachReportData : public IInstructionHandler<T> {
public:
    static constexpr const char* kName = "TeachReportData";
    void Start(InstructionData<T>& data) override {
        const int32_t id = ScriptMath::ToInt(data.GetFloat(0));
        data.End = true;
        TeachReport::Send(id);
    }
};

template <class T>
void RegisterPageHandlers(InstructionHandlerRegistry<T>& r) {
    r.template AddIfAbsent<OpenPage<T>>();
    r.template AddIfAbsent<ClosePage<T>>();
    r.template AddIfAbsent<ShowMaskByPath<T>>();
    r.template AddIfAbsent<ShowTeachTips<T>>();
    r.template AddIfAbsent<ShowTeachDragTower<T>>();
    r.template AddIfAbsent<PauseGame<T>>();
    r.template AddIfAbsent<ShowTeachBlock<T>>();
    r.template AddIfAbsent<ShowTopBlock<T>>();
    r.template AddIfAbsent<TeachReportData<T>>();
}

}  // namespace teachhandlers
