/*
 * Shows damage and gain numbers as pop-up texts on a canvas, reusing a limited list of texts per
 * type. OnIniting settles the container, then the configuration, then fills the lists, since each
 * step uses the one before. A DamageOrHeal event goes through ShowDamageText, which picks a type,
 * to NextText, which picks a text, and on to the InternalPlay methods, which place and start it.
 * The lists live inside the configuration entries, so OnRelease hands the texts back before it
 * drops the configuration.
 */
#include "battle/board/BattleSys_GameView.h"

#include <cmath>

#include "battle/board/BattleViewTemplates.h"
#include "battle/board/UnitHUD.h"
#include "engine/assets/Assets.h"
#include "engine/assets/FieldReader.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RectTransform.h"
#include "foundation/GameObjectPool.h"
#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIModule.h"

namespace {
// Seeds the texts' shared random source anew at each OnIniting, so its sequence starts the same
// every time.
constexpr uint64_t kPopSeed = 0x5eed;
}

// An empty container path makes OnIniting build its own canvas; an empty configuration address
// leaves the defaults of CombatFeedbackConfig in force.
void BattleSys_GameView::ReadFields(engine::FieldReader& r) {
    r.Read("container", m_containerPath);
    r.Read("config", m_configAddress);
}

// Leaves config non-null on each path: a missing address, a failed load or a parse error ends with
// a default configuration, so OnIniting can read it without a check.
void BattleSys_GameView::LoadConfig() {
    config = std::make_unique<CombatFeedbackConfig>();
    if (m_configAddress.empty()) return;
    std::string error;
    auto asset = engine::Assets::LoadNow<engine::JsonAsset>(m_configAddress, &error);
    if (!asset) {
        LogUtil::Error("combat feedback configuration not loaded: " + m_configAddress + ": " + error);
        return;
    }
    try {
        *config = CombatFeedbackConfig::FromJson(asset->data(), m_configAddress);
    } catch (const std::exception& e) {
        LogUtil::Error(std::string("combat feedback configuration: ") + e.what());
        *config = CombatFeedbackConfig{};
    }
}

engine::RectTransform* BattleSys_GameView::MakeCanvas() {
    // Above the board, under the pages (the UI root sorts at 10).
    engine::GameObject* go = engine::GameObject::Create("PopupCanvas", transform());
    auto* rect = go->AddComponent<engine::RectTransform>();
    // Anchors at both corners with no size difference stretch the rectangle over its whole parent.
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetSizeDelta({0, 0});
    auto* c = go->AddComponent<engine::Canvas>();
    c->renderMode = engine::Canvas::RenderMode::ScreenSpaceOverlay;
    c->sortingOrder = 5;
    auto* scaler = go->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1080, 1920};
    scaler->matchWidthOrHeight = 0.5f;
    // Remembered only for a canvas made here: OnRelease destroys this one, while a container found
    // in the hierarchy is left standing.
    m_ownCanvas = go;
    return rect;
}

void BattleSys_GameView::OnIniting() {
    AtkPopText::PopRandom().Seed(kPopSeed);
    engine::RectTransform* rect = nullptr;
    if (!m_containerPath.empty()) {
        if (engine::Transform* t = transform()->Find(m_containerPath)) rect = t->gameObject()->GetComponent<engine::RectTransform>();
        if (!rect) LogUtil::Error("battle view: container \"" + m_containerPath + "\" is no canvas rectangle below " + gameObject()->name());
    }
    if (!rect) rect = MakeCanvas();
    container = rect;
    LoadConfig();
    Subscribe(true);
    // Every type's texts are made at once, kept hidden.
    for (auto& entry : config->_popupTexts) {
        AtkPopText* prototype = BattleViewTemplates::Prototype<AtkPopText>(entry.Prefab);
        if (!prototype) {
            LogUtil::Error("battle view: pop-up type " + std::string(PopupTextTypeName(entry.Type)) + " template \"" +
                           entry.Prefab + "\" carries no AtkPopText");
            continue;
        }
        // When the pool gives nothing, the list just stays shorter. With MaxNum 5 and 3 texts
        // made, NextText still sees 3 < 5 and asks the pool again on later pop-ups.
        for (int i = 0; i < entry.MaxNum; ++i) {
            AtkPopText* t = QuarnCommon::GameObjectPoolUtility::GetFromPool(prototype);
            if (!t) break;
            t->type = entry.Type;
            t->transform()->SetParent(rect->transform(), false);
            t->gameObject()->SetActive(true);
            // Active but reset: the text waits in the list until a pop-up calls Show on it.
            t->ResetForPool();
            entry.CachedPopTexts.emplace_back(t);
        }
        entry.DebugNum = static_cast<int>(entry.CachedPopTexts.size());
    }
}

void BattleSys_GameView::OnRelease() {
    // Unsubscribes first, so no damage event can ask for a text while the lists are being emptied.
    Subscribe(false);
    // The texts go back to their pools before the canvas goes.
    if (config)
        for (auto& entry : config->_popupTexts) {
            // A text may have been destroyed with its canvas; such an entry gives null and is
            // simply dropped.
            for (auto& w : entry.CachedPopTexts)
                if (AtkPopText* t = w.Get()) {
                    t->ResetForPool();
                    QuarnCommon::GameObjectPoolUtility::ReleaseToPool(t);
                }
            entry.CachedPopTexts.clear();
            entry.DebugNum = 0;
        }
    config.reset();
    if (engine::GameObject* own = m_ownCanvas.Get()) engine::Destroy(own);
    m_ownCanvas.Reset();
    container.Reset();
}

void BattleSys_GameView::Subscribe(bool on) {
    // Repeated calls with the same state do nothing, which keeps the listener from being
    // registered or removed twice.
    if (on == m_subscribed) return;
    m_subscribed = on;
    // PropertyChange has nothing to show here: no listener for it.
    EventModule::SetListener<E_GameEvent::DamageOrHeal, &BattleSys_GameView::ShowDamageText>(this, on);
}

// The first entry of the type wins. The pointer leads into config and is good only until config is
// replaced or reset.
CombatFeedbackConfig::PopupTextData* BattleSys_GameView::FindEntry(E_PopupTextType type) {
    if (!config) return nullptr;
    for (auto& e : config->_popupTexts)
        if (e.Type == type) return &e;
    return nullptr;
}

const CombatFeedbackConfig::PopupTextData* BattleSys_GameView::Entry(E_PopupTextType type) const {
    return const_cast<BattleSys_GameView*>(this)->FindEntry(type);
}

// Hands out a text that is no longer, or not yet, in the list; the caller must Append it or it is
// lost to reuse. With MaxNum 3 and A, B, C listed, A comes back and B, C remain; Append then makes
// it B, C, A. Below MaxNum a new text comes from the pool instead.
AtkPopText* BattleSys_GameView::GetPopupTextInst(E_PopupTextType type) {
    CombatFeedbackConfig::PopupTextData* e = FindEntry(type);
    if (!e) return nullptr;
    // Texts destroyed with a canvas are no longer kept.
    e->CachedPopTexts.remove_if([](const engine::WeakRef<AtkPopText>& w) { return !w.Get(); });
    AtkPopText* t = nullptr;
    if (static_cast<int>(e->CachedPopTexts.size()) < e->MaxNum) {
        if (AtkPopText* prototype = BattleViewTemplates::Prototype<AtkPopText>(e->Prefab))
            t = QuarnCommon::GameObjectPoolUtility::GetFromPool(prototype);
        if (t) {
            t->gameObject()->SetActive(true);
            t->ResetForPool();
        }
    } else if (!e->CachedPopTexts.empty()) {
        t = e->CachedPopTexts.front().Get();
        e->CachedPopTexts.pop_front();
        if (t) t->Show();
    }
    // Set before returning because Append finds the list by the text's own type.
    if (t) t->type = type;
    e->DebugNum = static_cast<int>(e->CachedPopTexts.size());
    return t;
}

AtkPopText* BattleSys_GameView::NextText(E_PopupTextType type) {
    // A full cache hands out its oldest text and keeps it as the newest:
    // GetPopupTextInst and Append, moving the one entry in place.
    CombatFeedbackConfig::PopupTextData* e = FindEntry(type);
    if (!e) return nullptr;
    // Must come before the front entry is used below: after it each entry is live, so the front
    // text needs no null check.
    e->CachedPopTexts.remove_if([](const engine::WeakRef<AtkPopText>& w) { return !w.Get(); });
    // The empty test covers a MaxNum of 0: GetPopupTextInst then returns null, Append ignores it
    // and no text is shown.
    if (static_cast<int>(e->CachedPopTexts.size()) < e->MaxNum || e->CachedPopTexts.empty()) {
        AtkPopText* t = GetPopupTextInst(type);
        Append(t);
        return t;
    }
    AtkPopText* t = e->CachedPopTexts.front().Get();
    // Splicing within the same list relinks the node, so nothing is allocated and the weak
    // reference stays as it is.
    e->CachedPopTexts.splice(e->CachedPopTexts.end(), e->CachedPopTexts, e->CachedPopTexts.begin());
    t->Show();
    t->type = type;
    e->DebugNum = static_cast<int>(e->CachedPopTexts.size());
    return t;
}

void BattleSys_GameView::Append(AtkPopText* text) {
    if (!text) return;
    if (CombatFeedbackConfig::PopupTextData* e = FindEntry(text->type)) {
        e->CachedPopTexts.emplace_back(text);
        e->DebugNum = static_cast<int>(e->CachedPopTexts.size());
    }
}

void BattleSys_GameView::ShowDamageText(BattleUtil::DamageInfo info) {
    // Gains arrive as negative values and show nothing here, nor does a zero amount.
    if (info.value <= 0.0f || !config) return;
    E_PopupTextType type = E_PopupTextType::CommonTips;
    // Only Normal damage depends on the switch in the configuration and tells critical hits and
    // sides apart. The Enemy types mean a hit on a player unit, the Player types a hit on anything
    // else. The elemental types have one look each, critical or not.
    switch (info.damageType) {
        case cfg::E_DamageType::Normal:
            // Plain hits pop only when the feedback asset asks for them.
            if (!config->showDmgPopTxt) return;
            if (info.target && info.target->IsPlayer())
                type = info.crit ? E_PopupTextType::EnemyCriAtk : E_PopupTextType::EnemyNormalAtk;
            else
                type = info.crit ? E_PopupTextType::PlayerCriAtk : E_PopupTextType::PlayerNormalAtk;
            break;
        case cfg::E_DamageType::Cold: type = E_PopupTextType::Cold; break;
        case cfg::E_DamageType::Fire: type = E_PopupTextType::Fire; break;
        case cfg::E_DamageType::Poison: type = E_PopupTextType::Poison; break;
        default: type = E_PopupTextType::CommonTips; break;
    }
    // Cut toward zero, not rounded: 12.9 shows as "12".
    const std::string text = std::to_string(static_cast<long long>(std::trunc(static_cast<double>(info.value))));
    AtkPopText* t = NextText(type);
    if (!t) return;
    InternalPlayTextAnim(t, info.target, config->buffPopupTextHeight, text);
}

// For gains at a place on the board: a count of 5 reads "+5". The position is a world position and
// is projected onto the canvas, unlike in ShowPopupTextByV2, which takes canvas coordinates as
// they are.
void BattleSys_GameView::ShowPopupText(E_PopupTextType type, int count, engine::Vector3 worldPos) {
    AtkPopText* t = NextText(type);
    if (!t) return;
    InternalPlayTextAnimWithPos(t, worldPos, config ? config->buffPopupTextHeight : 0.0f, "+" + std::to_string(count));
}

void BattleSys_GameView::ShowPopupTextByV2(E_PopupTextType type, int count, engine::Vector2 pos) {
    AtkPopText* t = NextText(type);
    if (!t) return;
    InternalPlayTextAnimWithPosByV2(t, pos, config ? config->buffPopupTextHeight : 0.0f, "+" + std::to_string(count));
}

// The target's position is read once, here, so the unit itself is not needed by the later steps.
void BattleSys_GameView::InternalPlayTextAnim(AtkPopText* text, BattleActor* target, float height, const std::string& value) {
    if (!text || !target) return;
    InternalPlayTextAnimWithPos(text, target->Position(), height, value);
}

void BattleSys_GameView::InternalPlayTextAnimWithPos(AtkPopText* text, engine::Vector3 worldPos, float height,
                                                     const std::string& value) {
    if (!text) return;
    InternalPlayTextAnimWithPosByV2(text, WorldToCanvas(worldPos), height, value);
}

// The last step of all pop-ups. Parent, scale, order and position are set before DoPlay, so the
// animation starts from its final place.
void BattleSys_GameView::InternalPlayTextAnimWithPosByV2(AtkPopText* text, engine::Vector2 pos, float height,
                                                         const std::string& value) {
    if (!text) return;
    engine::RectTransform* rect = container.Get();
    // A text fresh from the pool may hang under another parent; one already in the container skips
    // the move.
    if (rect && text->transform()->parent() != rect->transform()) text->transform()->SetParent(rect->transform(), false);
    const float s = config ? config->PopTextScale : 1.0f;
    // An unchanged scale is not set again (setting marks the text's layout as changed).
    if (!(text->transform()->localScale() == engine::Vector3{s, s, s})) text->transform()->SetLocalScale({s, s, s});
    // Newest on top.
    text->transform()->SetAsLastSibling();
    text->SetPosition({pos.x, pos.y, 0.0f}, height);
    text->Show();
    text->DoPlay(value);
}

// Only hides the text. It keeps its place in the list for reuse, and goes back to the pool in
// OnRelease.
void BattleSys_GameView::Release(AtkPopText* text) {
    if (text) text->Hide();
}

// Returns the shared prototype to copy from, not an instance; null without a configuration or an
// address.
UnitHUD* BattleSys_GameView::MonsterHPBarPrefab() {
    if (!config || config->MonsterHPBarPrefab.empty()) return nullptr;
    return BattleViewTemplates::Prototype<UnitHUD>(config->MonsterHPBarPrefab);
}

// Looks on the container's own object only, so a container that merely lies below a canvas gives
// null.
engine::Canvas* BattleSys_GameView::canvas() const {
    engine::RectTransform* rect = container.Get();
    return rect ? rect->gameObject()->GetComponent<engine::Canvas>() : nullptr;
}

engine::Vector2 BattleSys_GameView::WorldToCanvas(engine::Vector3 world) const {
    engine::Vector2 out;
    WorldToCanvas(&world, &out, 1);
    return out;
}

// Projects count points; both arrays must hold at least that many. UIModule does the work when it
// exists, otherwise the main camera does.
void BattleSys_GameView::WorldToCanvas(const engine::Vector3* world, engine::Vector2* out, int count) const {
    // Filled first, so without a container or camera, or for a point that misses the rectangle's
    // plane, the result is {0, 0} and not an unset value.
    for (int i = 0; i < count; ++i) out[i] = {0, 0};
    engine::RectTransform* rect = container.Get();
    if (!rect) return;
    engine::Canvas* c = canvas();
    if (UIModule* ui = UIModule::Instance()) return ui->WorldPositionsToUIPositions(rect, world, out, count, c);
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    const engine::Camera* eventCam = c ? c->eventCamera() : nullptr;
    for (int i = 0; i < count; ++i) {
        // Two steps: world to screen through the main camera, then screen onto the plane of the
        // container through the canvas's event camera, or none without a canvas.
        const engine::Vector3 screen = cam->WorldToScreenPoint(world[i]);
        engine::Vector3 at;
        if (engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, {screen.x, screen.y}, eventCam, at))
            out[i] = {at.x, at.y};
    }
}
