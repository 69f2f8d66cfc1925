// The debug share: DebugShareAdapter opens the debug share page (4900)
// instead of a real share and turns the page's events DebugShareSuccess (29)
// and DebugShareFail (30) into the pending share's outcome. The page counts
// 3, 2, 1 seconds of scaled time and then succeeds; its buttons succeed or
// fail at once; hiding it stops the count and reports nothing.
#pragma once

#include <string>

#include "engine/core/Component.h"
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

class UIDebugSharePage : public engine::Component {
public:
    static constexpr int kPageType = 4900;
    std::string textTips;

    // Opens the page (through the page manager once the UI root is there,
    // else as a plain object) and starts its countdown.
    static void Open();
    static void Close();

    void OnShow();  // starts the countdown from 3
    void OnHide();  // stops it
    void OnSuccessButton();
    void OnFailButton();
    void Update() override;
    int Counter() const { return m_counter; }
    bool Counting() const { return m_counting; }

private:
    bool m_counting = false;
    int m_counter = 0;
    float m_wait = 0.0f;
};

}  // namespace Quarn::Channel
