// The debug share: DebugShareAdapter opens the debug share page (4900)
// instead of a real share and turns the page's events DebugShareSuccess (29)
// and DebugShareFail (30) into the pending share's outcome. The page counts
// 3, 2, 1 seconds of scaled time and then succeeds; its buttons succeed or
// fail at once; hiding it stops the count and reports nothing.
#pragma once

#include <string>

#include "framework/platform/DebugCountdownPage.h"
#include "foundation_extras/patterns/ShareAdapter.h"

namespace Quarn::Channel {

class DebugShareAdapter : public ShareAdapter {
public:
    DebugShareAdapter();
    ~DebugShareAdapter() override;
    using ShareAdapter::ShareNoServer;

protected:
    void ShareNoServer() override;
};

class UIDebugSharePage : public UIDebugCountdownPage {
public:
    static constexpr int kPageType = 4900;
    UIDebugSharePage() = default;
    UIDebugSharePage(const UIDebugSharePage& o) : UIDebugCountdownPage(o) {}

    E_UIPageType PageType() const override { return E_UIPageType::UI_DebugSharePage; }

    // Opens the page (through the page manager once the UI root is there,
    // else as a plain object) and starts its countdown.
    static void Open();
    static void Close();

protected:
    std::string TipsFor(int seconds) const override;
    const char* TipsKey() const override { return "Debug_ShareTips"; }
    void ClosePage() override { Close(); }
    ReportFn Reporter() const override;
};

}  // namespace Quarn::Channel
