// The script variables registered by class name.
// STAND-IN: the scripting issue replaces this file; the start-up needs only the module.
#pragma once

#include "framework/core/BaseGameModule.h"

class GameModule_GlobalVar : public BaseGameModule<GameModule_GlobalVar> {
public:
    void InitGameModule() override {}
    void ReleaseGameModule() override {}
};
