// The page manager.
// STAND-IN: the page-manager issue replaces this file; the start-up needs only the module.
#pragma once

#include "framework/core/BaseGameModule.h"

class UIModule : public BaseGameModule<UIModule> {
public:
    void InitGameModule() override {}
    void ReleaseGameModule() override {}
};
