// The game's UI root for page tests: a menu canvas of 1080 x 1920 reference
// units with a page root, an event system, and the page manager over one
// multi-page base layer holding `pages`.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "framework/ui/UIConfig.h"
#include "framework/ui/UIModule.h"

inline UIModule* StartMenuUi(std::vector<UIConfigInfo> pages) {
    auto cfg = std::make_shared<UIConfig>();
    UILayerSetting layer;
    layer.m_layerName = "BaseLayer";
    layer.m_multiPages = true;
    cfg->m_layerDef = {layer};
    cfg->m_configs = std::move(pages);
    engine::GameObject* canvas = engine::GameObject::Create("MenuCanvas");
    canvas->AddComponent<engine::RectTransform>();
    auto* c = canvas->AddComponent<engine::Canvas>();
    auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1080, 1920};
    scaler->matchWidthOrHeight = 0.5f;
    c->UpdateRoot();
    engine::GameObject* root = engine::GameObject::Create("PageRoot", canvas->transform());
    auto* rootRect = root->AddComponent<engine::RectTransform>();
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    UIModule* ui = engine::GameObject::Create("UIModule")->AddComponent<UIModule>();
    ui->SetUIConfig(cfg);
    ui->SetPageRoot(rootRect);
    ui->InitGameModule();
    return ui;
}
