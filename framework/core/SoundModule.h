// Music and one-shot sounds.
// STAND-IN: the sound issue replaces this file; the start-up needs only the module.
#pragma once

#include "framework/core/BaseGameModule.h"

class SoundModule : public BaseGameModule<SoundModule> {
public:
    void InitGameModule() override {}
    void ReleaseGameModule() override {}
};
