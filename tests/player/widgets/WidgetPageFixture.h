// A widget page on its shipped template over the ledger, opened through the
// page manager of the game's menu canvas.
#pragma once

#include "framework/ui/UIConfig.h"
#include "framework/ui/UIKit.h"
#include "framework/ui/UIModule.h"
#include "player/widgets/ItemWidgets.h"
#include "tests/meta/MenuUiRoot.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace ledgertest {

class WidgetPageFixture : public LedgerFixture {
protected:
    // The one page the manager is configured with.
    virtual UIConfigInfo Page() const = 0;

    void SetUp() override {
        LedgerFixture::SetUp();
        UIModule::ResetInstance();
        UIKit::RegisterComponents();
        MetaWidgets::RegisterComponents();
        Start();
        ui = StartMenuUi({Page()});
    }
    void TearDown() override {
        UIModule::ResetInstance();
        LedgerFixture::TearDown();
    }

    // Steps frames of `dt` until the page of `type` is open, at most 30.
    template <class PageT>
    PageT* WaitOpened(E_UIPageType type, float dt) {
        for (int i = 0; i < 30; ++i) {
            if (auto* p = dynamic_cast<PageT*>(ui->FindOpenedPage(type))) return p;
            Frames(1, dt);
        }
        return nullptr;
    }

    UIModule* ui = nullptr;
};

}  // namespace ledgertest
