// Template pools for the battle.
// STAND-IN: the battle-board issue replaces this file; its initialisation does
// nothing and its release clears the pools, of which there are none yet.
#pragma once

#include "framework/core/BaseGameModule.h"

class BattleSys_GamePrefabPool : public BaseGameModule<BattleSys_GamePrefabPool> {
public:
    void InitGameModule() override {}
    void ReleaseGameModule() override {}
};
