// Assets, templates, labelled groups and scenes by address, with a cache.
// STAND-IN: the asset issue replaces this file; the start-up needs only the module.
#pragma once

#include "framework/core/BaseGameModule.h"

class GameModule_Asset : public BaseGameModule<GameModule_Asset> {
public:
    void InitGameModule() override {}
    void ReleaseGameModule() override {}
};
