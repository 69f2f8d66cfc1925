// Sprite atlases by address; the first start-up module.
// STAND-IN: the asset issue builds sprite loading here; the start-up needs only the module.
#pragma once

#include "framework/core/BaseGameModule.h"

class SpriteAssetModule : public BaseGameModule<> {
public:
    void InitGameModule() override {}
    void ReleaseGameModule() override {}
};
