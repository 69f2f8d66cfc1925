#include "battle/flow/UIGamePlayPage.h"

#include <algorithm>
#include <cmath>

#include "battle/flow/GameMode_GamePlay.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleActor.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/GamePlayDatabase.h"
#include "config/records/PassConfig.h"
#include "config/records/UnitConfig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"

using namespace engine;

namespace {

RectTransform* MakeRect(const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 size,
                    Vector2 pos) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
}

Text* Label(const std::string& name, GameObject* parent, Vector2 size, Vector2 pos, int fontSize, Color color) {
    auto* t = MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, size, pos)->gameObject()->AddComponent<Text>();
    t->fontSize = fontSize;
    t->alignment = TextAnchor::MiddleCenter;
    t->SetColor(color);
    return t;
}

}  // namespace

void UIGamePlayPage::OnAwake() {
    GameObject* root = gameObject();
    // The top bar: lives, crystals and wave on a dark strip.
    engine::RectTransform* bar = MakeRect("TopBar", root, {0, 1}, {1, 1}, {0, 120}, {0, -60});
    bar->gameObject()->AddComponent<Image>()->SetColor(Color{0.05f, 0.07f, 0.10f, 0.75f});
    m_hud = Label("Hud", bar->gameObject(), {1040, 110}, {0, 0}, 44, Color::white());
    // The result: a line and the way back, hidden until the battle ends.
    engine::RectTransform* panel = MakeRect("Result", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 520}, {0, 0});
    panel->gameObject()->AddComponent<Image>()->SetColor(Color{0.08f, 0.10f, 0.16f, 0.92f});
    m_result = Label("Line", panel->gameObject(), {860, 200}, {0, 110}, 80, Color::FromBytes(255, 230, 120));
    engine::RectTransform* btn = MakeRect("BtnMainMenu", panel->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {560, 130}, {0, -120});
    btn->gameObject()->AddComponent<Image>()->SetColor(Color::FromBytes(58, 123, 213));
    Label("Label", btn->gameObject(), {560, 130}, {0, 0}, 44, Color::white())->SetText("返回主菜单 Main Menu");
    btn->gameObject()->AddComponent<Button>()->onClick.AddListener([this] { BackToMainMenu(); });
    panel->gameObject()->SetActive(false);
    m_resultPanel = panel->gameObject();
}

void UIGamePlayPage::OnOpen() {
    s_current = this;
    if (GameObject* p = m_resultPanel.Get()) p->SetActive(false);
    GamePlayDatabase::Instance().SetPlayerLiveNumber(GameMode_GamePlay::Instance()
                                                         ? GameMode_GamePlay::Instance()->PlayerLiveNumber()
                                                         : 0);
    Subscribe(true);
    Update();
}

void UIGamePlayPage::OnClose() {
    Subscribe(false);
    if (s_current.Get() == this) s_current = nullptr;
}

void UIGamePlayPage::OnDestroy() {
    Subscribe(false);
    if (s_current.Get() == this) s_current = nullptr;
    UIPageBase<>::OnDestroy();
}

void UIGamePlayPage::Subscribe(bool on) {
    if (on == m_subscribed) return;
    m_subscribed = on;
    using P = UIGamePlayPage;
    EventModule::SetListener<E_GameEvent::RequestCrystalNumberChange, &P::RequestCrystalNumberChange>(this, on);
    EventModule::SetListener<E_GameEvent::PlayerLiveNumberChanged, &P::PlayerLiveNumberChanged>(this, on);
}

void UIGamePlayPage::RequestCrystalNumberChange(int amount) {
    GamePlayDatabase& db = GamePlayDatabase::Instance();
    db.SetCrystalNumber(db.CrystalNumber() + amount);
}

void UIGamePlayPage::PlayerLiveNumberChanged(int delta) {
    GamePlayDatabase& db = GamePlayDatabase::Instance();
    db.SetPlayerLiveNumber(std::max(0, db.PlayerLiveNumber() + delta));
}

std::string UIGamePlayPage::HudText() const {
    const GameMode_GamePlay* mode = GameMode_GamePlay::Instance();
    const int lives = mode ? mode->PlayerLiveNumber() : GamePlayDatabase::Instance().PlayerLiveNumber();
    const int waves = mode && mode->passConfig ? static_cast<int>(mode->passConfig->WaveIDArray.size()) : 0;
    const int wave = mode ? std::max(0, mode->WaveIndex()) + 1 : 0;
    return "生命 Lives " + std::to_string(lives) + "    水晶 Crystals " +
           std::to_string(GamePlayDatabase::Instance().CrystalNumber()) + "    波次 Wave " +
           std::to_string(std::min(wave, std::max(waves, 1))) + "/" + std::to_string(waves);
}

void UIGamePlayPage::Update() {
    if (Text* hud = m_hud.Get()) {
        const std::string text = HudText();
        if (hud->text() != text) hud->SetText(text);
    }
    if (BattleSys_Unit* units = BattleSys_Unit::Instance())
        for (BattleActor* u : units->Camp2.allUnits)
            if (u && u->config && (u->Tags() & static_cast<int32_t>(cfg::E_TagType::Obstacle)) == 0) UpdateHealthBar(*u);
}

void UIGamePlayPage::UpdateHealthBar(BattleActor& unit) {
    constexpr float kWidth = 0.7f, kHeight = 0.09f;
    Transform* bar = unit.transform()->Find("HpBar");
    if (!bar) {
        GameObject* go = GameObject::Create("HpBar", unit.transform());
        const float h = unit.config ? std::max(0.3f, unit.config->HpBarHeight * 0.4f) : 0.45f;
        go->transform()->SetLocalPosition({0, h, 0});
        auto* back = go->AddComponent<ShapeRenderer>();
        back->shape = ShapeRenderer::Shape::RoundedRect;
        back->size = {kWidth + 0.04f, kHeight + 0.04f};
        back->radius = 0.03f;
        back->color = Color{0.05f, 0.05f, 0.05f, 0.85f};
        back->sortingLayerName = "Unit";
        back->sortingOrder = 10;
        GameObject* fill = GameObject::Create("Fill", go->transform());
        auto* f = fill->AddComponent<ShapeRenderer>();
        f->shape = ShapeRenderer::Shape::RoundedRect;
        f->size = {kWidth, kHeight};
        f->radius = 0.03f;
        f->color = Color{0.85f, 0.2f, 0.2f, 1.0f};
        f->sortingLayerName = "Unit";
        f->sortingOrder = 11;
        bar = go->transform();
    }
    Transform* fill = bar->Find("Fill");
    if (!fill || !unit.propertyCmpt) return;
    const float max = unit.MaxHealth();
    const float share = max > 0.0f ? std::clamp(unit.Health() / max, 0.0f, 1.0f) : 0.0f;
    auto* f = fill->gameObject()->GetComponent<ShapeRenderer>();
    if (!f) return;
    f->size = {kWidth * share, kHeight};
    f->color = HealthColor(share);
    fill->SetLocalPosition({-kWidth * (1.0f - share) * 0.5f, 0, -0.001f});
}

Color UIGamePlayPage::HealthColor(float share) {
    const Color green{0.30f, 0.80f, 0.30f, 1.0f}, yellow{0.95f, 0.82f, 0.20f, 1.0f}, red{0.88f, 0.20f, 0.18f, 1.0f};
    share = std::isfinite(share) ? std::clamp(share, 0.0f, 1.0f) : 0.0f;
    auto mix = [](const Color& a, const Color& b, float t) {
        return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
    };
    return share >= 0.5f ? mix(yellow, green, (share - 0.5f) * 2.0f) : mix(red, yellow, share * 2.0f);
}

void UIGamePlayPage::ShowResult(bool success) {
    if (Text* t = m_result.Get()) t->SetText(success ? "胜利 Victory" : "失败 Defeat");
    if (GameObject* p = m_resultPanel.Get()) p->SetActive(true);
}

bool UIGamePlayPage::ResultShown() const {
    const GameObject* p = m_resultPanel.Get();
    return p && p->activeSelf();
}

std::string UIGamePlayPage::ResultText() const {
    const Text* t = m_result.Get();
    return t ? t->text() : std::string();
}

void UIGamePlayPage::BackToMainMenu() {
    if (World* w = World::Current()) w->ChangeGameMode(EGameModeType::MainMenu, false).Forget();
}
