/*
 * Builds the battle screen's widgets in code and keeps the battle's numbers and tower drags in
 * step with them. OnAwake builds the widgets; OnOpen then fills in a saved or fresh battle,
 * subscribes to the battle events and runs one Update. Events carry wave starts, deaths, crystal
 * and life changes and drags of board towers, while Update polls what has no event: the HUD
 * inputs, the language, the ad countdown and the drag ghost. Crystals and lives are held here and
 * written through to GamePlayDatabase, so changes must go through their setters. A dropped board
 * tower ends as a move, merge, swap, return or confirmed sale, and a sale pauses the world until
 * it is answered.
 */
#include "battle/flow/UIGamePlayPage.h"

#include <algorithm>
#include <cmath>

#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/BoardDrag.h"
#include "battle/board/BoardNeighbours.h"
#include "battle/board/BACmpt_Duration.h"
#include "battle/board/BACmpt_Price.h"
#include "battle/board/CoolingTime.h"
#include "battle/board/UnitHUD.h"
#include "battle/board/TowerNeighbours.h"
#include "battle/flow/AdButton.h"
#include "battle/flow/BattleHand.h"
#include "battle/flow/FreezingTimeController.h"
#include "battle/flow/UIDragTool.h"
#include "battle/flow/BattleTeach.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/units/BattleSys_Property.h"
#include "config/records/GlobalConfig.h"
#include "config/records/GroupConfig.h"
#include "config/records/PassConfig.h"
#include "config/records/TowerConfig.h"
#include "config/records/UnitRewardsConfig.h"
#include "config/records/WaveConfig.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "foundation/AudioUtil.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/localisation/UILanguageLabel.h"
#include "framework/ui/UICommonConfirmPage.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UITips.h"
#include "player/save/ProgressSaveData.h"
#include "player/save/SaveDataModule.h"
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

// With equal anchors `size` is the real size. With anchors apart it is added to the stretched
// span, so {0,0} to {1,1} with size {0,0} fills the parent, and {0,1} to {1,1} with {0,120} is a
// full-width strip 120 high. The pivot is centred; a caller that needs another one sets it
// afterwards.
engine::RectTransform* MakeRect(const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 size,
                    Vector2 pos) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
}

// The text starts empty and keeps its default touch behaviour, so callers that lay a label over
// something the player must touch switch raycastTarget off themselves.
Text* Label(const std::string& name, GameObject* parent, Vector2 size, Vector2 pos, int fontSize, Color color) {
    auto* t = MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, size, pos)->gameObject()->AddComponent<Text>();
    t->fontSize = fontSize;
    t->alignment = TextAnchor::MiddleCenter;
    t->SetColor(color);
    return t;
}

}  // namespace

namespace {

// `anchor` serves as both the minimum and the maximum, so the button keeps a fixed size. The
// caption child must stay named "Label": BuildWidgets looks it up by that name to get the speed
// button's text.
Button* MakeButton(const std::string& name, GameObject* parent, Vector2 size, Vector2 pos, Color color,
                   const std::string& label, int fontSize, Vector2 anchor = {0.5f, 0.5f}) {
    engine::RectTransform* rt = MakeRect(name, parent, anchor, anchor, size, pos);
    rt->gameObject()->AddComponent<Image>()->SetColor(color);
    Label("Label", rt->gameObject(), size, {0, 0}, fontSize, Color::white())->SetText(label);
    return rt->gameObject()->AddComponent<Button>();
}

// The canvas width the layout is written for. The methods that return screen positions scale by
// the screen width over this, on both axes.
constexpr float kCanvasW = 1080.0f;
constexpr float kHandY = 165.0f;  // card centres above the bottom edge
// Offsets from the middle of the hand, 260 apart, so cards 230 wide leave gaps of 30. The four
// entries match the card loop in BuildWidgets and the 0..3 clamp in CardScreenPosition; change
// them together.
constexpr float kCardX[] = {-390.0f, -130.0f, 130.0f, 390.0f};

}  // namespace

// The page owns the one drag ghost. The cards get a plain pointer to it, so it has to exist before
// BuildWidgets runs.
UIGamePlayPage::UIGamePlayPage() : m_dragTower(std::make_unique<UIDragTower>()) {}
// Only the base part is copied. A copy gets a ghost of its own and no widgets, because the widget
// references belong to the source's children; its own OnAwake builds new ones.
UIGamePlayPage::UIGamePlayPage(const UIGamePlayPage& o)
    : UIPageBase<>(o), m_dragTower(std::make_unique<UIDragTower>()) {}
UIGamePlayPage::~UIGamePlayPage() = default;

void UIGamePlayPage::OnAwake() { BuildWidgets(); }

// The order of creation is the stacking order: later children lie over earlier ones. The touch
// surface therefore comes first, the sell area follows the hand it covers, and the ghost and the
// result panel come last.
void UIGamePlayPage::BuildWidgets() {
    GameObject* root = gameObject();
    // The board's touch surface, behind every widget.
    engine::RectTransform* ground = MakeRect("Ground", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    // Fully transparent, yet still an image, so that there is something for touches to hit.
    ground->gameObject()->AddComponent<Image>()->SetColor(Color{0, 0, 0, 0});
    m_ground = ground->gameObject()->AddComponent<Ground>();
    // The cooling bars of timed towers, over the board and under the widgets.
    engine::RectTransform* durationTips = MakeRect("towerDurationTips", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    m_towerDurationTips = durationTips;
    // The top bar: lives, crystals and wave on a dark strip.
    engine::RectTransform* bar = MakeRect("TopBar", root, {0, 1}, {1, 1}, {0, 120}, {0, -60});
    bar->gameObject()->AddComponent<Image>()->SetColor(Color{0.05f, 0.07f, 0.10f, 0.75f});
    m_hud = Label("Hud", bar->gameObject(), {1040, 110}, {0, 0}, 44, Color::white());
    // The wave header and its progress bar.
    engine::RectTransform* wave = MakeRect("Wave", root, {0.5f, 1}, {0.5f, 1}, {620, 90}, {0, -175});
    wave->gameObject()->AddComponent<Image>()->SetColor(Color{0.05f, 0.07f, 0.10f, 0.6f});
    m_waveText = Label("WaveNumber", wave->gameObject(), {600, 50}, {0, 14}, 36, Color::FromBytes(255, 230, 120));
    engine::RectTransform* back = MakeRect("WaveProgress", wave->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {560, 16}, {0, -26});
    back->gameObject()->AddComponent<Image>()->SetColor(Color{0.2f, 0.2f, 0.2f, 1});
    // The fill has no width of its own: both anchors start on the left edge, and RefreshWaveBar
    // moves the right one to the share of monsters killed.
    engine::RectTransform* fill = MakeRect("Fill", back->gameObject(), {0, 0}, {0, 1}, {0, 0}, {0, 0});
    fill->SetPivot({0, 0.5f});
    fill->gameObject()->AddComponent<Image>()->SetColor(Color::FromBytes(235, 90, 70));
    m_waveFill = fill;
    // Pause (left) and speed (right) under the top bar.
    Button* pause = MakeButton("PauseBtn", root, {120, 100}, {80, -195}, Color::FromBytes(70, 80, 100), "||", 48, {0, 1});
    // Captures nothing, because OpenSettings does not use the page. Forget lets the task run on
    // without anyone waiting for it.
    pause->onClick.AddListener([] { OpenSettings().Forget(); });
    m_pauseBtn = pause->gameObject();
    // The caption is left empty here; SetSpeedText writes it from the world's time scale when the
    // page shows.
    Button* speed = MakeButton("TimeSpeedBtn", root, {140, 100}, {-90, -195}, Color::FromBytes(58, 123, 213), "", 44, {1, 1});
    speed->onClick.AddListener([this] { TimeSpeedStep(); });
    m_speedText = speed->gameObject()->transform()->Find("Label")->gameObject()->GetComponent<Text>();
    // The ad-crystal button under the speed button, with its countdown bar.
    AdButton* ad = AdButton::Create(root, {-90, -315}, "钻");
    m_adButton = ad;
    // Hidden until OnWaveStart meets a wave whose ADUICrystalNumber is above zero.
    ad->gameObject()->SetActive(false);
    // The tool bar in the bottom-left corner above the hand: the mine, dragged
    // onto a road, and the freeze, whose countdown stands in place of the wave
    // header.
    m_mineTool = UIDragTool::Create(root, {80, kHandY + 210}, root->GetComponent<engine::RectTransform>());
    // Stands level with the mine at 165 + 210 = 375, clear of the hand, whose top edge is at 165 +
    // 155 = 320. It is handed the wave header object and that header's position, {0, -175}.
    m_freezeTool = FreezingTimeController::Create(root, {220, kHandY + 210}, {0, -175}, wave->gameObject(), 10.0f);
    // The hand of tower cards.
    engine::RectTransform* hand = MakeRect("Hand", root, {0.5f, 0}, {0.5f, 0}, {1080, 310}, {0, kHandY});
    hand->gameObject()->AddComponent<Image>()->SetColor(Color{0.05f, 0.07f, 0.10f, 0.7f});
    m_handRoot = hand->gameObject();
    // Each card has two sibling layers: `on` with the picture, price and badges, and `lock` drawn
    // over it. The UICard on the parent gets references to the parts it has to change.
    for (int i = 0; i < 4; ++i) {
        engine::RectTransform* c = MakeRect("Card" + std::to_string(i), hand->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                    {230, 280}, {kCardX[i], 0});
        c->gameObject()->AddComponent<Image>()->SetColor(Color::FromBytes(40, 48, 66));
        auto* card = c->gameObject()->AddComponent<UICard>();
        GameObject* on = MakeRect("UnLock", c->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {230, 280}, {0, 0})->gameObject();
        auto* icon = MakeRect("Body", on, {0.5f, 0.5f}, {0.5f, 0.5f}, {170, 170}, {0, 30})->gameObject()->AddComponent<Image>();
        // The picture and the price let touches through to the card's own plate, where the UICard
        // component sits.
        icon->raycastTarget = false;
        card->body = icon;
        Text* cost = Label("Cost", on, {220, 60}, {0, -100}, 44, Color::white());
        cost->raycastTarget = false;
        card->costText = cost;
        GameObject* adBadge = MakeRect("AD", on, {0.5f, 0.5f}, {0.5f, 0.5f}, {70, 44}, {75, 110})->gameObject();
        adBadge->AddComponent<Image>()->SetColor(Color::FromBytes(230, 160, 40));
        UILanguageLabel::Bind(Label("Label", adBadge, {70, 44}, {0, 0}, 28, Color::white())->gameObject(), "UI_AdMark");
        card->ad = adBadge;
        GameObject* saved = MakeRect("BuyNumber", on, {0.5f, 0.5f}, {0.5f, 0.5f}, {60, 60}, {-80, 110})->gameObject();
        saved->AddComponent<Image>()->SetColor(Color::FromBytes(60, 170, 90));
        card->buyTowerNumberText = Label("Number", saved, {60, 60}, {0, 0}, 32, Color::white());
        card->buyNumberRoot = saved;
        // The tutorial hint: a gold star over the card while a forced battle
        // tutorial is unfinished.
        GameObject* hint = MakeRect("TeachTip", on, {0.5f, 0.5f}, {0.5f, 0.5f}, {56, 44}, {0, 112})->gameObject();
        hint->AddComponent<Image>()->SetColor(Color::FromBytes(255, 200, 40));
        Label("Label", hint, {56, 44}, {0, 0}, 30, Color::FromBytes(90, 50, 0))->SetText("★");
        hint->GetComponent<Image>()->raycastTarget = false;
        hint->SetActive(false);
        card->TeachTipObj = hint;
        card->unLock = on;
        GameObject* lock = MakeRect("Lock", c->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {230, 280}, {0, 0})->gameObject();
        lock->AddComponent<Image>()->SetColor(Color{0, 0, 0, 0.6f});
        card->LockText = Label("LockText", lock, {220, 200}, {0, 0}, 28, Color::white());
        card->m_Lock = lock;
        lock->SetActive(false);
        // All the cards share the page's single ghost, which works because the page keeps it for
        // its whole life.
        card->dragTower = m_dragTower.get();
        card->SetBuyTowerNumber(0);
        // The position in this list is the slot number: RecoveryProgress and InitUIHandCards pass
        // it to Init and use it to index the saved towers.
        m_cards.push_back(card);
    }
    // The sell area: over the hand while a tower of the board is dragged.
    engine::RectTransform* sell = MakeRect("Recycl", root, {0.5f, 0}, {0.5f, 0}, {1080, 310}, {0, kHandY});
    // Same size and place as the hand, so a tower let go anywhere over the hand counts as offered
    // for sale.
    sell->gameObject()->AddComponent<Image>()->SetColor(Color{0.65f, 0.15f, 0.12f, 0.85f});
    m_sellText = Label("RecyclCrystal", sell->gameObject(), {1000, 120}, {0, 0}, 52, Color::white());
    m_sellText.Get()->raycastTarget = false;
    // The area takes no touches, since the running drag must not be interrupted by it.
    // OnEndDragBattleUnit tests the drop point against the rectangle instead.
    sell->gameObject()->GetComponent<Image>()->raycastTarget = false;
    m_sellRect = sell;
    m_sellArea = sell->gameObject();
    sell->gameObject()->SetActive(false);
    // The drag ghost above the board and the hand.
    m_dragTower->Create(root);
    // The result: a line and the way back, hidden until the battle ends.
    engine::RectTransform* panel = MakeRect("Result", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 520}, {0, 0});
    panel->gameObject()->AddComponent<Image>()->SetColor(Color{0.08f, 0.10f, 0.16f, 0.92f});
    m_result = Label("Line", panel->gameObject(), {860, 200}, {0, 110}, 80, Color::FromBytes(255, 230, 120));
    engine::RectTransform* btn = MakeRect("BtnMainMenu", panel->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {560, 130}, {0, -120});
    btn->gameObject()->AddComponent<Image>()->SetColor(Color::FromBytes(58, 123, 213));
    UILanguageLabel::Bind(Label("Label", btn->gameObject(), {560, 130}, {0, 0}, 44, Color::white())->gameObject(),
                          "Setting_Exit");
    btn->gameObject()->AddComponent<Button>()->onClick.AddListener([this] { BackToMainMenu(); });
    panel->gameObject()->SetActive(false);
    m_resultPanel = panel->gameObject();
}

Ground* UIGamePlayPage::GroundSurface() const { return m_ground.Get(); }

void UIGamePlayPage::OnOpen() {
    // Set first, so that Current() already gives this page to whatever the steps below call.
    s_current = this;
    if (GameObject* p = m_resultPanel.Get()) p->SetActive(false);
    // A resumed battle: the saved hand and lives. A fresh one: the hand from
    // the carried towers and the table's lives with the lives talent (the
    // battle mode sets the same count when its map is ready).
    if (ProgressHelper::IsValid()) {
        // The hand comes from the save here and the lives from the same save on the next line; the
        // carried towers and the table are not consulted, so a resumed battle continues with its
        // own cards and prices.
        RecoveryProgress();
        SetPlayerLiveNumber(ProgressHelper::Data()->PlayerLiveNumber);
    } else {
        InitUIHandCards();
        const cfg::Tables* tables = DataTableModule::Tables();
        int lives = tables ? tables->TblGlobal.Data().PlayerLives : 0;
        // The talent adds to the table's value: 10 lives in the table and a talent of 2 open the
        // battle with 12. Without a talent save the table's value stands alone.
        if (const TalentData* talents = SaveDataModule::TalentSave())
            lives += talents->GetTalentNum(cfg::E_TalentType::AddHp);
        SetPlayerLiveNumber(lives);
    }
    passID = GamePlayDatabase::Instance().PassID();
    const cfg::Tables* t = DataTableModule::Tables();
    // A missing row is logged and the page still opens; the wave text and the ad countdown check
    // passConfig and stay idle without it.
    passConfig = t ? t->TblPass.GetOrDefault(passID) : nullptr;
    if (!passConfig) LogUtil::Error("battle screen: no TblPass row for pass " + std::to_string(passID));
    // The largest int means that no wave has started. It makes OnWaveStart treat even wave 0 as a
    // change, and SetWaveText returns on it before adding 1, which would overflow.
    waveNumber = 2147483647;
    m_dragTower->SetTowerScale(dragIconScale);
    m_dragTower->Hide();
    // The database holds the crystals before the page opens, so they are taken from there. Later
    // changes start from this copy and are written back.
    SetCrystalNumber(GamePlayDatabase::Instance().CrystalNumber());
    Subscribe(true);
    // Fills the HUD line at once, so the page does not appear with an empty bar until the next
    // frame.
    Update();
}

// The wave's amount grows by `factor` for each advertisement already rewarded, with the fraction
// dropped. With a factor of 0.5 and a wave amount of 30, the first gives 30, the second (0.5 * 1 +
// 1) * 30 = 45 and the third 60. Without a wave row the result is 0.
int UIGamePlayPage::AdsGetDiamondBuyNumber() const {
    const cfg::Tables* t = DataTableModule::Tables();
    const float factor = t ? t->TblGlobal.SeeADGetCrystalFactor() : 0.0f;
    const float wave = waveConfig ? static_cast<float>(waveConfig->ADUICrystalNumber) : 0.0f;
    return static_cast<int>((factor * static_cast<float>(AdsGetDiamondBuyCount) + 1.0f) * wave);
}

// Moves the button from Hide to Show once the time since the last reward is over the interval;
// until then it feeds the countdown bar. After SeeADBuyMaxCount rewards the status stays Hide,
// however long the timer runs. A button already showing is left alone.
void UIGamePlayPage::TickAdsGetDiamond(float scaledDelta) {
    AdButton* ad = m_adButton.Get();
    if (!ad || !passConfig) return;
    const cfg::Tables* t = DataTableModule::Tables();
    const float interval = t ? t->TblGlobal.SeeADInterval() : 0.0f;
    lastAdsGetDiamondTime += scaledDelta;
    if (lastAdsGetDiamondTime > interval) {
        if (ad->Status() == AdButton::E_ADButtonStatus::Hide && AdsGetDiamondBuyCount < passConfig->SeeADBuyMaxCount)
            ad->SetStatus(AdButton::E_ADButtonStatus::Show);
    } else if (ad->Status() == AdButton::E_ADButtonStatus::Hide) {
        ad->UpdateAmount(interval, lastAdsGetDiamondTime, static_cast<float>(AdsGetDiamondBuyNumber()));
    }
}

void UIGamePlayPage::OnAdsGetDiamondClick() {
    AdButton* ad = m_adButton.Get();
    // A click during the countdown only explains the wait.
    if (!ad || ad->Status() != AdButton::E_ADButtonStatus::Show) {
        UITipsModule::ShowDictTips("SeeAdsGetDiamondCD", 3.0f);
        return;
    }
    auto& ads = DragNeighbours::Get().openAds;
    if (!ads) return;
    // The advertisement can outlast the page, so the callback holds a weak reference rather than
    // `this`.
    WeakRef<UIGamePlayPage> self(this);
    ads("ads_crystal_get", "DiamondinGame", [self](bool ok) {
        UIGamePlayPage* p = self.Get();
        // Nothing is paid if the advertisement did not succeed, or if the page is gone or no
        // longer the current one. Without the last test a reward could reach a battle the player
        // has already left.
        if (!ok || !p || UIGamePlayPage::Current() != p) return;
        // Worked out when the advertisement ends, so it follows the wave running at that moment.
        // It must be read before the count goes up below, or the player would get the next, larger
        // step.
        const int amount = p->AdsGetDiamondBuyNumber();
        // Comes back to this page through its own subscription, where RequestCrystalNumberChange
        // adds it.
        EventModule::BroadCast<E_GameEvent::RequestCrystalNumberChange>(amount);
        AudioUtil::PlayOneShot("SFX_GachaCard", 0.15f);
        if (AdButton* b = p->m_adButton.Get()) b->PlayShopFlashAnimation();
        p->lastAdsGetDiamondTime = 0.0f;
        ++p->AdsGetDiamondBuyCount;
    });
}

void UIGamePlayPage::OnShow() {
    // The first ad reward is available at once.
    if (AdButton* ad = m_adButton.Get()) ad->PlayShopShowAnimation();
    SetSpeedText();
}

void UIGamePlayPage::SetWaveText() {
    // Noted even when the text cannot be set yet; otherwise Update would call this every frame
    // until a wave starts. OnWaveStart calls it again once there is something to show.
    m_waveTextGeneration = LanguageUtil::Generation();
    Text* w = m_waveText.Get();
    if (!w || !passConfig || waveNumber == 2147483647) return;
    // The index counts from 0 and the text from 1: index 0 in a pass of 20 waves gives 1 and 20.
    w->SetText(LanguageUtil::GetFormatText("ZD10001", waveNumber + 1, static_cast<int>(passConfig->WaveIDArray.size())));
}

void UIGamePlayPage::SetSpeedText() {
    if (Text* t = m_speedText.Get()) {
        const World* w = World::Current();
        // Reads the world's actual scale rather than the chosen list entry, so a scale set
        // elsewhere is shown as well. The value is cut to a whole number, 2.0 giving "x2", and
        // without a world it reads "x1".
        t->SetText("x" + std::to_string(static_cast<int>(w ? w->TimeScale() : 1.0f)));
    }
}

// Slots past the end of the saved list are hidden, and with no save at all every slot is.
void UIGamePlayPage::RecoveryProgress() {
    const ProgressSaveData* d = ProgressHelper::Data();
    for (size_t i = 0; i < m_cards.size(); ++i) {
        UICard* card = m_cards[i];
        if (!card) continue;
        const bool has = d && i < d->cards.size();
        card->gameObject()->SetActive(has);
        if (!has) continue;
        card->Init(d->cards[i].tower, static_cast<int>(i));
        // The saved price goes on after Init and before RefreshCanBuy, so that the check runs with
        // the price this battle had reached.
        card->SetBuyPrice(d->cards[i].buyPrice);
        card->RefreshCanBuy();
    }
}

// Carried tower i goes into slot i. With three carried towers the fourth slot is hidden; a tower
// beyond the last slot is not shown.
void UIGamePlayPage::InitUIHandCards() {
    const TowerSaveData* towers = SaveDataModule::TowerSave();
    for (size_t i = 0; i < m_cards.size(); ++i) {
        UICard* card = m_cards[i];
        if (!card) continue;
        const bool has = towers && i < towers->CarryTowerDatas.size();
        card->gameObject()->SetActive(has);
        if (has) card->Init(towers->CarryTowerDatas[i], static_cast<int>(i));
    }
}

void UIGamePlayPage::OnClose() {
    Subscribe(false);
    // Cleared only while it still points here, so that a page opened in the meantime keeps its
    // place.
    if (s_current.Get() == this) s_current = nullptr;
}

// Repeats the steps of OnClose for a page destroyed without being closed. After a normal close
// they do nothing, because Subscribe remembers its state.
void UIGamePlayPage::OnDestroy() {
    Subscribe(false);
    if (s_current.Get() == this) s_current = nullptr;
    UIPageBase<>::OnDestroy();
}

void UIGamePlayPage::Subscribe(bool on) {
    // Guards against registering twice, which would count each death and each crystal change
    // twice, and against removing what was not added.
    if (on == m_subscribed) return;
    m_subscribed = on;
    using P = UIGamePlayPage;
    EventModule::SetListener<E_GameEvent::JumpToLevel, &P::OnJumpToLevel>(this, on);
    EventModule::SetListener<E_GameEvent::RestartLevel, &P::OnResetAdCount>(this, on);
    EventModule::SetListener<E_GameEvent::WaveStart, &P::OnWaveStart>(this, on);
    EventModule::SetListener<E_GameEvent::BattleActorDead, &P::OnBattleActorDead>(this, on);
    EventModule::SetListener<E_GameEvent::StartDragBattleUnit, &P::OnStartDragBattleUnit>(this, on);
    EventModule::SetListener<E_GameEvent::EndDragBattleUnit, &P::OnEndDragBattleUnit>(this, on);
    EventModule::SetListener<E_GameEvent::RequestCrystalNumberChange, &P::RequestCrystalNumberChange>(this, on);
    EventModule::SetListener<E_GameEvent::PlayerLiveNumberChanged, &P::PlayerLiveNumberChanged>(this, on);
    EventModule::SetListener<E_GameEvent::RestartWave, &P::OnRestartWave>(this, on);
    EventModule::SetListener<E_GameEvent::JumpToWave, &P::OnJumpToWave>(this, on);
    EventModule::SetListener<E_GameEvent::SetTeachTargetIndex, &P::OnSetTeachTargetIndex>(this, on);
    EventModule::SetListener<E_GameEvent::CancelTeachTargetIndex, &P::OnCancelTeachTargetIndex>(this, on);
    EventModule::SetListener<E_GameEvent::OnEndDragTower, &P::OnEndDragTowerAny>(this, on);
    EventModule::SetListener<E_GameEvent::ShowCooling, &P::OnShowCooling>(this, on);
    EventModule::SetListener<E_GameEvent::AssetLoadFail, &P::OnAssetLoadFail>(this, on);
    if (AdButton* ad = m_adButton.Get()) {
        if (on)
            m_adClick = ad->onClick.AddListener([this] { OnAdsGetDiamondClick(); });
        else
            ad->onClick.RemoveListener(m_adClick);
    }
}

// True when the whole address or its last part begins with one of the four prefixes: "Tower/a.png"
// matches by address, "Art/Tower_a.png" by name. Any other address counts only if the level loader
// lists it.
bool UIGamePlayPage::IsBattleAsset(const std::string& address) {
    if (address.empty()) return false;
    const size_t slash = address.rfind('/');
    const std::string_view name = slash == std::string::npos ? std::string_view(address)
                                                             : std::string_view(address).substr(slash + 1);
    for (const char* prefix : {"Monster", "Tower", "Obstacle", "Bullets"})
        if (address.starts_with(prefix) || name.starts_with(prefix)) return true;
    const GameMode_GamePlay* mode = GameMode_GamePlay::Instance();
    const LoadingLevelAssetsByFrames* loader = mode ? mode->LevelLoader() : nullptr;
    return loader && loader->Addresses().Contains(address);
}

void UIGamePlayPage::OnAssetLoadFail(const std::string& address) {
    // Other assets may fail without interrupting the battle; only those the battle needs bring up
    // the disconnection page.
    if (!IsBattleAsset(address)) return;
    LogUtil::Info("OnAssetLoadFail:" + address);
    UICommonConfirmPage::OpenNetDisconnectTipsPage();
}

void UIGamePlayPage::OnShowCooling(CoolingTime* cooling) {
    engine::RectTransform* tips = m_towerDurationTips.Get();
    if (!cooling || !tips) return;
    // Moved into the layer made for the bars, which keeps them above the board and below the
    // buttons. The scale is set back to 1 afterwards so that the former parent leaves no trace in
    // the size.
    cooling->transform()->SetParent(tips->transform(), false);
    cooling->transform()->SetLocalScale({1, 1, 1});
}

void UIGamePlayPage::SetPlayerLiveNumber(int value) {
    // Lives stop at zero: 2 lives and a loss of 5 leave 0, in the database and in this page's
    // copy.
    const int v = std::max(value, 0);
    GamePlayDatabase::Instance().SetPlayerLiveNumber(v);
    playerLiveNumber = v;
}

void UIGamePlayPage::SetCrystalNumber(int value) {
    crystalNumber = value;
    GamePlayDatabase::Instance().SetCrystalNumber(value);
}

// No lower bound: a charge above the crystals held (a card's crystal price)
// leaves the count below zero, and the hand cards read as unaffordable until
// enough is earned back.
void UIGamePlayPage::RequestCrystalNumberChange(int amount) { SetCrystalNumber(crystalNumber + amount); }

// Goes through the setter, which applies the lower bound and updates the database.
void UIGamePlayPage::PlayerLiveNumberChanged(int delta) { SetPlayerLiveNumber(playerLiveNumber + delta); }

// While isTeach is set, ResolveTowerDrop accepts a board tower only on this cell.
void UIGamePlayPage::OnSetTeachTargetIndex(Vector2Int index) {
    teachTargetIndex = index;
    isTeach = true;
}
void UIGamePlayPage::OnCancelTeachTargetIndex() { isTeach = false; }

engine::Task<void> UIGamePlayPage::OpenSettings() {
    UIModule* ui = UIModule::Instance();
    if (!ui) co_return;
    World* paused = nullptr;
    // The pause is taken only when a battle mode is running, and the world is remembered so that
    // exactly this pause can be given back after the wait.
    if (GameMode_GamePlay::Instance()) {
        GameMode_GamePlay::Pause();
        paused = World::Current();
    }
    co_await ui->OpenPage(E_UIPageType::UI_SettingPage, true);
    // The same world only: a battle torn down meanwhile took its pauses with it.
    if (paused && World::Current() == paused) paused->SetIsPause(false);
}

void UIGamePlayPage::TimeSpeedStep() {
    if (timeSpeedList.empty()) return;
    // Wraps around: with three speeds the index goes 0, 1, 2 and back to 0.
    timeSpeedIndex = (timeSpeedIndex + 1) % static_cast<int>(timeSpeedList.size());
    if (World* w = World::Current()) w->SetTimeScale(timeSpeedList[static_cast<size_t>(timeSpeedIndex)]);
    SetSpeedText();
}

void UIGamePlayPage::OnWaveStart(int passId, int waveIndex) {
    const cfg::Tables* t = DataTableModule::Tables();
    if (!t) return;
    // The pass can change while the page is open, so its row is looked up again before any wave is
    // read from it.
    if (passId != passID) {
        passID = passId;
        passConfig = t->TblPass.GetOrDefault(passId);
    }
    // A repeated start of the wave already shown skips this block and so keeps the count of dead
    // monsters.
    if (waveIndex != waveNumber && passConfig) {
        waveNumber = waveIndex;
        const int waves = static_cast<int>(passConfig->WaveIDArray.size());
        SetWaveText();
        // An index outside the pass gives no wave row; the total then stays 0, the bar is empty
        // and the ad button is hidden below.
        waveConfig = waveIndex >= 0 && waveIndex < waves
                         ? t->TblWave.GetOrDefault(passConfig->WaveIDArray[static_cast<size_t>(waveIndex)])
                         : nullptr;
        waveTotalMonsterNumber = 0;
        if (waveConfig)
            for (int32_t gid : waveConfig->Groups)
                if (const cfg::GroupConfig* g = t->TblGroup.GetOrDefault(gid)) {
                    // A group with both Zuma lists filled counts the sum of its number list, so 5,
                    // 3 and 2 make 10. Any other group counts its Number.
                    if (!g->ZumaMonsterList.empty() && !g->ZumaNumberList.empty())
                        for (int32_t n : g->ZumaNumberList) waveTotalMonsterNumber += n;
                    else
                        waveTotalMonsterNumber += g->Number;
                }
        waveDeadMonsterNumber = 0;
        RefreshWaveBar();
    }
    if (AdButton* ad = m_adButton.Get()) {
        // Comes after the wave row has been chosen, because the amount depends on it. The first
        // two arguments are equal, which stands for a completed countdown.
        ad->UpdateAmount(1.0f, 1.0f, static_cast<float>(AdsGetDiamondBuyNumber()));
        ad->gameObject()->SetActive(waveConfig && waveConfig->ADUICrystalNumber > 0);
    }
    RefreshPauseButton();
}

// The pause button waits for tutorial 0 in pass 1: checked at every wave
// start and, while it is hidden, every frame, so it shows as soon as the
// tutorial ends.
void UIGamePlayPage::RefreshPauseButton() {
    if (GameObject* p = m_pauseBtn.Get()) {
        const TeachSaveData* teach = SaveDataModule::TeachSave();
        // A missing tutorial save counts as state 0.
        p->SetActive(BattleTeach::ShowPauseButton(passID, teach ? teach->GetState(BattleTeach::kPauseButtonTeachId) : 0));
    }
}

void UIGamePlayPage::RefreshWaveBar() {
    engine::RectTransform* fill = m_waveFill.Get();
    if (!fill) return;
    // With 3 of 12 monsters dead the share is 0.25. An empty wave gives 0 instead of a division by
    // zero, and the clamp keeps the bar inside its frame when more units die than the wave's
    // groups list.
    const float share = waveTotalMonsterNumber > 0
                            ? std::clamp(static_cast<float>(waveDeadMonsterNumber) / waveTotalMonsterNumber, 0.0f, 1.0f)
                            : 0.0f;
    fill->SetAnchorMax({share, 1});
}

void UIGamePlayPage::OnBattleActorDead(BattleActor* unit) {
    // Units of camp 0 neither move the wave bar nor pay coins.
    if (!unit || unit->campId == 0) return;
    const int32_t tags = unit->Tags();
    // Obstacles are not in the wave's total, so counting them would fill the bar too early. They
    // can still pay coins further down.
    if ((tags & static_cast<int32_t>(cfg::E_TagType::Obstacle)) == 0) {
        ++waveDeadMonsterNumber;
        RefreshWaveBar();
    }
    // Placed after the count on purpose: a unit that removed itself is gone from the wave but
    // earns nothing.
    if (unit->deathReson == E_PropertyChangeReason::KillSelf) return;
    const cfg::Tables* t = DataTableModule::Tables();
    if (!t || !unit->config) return;
    if (const cfg::UnitRewardsConfig* row = t->TblUnitRewardsConfig.GetOrDefault(unit->config->Id); row && !row->BirthORDeath)
        return;  // a reward row: the obstacle rewards give it
    const BattleSys_Property* props = BattleSys_Property::Instance();
    const float bonus = props ? props->GetLevelRateProperty(E_LevelPropertyType::DropPercent) : 0.0f;
    // Rounds to the nearest whole coin, and in the default rounding mode a half goes to the even
    // neighbour: a bonus of 0.25 on 10 coins is 12.5 and pays 12, on 14 coins 17.5 and pays 18.
    const int coin = static_cast<int>(std::nearbyint((1.0f + bonus) * static_cast<float>(unit->config->Coin)));
    if (coin == 0) return;
    SetCrystalNumber(crystalNumber + coin);
    if (auto& popup = BoardNeighbours::Get().showPopupText) popup(unit->Position(), coin);
}

// ---------------------------------------------------------------- board-tower drags

void UIGamePlayPage::OnStartDragBattleUnit(BattleActor* tower) {
    if (!tower) return;
    if (GameObject* s = m_sellArea.Get()) s->SetActive(true);
    isDraging = true;
    // Kept as a handle, not a pointer, because the tower may be destroyed during the drag; Update
    // asks it for the actor every frame and skips the ghost when there is none.
    dragUnit = BattleActorUnit(tower);
    m_dragTower->SetTowerScale(dragIconScale);
    m_dragTower->SetAttackRange(tower->attackRange());
    const BACmpt_Price* price = BACmpt_Price::Of(tower);
    // The refund is shown before the drop so that the player can decide; a tower without a price
    // component shows +0.
    if (Text* t = m_sellText.Get())
        t->SetText(LanguageUtil::GetText("SellTower_Confirm") + " +" + std::to_string(price ? price->RecyclePrice() : 0));
    const cfg::Tables* t = DataTableModule::Tables();
    const cfg::TowerConfig* row = t && tower->config ? t->TblTower.GetOrDefault(tower->config->Id) : nullptr;
    m_dragTower->sourceUnit = dragUnit;
    m_dragTower->sourceProbe = nullptr;
    if (row) m_dragTower->SetSprite(row->ResPath);
    m_dragTower->Show();
}

// Does nothing once OnEndDragBattleUnit has cleared isDraging, or while a board drag is still
// running.
void UIGamePlayPage::OnEndDragTowerAny() {
    // Also the end of a cancelled board drag: the ghost and the sell area go.
    if (!isDraging || BACmpt_Drag::s_SsDraging) return;
    isDraging = false;
    m_dragTower->Hide();
    if (GameObject* s = m_sellArea.Get()) s->SetActive(false);
}

void UIGamePlayPage::TeachReport(bool success, Vector2Int index) const {
    if (!isTeach) return;
    const bool onTarget = index == teachTargetIndex;
    // The cancel event comes back to OnCancelTeachTargetIndex and ends the lesson here too, so it
    // has to follow TeachSuccess. Failing on the right cell sends nothing, and the player may
    // simply try again.
    if (success && onTarget) {
        EventModule::BroadCast<E_GameEvent::TeachSuccess>();
        EventModule::BroadCast<E_GameEvent::CancelTeachTargetIndex>();
    } else if (!success && !onTarget) {
        EventModule::BroadCast<E_GameEvent::TeachFail>();
    }
}

void UIGamePlayPage::OnEndDragBattleUnit(BattleActor* tower, bool canUse) {
    if (!tower) return;
    // The ghost follows the tower once a frame; the drop takes the pointer's
    // place now (the drag has just moved the tower there), so a drag that
    // begins and ends between two frames lands where it was let go.
    if (engine::Camera* cam = engine::Camera::main()) {
        const Vector3 p = cam->WorldToScreenPoint(tower->Position());
        m_dragTower->SetPositions({p.x, p.y}, tower->Position());
    }
    // Decides both the sale test and the target cell, so it is read after the correction above.
    const Vector2 screen = m_dragTower->ScreenPosition();
    m_salePrevIndex = tower->positionCmpt ? tower->positionCmpt->Index : Vector2Int{};
    // Cleared before the drop is resolved, so that Update stops moving the ghost and a later
    // OnEndDragTower event finds nothing to end.
    isDraging = false;
    m_dragTower->Hide();
    dragUnit = {};
    if (GameObject* s = m_sellArea.Get()) s->SetActive(false);
    // Sale: over the sell area, after a confirmation.
    if (engine::RectTransform* r = m_sellRect.Get(); r && RectTransformUtility::RectangleContainsScreenPoint(r, screen)) {
        // The tower stays suspended until the question is answered; AnswerSale does the steps that
        // follow here for a refused sale.
        BeginSale(*tower);
        return;
    }
    tower->SetRuning(true);
    if (tower->hierarchyCmpt) tower->hierarchyCmpt->SendToFront();
    ResolveTowerDrop(*tower, canUse, UICard::CellAt(screen));
}

void UIGamePlayPage::BeginSale(BattleActor& tower) {
    // The battle stands still while the question is open. AnswerSale releases this pause, so each
    // call here needs one answer.
    if (World* w = World::Current()) w->SetIsPause(true);
    m_saleTower = BattleActorUnit(&tower);
    // The cell to put the tower back on if the player refuses.
    m_salePrevIndex = tower.positionCmpt ? tower.positionCmpt->Index : Vector2Int{};
    UIModule* ui = UIModule::Instance();
    if (!ui || !ui->GetUIConfig()) return;  // answered by AnswerSale
    UICommonConfirmPage::InitParam p;
    p.title = LanguageUtil::GetText("SellTower_Title");
    p.text = LanguageUtil::GetText("SellTower_Text");
    p.textConfirm = LanguageUtil::GetText("SellTower_Confirm");
    p.textCancel = LanguageUtil::GetText("SellTower_Cancel");
    // The confirmation page can outlive this one, in which case the answer is dropped.
    WeakRef<UIGamePlayPage> self(this);
    p.onConfirm = [self] { if (UIGamePlayPage* pg = self.Get()) pg->AnswerSale(true); };
    p.onCancel = [self] { if (UIGamePlayPage* pg = self.Get()) pg->AnswerSale(false); };
    ui->OpenPage<UICommonConfirmPage::InitParam>(E_UIPageType::UI_CommonSystemConfirmPage, true, p).Forget();
}

void UIGamePlayPage::AnswerSale(bool confirm) {
    // A second answer stops here; otherwise it would release a pause that is not its own.
    if (!m_saleTower.IsValid() && !m_saleTower.guid) return;  // nothing pending
    BattleActor* tower = m_saleTower.Actor();
    // Cleared before anything else happens, so that the sale cannot be answered again from within
    // the calls below.
    m_saleTower = {};
    // Ahead of the check for the tower, so the battle goes on even if the tower vanished while the
    // question was open.
    if (World* w = World::Current()) w->SetIsPause(false);
    if (!tower) return;
    if (confirm) {
        const BACmpt_Price* price = BACmpt_Price::Of(tower);
        // Price and position are used before DestroyBattleActor, after which the tower can no
        // longer be asked.
        const int r = price ? price->RecyclePrice() : 0;
        SetCrystalNumber(crystalNumber + r);
        if (auto& popup = BoardNeighbours::Get().showPopupText) popup(tower->Position(), r);
        // The crystals have already been added above. This page does not listen to GetCrystal, so
        // the sum is not counted twice here.
        EventModule::BroadCast<E_GameEvent::GetCrystal>(tower->Position(), r, true);
        if (BattleSys_Unit* units = BattleSys_Unit::Instance()) units->DestroyBattleActor(tower);
        return;
    }
    tower->SetRuning(true);
    if (tower->hierarchyCmpt) tower->hierarchyCmpt->SendToFront();
    // Refused: the tower goes back to the cell remembered when the sale began.
    if (BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc(); map && map->ValidIndex(m_salePrevIndex))
        if (Grid* g = map->GetGrid(m_salePrevIndex)) g->SetBattle(tower);
}

// Tries the outcomes in a fixed order: tutorial cell, own cell, unbuildable ground, free cell,
// merge, swap, return. `canUse` splits the later ones: when true the drop moves or merges, and a
// swap is considered only when it is false.
void UIGamePlayPage::ResolveTowerDrop(BattleActor& tower, bool canUse, Vector2Int index) {
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    auto birth = [](BattleActor& u) {
        if (auto& f = TowerNeighbours::Get().playBirthAnimation) f(u);
    };
    // The tower's Index still names the cell it came from, since no other grid has taken it yet,
    // so setting it there again undoes the drag.
    auto giveBack = [&] {
        TeachReport(false, index);
        if (map && tower.positionCmpt && map->ValidIndex(tower.positionCmpt->Index))
            if (Grid* g = map->GetGrid(tower.positionCmpt->Index)) g->SetBattle(&tower);
    };
    if (!map || !tower.positionCmpt) return;
    // During a lesson every cell but the target is refused before the normal rules apply.
    if (isTeach && index != teachTargetIndex) {
        birth(tower);
        return giveBack();
    }
    // Let go on its own cell, the tower is put back, which also keeps it from being treated as the
    // occupant it would merge with.
    if (map->IndexToCoordinate(index.x, index.y) == tower.positionCmpt->Coordinate) {
        birth(tower);
        return giveBack();
    }
    Grid* g = map->ValidIndex(index) ? map->GetGrid(index) : nullptr;
    // Covers a drop outside the map as well as cells on which nothing may be built.
    if (!g || g->Mode() != E_GridMode::Build) {
        birth(tower);
        return giveBack();
    }
    BattleActor* occupant = g->Battle();
    BACmpt_Hierarchy* h = tower.hierarchyCmpt;
    if (canUse && !occupant) {
        birth(tower);
        TeachReport(true, index);
        g->SetBattle(&tower);
        return;
    }
    // A merge needs the same config row and the same level on both towers, a valid level below the
    // maximum, and the consent of BACmpt_Duration for each. If one condition fails, the canUse
    // branch further down sends the tower back.
    if (canUse && occupant && h && occupant->config == tower.config && occupant->hierarchyCmpt &&
        occupant->hierarchyCmpt->Hierarchy() == h->Hierarchy() && h->isValidHierarchy() && !h->isMaxHierarchy() &&
        BACmpt_Duration::CanMerge(&tower) && BACmpt_Duration::CanMerge(occupant)) {
        TeachReport(true, index);
        const BACmpt_Price* op = BACmpt_Price::Of(occupant);
        // Read before the occupant is destroyed on the next line, because its component goes with
        // it.
        const int p = op ? op->buyPrice : 0;
        if (BattleSys_Unit* units = BattleSys_Unit::Instance()) units->DestroyBattleActor(occupant);
        // The destroyed occupant is taken off the cell first, so that the grid never sees two
        // towers at once.
        g->SetBattle(nullptr);
        g->SetBattle(&tower);
        // The merged tower carries what both cost: 50 and 70 become 120.
        if (BACmpt_Price* tp = BACmpt_Price::Of(&tower)) tp->buyPrice += p;
        // The dragged tower survives and rises one level, so two towers of level 2 leave one of
        // level 3.
        h->SetHierarchy(h->Hierarchy() + 1);
        LogUtil::Info("[UIGamePlayPage] merged " + (tower.config ? tower.config->Key : std::string()) + " to level " +
                      std::to_string(h->Hierarchy()) + " on cell " + std::to_string(index.x) + "," + std::to_string(index.y));
        BattleTeach::OnMerged(tower);
        return;
    }
    if (canUse) {
        birth(tower);
        return giveBack();
    }
    if (occupant && BattleUtil::CheckSwap(occupant, &tower)) {
        TeachReport(true, index);
        birth(tower);
        birth(*occupant);
        // Taken before the new cell accepts the tower; afterwards the occupant's destination could
        // no longer be read from it.
        const Vector2Int old = tower.positionCmpt->Index;
        // Emptied first, so the cell lets go of the occupant before it takes the dragged tower;
        // the occupant then moves to the old cell.
        g->SetBattle(nullptr);
        g->SetBattle(&tower);
        if (map->ValidIndex(old))
            if (Grid* og = map->GetGrid(old)) og->SetBattle(occupant);
        return;
    }
    giveBack();
}

// An index outside 0..3 is clamped to the nearest card. On a screen 540 wide the scale is 0.5, so
// card 0 lies at (540 - 390) * 0.5 = 75 across and 165 * 0.5 = 82.5 up. The height uses the
// width's scale as well.
Vector2 UIGamePlayPage::CardScreenPosition(int cardIndex) const {
    const float s = static_cast<float>(engine::Screen::width()) / kCanvasW;
    const float x = kCanvasW * 0.5f + kCardX[std::clamp(cardIndex, 0, 3)];
    return {x * s, kHandY * s};
}

// The sell area shares the hand's rectangle, so its centre is the middle of the canvas at the
// height of the cards.
Vector2 UIGamePlayPage::SellAreaScreenPosition() const {
    const float s = static_cast<float>(engine::Screen::width()) / kCanvasW;
    return {kCanvasW * 0.5f * s, kHandY * s};
}

bool UIGamePlayPage::SellAreaContains(Vector3 uiPosition) const {
    const engine::RectTransform* r = m_sellRect.Get();
    return r && r->ContainsWorldPoint({uiPosition.x, uiPosition.y});
}

// Gives {-1, -1} when there is no map, camera or such cell; callers must test for it before using
// the point.
Vector2 UIGamePlayPage::CellScreenPosition(Vector2Int index) {
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    engine::Camera* cam = engine::Camera::main();
    if (!map || !cam || !map->ValidIndex(index)) return {-1, -1};
    const Grid* g = map->GetGrid(index);
    if (!g) return {-1, -1};
    const Vector3 p = cam->WorldToScreenPoint(g->transform()->position());
    return {p.x, p.y};
}

// Collects everything the HUD line depends on, so that Update can compare one value. The language
// generation is included because a change of language alters the words while the numbers stay the
// same.
UIGamePlayPage::HudInputs UIGamePlayPage::CurrentHudInputs() const {
    const GameMode_GamePlay* mode = GameMode_GamePlay::Instance();
    HudInputs in;
    in.lives = mode ? mode->PlayerLiveNumber() : GamePlayDatabase::Instance().PlayerLiveNumber();
    in.waves = mode && mode->passConfig ? static_cast<int>(mode->passConfig->WaveIDArray.size()) : 0;
    // An index of -1 before the first wave is raised to 0 and reads as wave 1; without a battle
    // mode the wave is 0.
    in.wave = mode ? std::max(0, mode->WaveIndex()) + 1 : 0;
    in.crystals = GamePlayDatabase::Instance().CrystalNumber();
    in.language = LanguageUtil::Generation();
    return in;
}

std::string UIGamePlayPage::HudText() const {
    const HudInputs in = CurrentHudInputs();
    return LanguageUtil::GetText("Battle_Lives") + " " + std::to_string(in.lives) + "    " +
           LanguageUtil::GetText("Battle_Crystal") + " " + std::to_string(in.crystals) + "    " +
           LanguageUtil::GetText("Battle_Wave") + " " + std::to_string(std::min(in.wave, std::max(in.waves, 1))) + "/" +
           std::to_string(in.waves);
}

void UIGamePlayPage::Update() {
    if (m_waveTextGeneration != LanguageUtil::Generation()) SetWaveText();
    // Checks only while the button is hidden, so the tutorial save is not read every frame for the
    // rest of the battle.
    if (const GameObject* p = m_pauseBtn.Get(); p && !p->activeSelf() && passConfig) RefreshPauseButton();
    // The ghost follows a dragged board tower and turns its range circle.
    if (BattleActor* t = dragUnit.Actor(); t && isDraging)
        if (engine::Camera* cam = engine::Camera::main()) {
            const Vector3 p = cam->WorldToScreenPoint(t->Position());
            m_dragTower->SetPositions({p.x, p.y}, t->Position());
        }
    // The ad-crystal countdown runs with the battle, not while it is paused.
    if (World* w = World::Current(); w && !w->IsPause()) TickAdsGetDiamond(engine::Time::deltaTime());
    // Stands outside the pause test above, so the ghost keeps updating in a paused world. Without
    // a world the scale counts as 1.
    m_dragTower->Update(engine::Time::deltaTime() * (World::Current() ? World::Current()->TimeScale() : 1.0f));
    if (Text* hud = m_hud.Get()) {
        const HudInputs in = CurrentHudInputs();
        // The line is put together again only when an input differs, which spares the language
        // lookups and string building on all other frames.
        if (m_hudInputs != in) {
            m_hudInputs = in;
            m_hudText = HudText();
        }
        // Compared with the widget's own text, so a text replaced from elsewhere is also put
        // right.
        if (hud->text() != m_hudText) hud->SetText(m_hudText);
    }
}

// Uses the unit health bars' own rule, so both change colour at the same share.
Color UIGamePlayPage::HealthColor(float share) { return HUD_HealthView::ShareColor(share); }

// The text is set before the panel appears. The panel stays until the page is opened again, as
// OnOpen hides it.
void UIGamePlayPage::ShowResult(bool success) {
    if (Text* t = m_result.Get()) t->SetText(LanguageUtil::GetText(success ? "Battle_Victory" : "Battle_Defeat"));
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

// The change of mode runs on by itself and nothing here waits for it; without a world the click
// has no effect.
void UIGamePlayPage::BackToMainMenu() {
    if (World* w = World::Current()) w->ChangeGameMode(EGameModeType::MainMenu, false).Forget();
}
