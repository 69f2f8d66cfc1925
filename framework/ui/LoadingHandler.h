// Pooled record of a loading display: the loading page shown and its progress.
#pragma once

#include "foundation/SimplePool.h"
#include "framework/ui/E_UIPageType.h"

class LoadingHandler : public IPoolElement {
public:
    E_UIPageType PageType = E_UIPageType::None;
    float Process = 0.0f;
    void PoolReset() override {
        PageType = E_UIPageType::None;
        Process = 0.0f;
    }
};
