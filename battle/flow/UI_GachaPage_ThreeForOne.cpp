/*
 * Offers up to three drawn cards over a paused battle, applies what the player takes and closes
 * itself. A request goes through RequestOpen and OpenNow to the page manager; OnAwake builds the
 * widgets, OnOpen takes the pause and resets the state, and OnShow draws the offer with the range
 * OnOpen stored. A tap or an advertisement result applies cards, sets m_chosen against further
 * picks and starts a clip. Update polls that clip and calls Close when it has ended. OnClose gives
 * back the pause, clears the shared s_open flag and reopens the page for the oldest range waiting
 * in s_pending.
 */
#include "battle/flow/UI_GachaPage_ThreeForOne.h"

#include <algorithm>

#include "battle/buffs/BattleSys_Buff.h"
#include "battle/combat/BattleSys_Gacha.h"
#include "battle/flow/UIBattleResultWidgets.h"
#include "config/records/GachaCardConfig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Transform.h"
#include "engine/ui/ClipAnimation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "foundation/AudioUtil.h"
#include "foundation/LogSystem.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/localisation/UILanguageLabel.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UITips.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/core/AdsDoor.h"

using namespace engine;
namespace W = ResultWidgets;
using Quarn::Analytics::AnalyticsDoor;

namespace {

// Slots and card views share this size. The face in Build is 20 smaller both ways, which leaves a
// border of 10 on each side, and slots 345 apart leave a gap of 25 between cards 320 wide.
constexpr Vector2 kCardSize{320, 560};
constexpr float kSlotX = 345.0f;
constexpr float kCardsY = 40.0f;

// The border colour of a card level (as its quality backdrop): green, blue, purple, gold.
Color LevelColor(int level) {
    // The clamp gives levels outside 0 to 3 the nearest colour: -1 is drawn green like 0, and 7
    // gold like 3.
    switch (std::clamp(level, 0, 3)) {
        case 0: return Color::FromBytes(111, 209, 75);
        case 1: return Color::FromBytes(61, 139, 255);
        case 2: return Color::FromBytes(177, 92, 255);
        default: return Color::FromBytes(255, 200, 61);
    }
}

// Keys are pairs of time and value. The path is relative to the object that carries the
// ClipAnimation, and an empty one means that object itself.
ClipCurve Curve(const std::string& path, const std::string& property, std::vector<AnimationKey> keys) {
    ClipCurve c;
    c.path = path;
    c.property = property;
    c.keys = std::move(keys);
    c.interpolation = ClipCurve::Interpolation::Smooth;
    return c;
}

AnimationClip Clip(const std::string& name, float length, std::vector<ClipCurve> curves) {
    AnimationClip clip;
    clip.name = name;
    clip.length = length;
    clip.curves = std::move(curves);
    return clip;
}

ClipAnimation* Player(GameObject* go) {
    auto* a = go->AddComponent<ClipAnimation>();
    a->useUnscaledTime = true;  // the page runs over a paused battle, whatever the time scale
    return a;
}

}  // namespace

// ---------------------------------------------------------------- one card

void UI_GachaCard::Build() {
    GameObject* go = gameObject();
    // The card's border in its level's colour; it takes the tap.
    m_Frame = go->AddComponent<Image>();
    // A starting colour until ShowGachaCard sets the one for the card's level.
    m_Frame->SetColor(LevelColor(0));
    CardBtn = go->AddComponent<Button>();
    CardBtn->onClick.AddListener([this] { OnCardBtnClick(); });
    GameObject* face = W::Rect("Face", go, {kCardSize.x - 20, kCardSize.y - 20}, {0, 0})->gameObject();
    auto* faceImg = face->AddComponent<Image>();
    faceImg->SetColor(Color::FromBytes(28, 34, 48));
    // The widgets lying over the frame take no raycasts, so a tap anywhere on the card reaches the
    // button on the frame's object.
    faceImg->raycastTarget = false;
    // The quality backdrop (QualityBG) behind the icon.
    BG = W::Rect("BG", go, {230, 230}, {0, 140})->gameObject()->AddComponent<Image>();
    BG->SetColor(Color::FromBytes(52, 62, 84));
    BG->raycastTarget = false;
    Icon = W::Rect("Icon", go, {150, 150}, {0, 140})->gameObject()->AddComponent<Image>();
    Icon->raycastTarget = false;
    NameText = W::Label("NameText", go, {290, 100}, {0, -25}, 40, Color::FromBytes(255, 236, 170));
    NameText->bold = true;
    NameText->raycastTarget = false;
    DescText = W::Label("DescText", go, {280, 170}, {0, -170}, 30, Color::white());
    DescText->alignment = TextAnchor::UpperCenter;
    DescText->raycastTarget = false;
}

// Points the view at a card and fills its widgets. The config is kept as a plain pointer and not
// copied, so the record must outlive its use here. A null card is stored before the early return,
// which makes OnCardBtnClick ignore taps on this view.
void UI_GachaCard::ShowGachaCard(const cfg::GachaCardConfig* gachaCard, UI_GachaPage_ThreeForOne* parent, int index) {
    m_GachaCardConfig = gachaCard;
    m_ParentPage = WeakRef<UI_GachaPage_ThreeForOne>(parent);
    m_Index = index;
    if (!gachaCard) return;
    if (Icon && !gachaCard->Icon.empty()) Icon->SetSprite(gachaCard->Icon);
    if (BG && !gachaCard->QualityBG.empty()) {
        BG->SetSprite(gachaCard->QualityBG);
        // White replaces the dark tint from Build, so that the sprite shows in its own colours.
        BG->SetColor(Color::white());
    }
    if (m_Frame) m_Frame->SetColor(LevelColor(gachaCard->Level));
    if (DescText) DescText->SetText(LanguageUtil::GetFormatText(gachaCard->Desc, 0));
    if (NameText) NameText->SetText(LanguageUtil::GetText(gachaCard->Name));
}

// The card is applied while the page still counts as open. A card whose effect asks for another
// pick therefore lands in the queue of RequestOpen instead of opening over this page.
void UI_GachaCard::OnCardBtnClick() {
    UI_GachaPage_ThreeForOne* page = m_ParentPage.Get();
    if (!page || !m_GachaCardConfig || !page->Choosing()) return;
    UI_GachaPage_ThreeForOne::ApplyCard(*m_GachaCardConfig);
    page->OnCardSelected(m_Index);
}

// ---------------------------------------------------------------- the page

void UI_GachaPage_ThreeForOne::ApplyCard(const cfg::GachaCardConfig& card) {
    LogUtil::Info("[UI_GachaPage_ThreeForOne] took card " + card.Id + (card.BuffId.empty() ? "" : " (" + card.BuffId + ")"));
    // Leaving here also skips the broadcast below, so a card without a buff is not counted by
    // type.
    if (card.BuffId.empty()) return;
    if (BattleSys_Buff* buffs = BattleSys_Buff::Instance())
        buffs->AddGlobalBuff(card.BuffId, 1);
    else
        LogUtil::Error("[UI_GachaPage_ThreeForOne] no battle-wide buffs: card " + card.Id + " not applied");
    EventModule::BroadCast<E_GameEvent::AddGachaCardTypeCount>(card.CardType);
}

void UI_GachaPage_ThreeForOne::RequestOpen(int minQ, int maxQ) {
    if (s_open) {
        // Ranges wait in the order they were asked for, and OnClose takes one off per closing. Two
        // requests made during one opening thus give two further openings, one after the other.
        s_pending.emplace_back(minQ, maxQ);
        return;
    }
    OpenNow(minQ, maxQ);
}

void UI_GachaPage_ThreeForOne::OpenNow(int minQ, int maxQ) {
    UIModule* ui = UIModule::Instance();
    // Without a page manager the request is dropped with a log line; it does not go into the
    // queue.
    if (!ui || !ui->GetUIConfig()) {
        LogUtil::Info("[UI_GachaPage_ThreeForOne] no page manager: the pick page is not opened");
        return;
    }
    ui->OpenPage<int, int>(E_UIPageType::UI_GachaPage_ThreeForOne, true, minQ, maxQ).Forget();
}

void UI_GachaPage_ThreeForOne::OnAwake() {
    // FilpAnim doubles as the mark that the widgets exist. A second build would append three more
    // entries to CardPos and CardAnims and break their match with the slot numbers.
    if (FilpAnim) return;  // built once
    GameObject* root = gameObject();
    // The burst behind the cards as the page opens.
    GameObject* glow = W::Rect("vfx", root, {1060, 760}, {0, kCardsY})->gameObject();
    auto* glowImg = glow->AddComponent<Image>();
    // Alpha 0 keeps the burst invisible until its clip drives the alpha from 0.5 back down to 0
    // within 0.6 seconds.
    glowImg->SetColor(Color{1.0f, 0.85f, 0.4f, 0.0f});
    glowImg->raycastTarget = false;
    vfx = Player(glow);
    vfx->AddClip(Clip(kVfxClip, 0.6f,
                      {Curve("", "color.a", {{0, 0.5f}, {0.6f, 0.0f}}), Curve("", "localScale", {{0, 0.7f}, {0.6f, 1.0f}})}));

    TitleTxt = W::Label("TitleTxt", root, {1000, 110}, {0, 560}, 72, Color::FromBytes(255, 214, 102));
    TitleTxt->bold = true;
    UILanguageLabel::Bind(TitleTxt->gameObject(), "UI_GachaCard_Title1");
    UILanguageLabel::Bind(W::Label("Hint", root, {1000, 70}, {0, 470}, 34, Color::FromBytes(200, 214, 229))->gameObject(),
                          "Gacha_Hint");

    GameObject* cards = W::Rect("Cards", root, {1080, 600}, {0, kCardsY})->gameObject();
    FilpAnim = Player(cards);
    std::vector<ClipCurve> flip;
    for (int i = 0; i < kSlots; ++i) {
        // The flip curves below find the slots by this name, so the object name and the curve path
        // must stay the same string.
        const std::string slot = "Card_" + std::to_string(i + 1);
        // The factor i - 1 centres the row: the slots stand at x = -345, 0 and 345.
        GameObject* pos = W::Rect(slot, cards, kCardSize, {kSlotX * static_cast<float>(i - 1), 0})->gameObject();
        CardPos.push_back(pos);
        ClipAnimation* anim = Player(pos);
        anim->AddClip(Clip(kSelectClip, 0.55f, {Curve("", "localScale", {{0, 1.0f}, {0.2f, 1.12f}, {0.55f, 1.05f}})}));
        // Hiding leaves the slot at scale 0, and selecting leaves it at 1.05. The flip of the next
        // opening drives the slots back to 1.
        anim->AddClip(Clip(kHideClip, 0.3f, {Curve("", "localScale", {{0, 1.0f}, {0.3f, 0.0f}})}));
        CardAnims.push_back(anim);
        // The flip shows each slot's card again (closing hid it), one after the other.
        const float t0 = 0.08f * static_cast<float>(i);
        // The start is staggered by 0.08 seconds per slot: the cards begin to grow at 0, 0.08 and
        // 0.16 and reach full size at 0.25, 0.33 and 0.41.
        flip.push_back(Curve(slot, "localScale", {{0, 0.0f}, {t0, 0.0f}, {t0 + 0.25f, 1.0f}}));
        // The card view does not exist yet when this curve is made. ShowGachaCard creates it under
        // the name "GachaCard" before it plays the flip, so the two names must match.
        ClipCurve show = Curve(slot + "/GachaCard", "active", {{0, 1.0f}});
        // Active is an on/off value, so there is nothing to blend between keys.
        show.interpolation = ClipCurve::Interpolation::Step;
        flip.push_back(show);
    }
    // The length is the end of the last slot's growth, 2 * 0.08 + 0.25 = 0.41. More slots or a
    // longer stagger need a longer clip, or the last card stops short of full size.
    FilpAnim->AddClip(Clip(kFlipClip, 0.41f, std::move(flip)));

    // Builds one advertisement button and hands its parts back through the three reference
    // parameters, which are the page's own fields. It captures locals by reference and is used
    // within OnAwake alone.
    auto adButton = [&](const std::string& name, float x, Color color, const std::string& key, Button*& btn,
                        Image*& img, Text*& counter, std::function<void()> onClick) {
        GameObject* go = W::ButtonWith(name, root, {440, 150}, {x, -460}, color, "", std::move(onClick));
        btn = go->GetComponent<Button>();
        img = go->GetComponent<Image>();
        // The caption moves up and shrinks to make room for the counter placed at y = -40 below
        // it.
        if (Transform* t = go->transform()->Find("Label")) {
            if (auto* rt = t->gameObject()->GetComponent<engine::RectTransform>()) {
                rt->SetAnchoredPosition({0, 22});
                rt->SetSizeDelta({400, 70});
            }
            if (auto* l = t->gameObject()->GetComponent<Text>()) l->fontSize = 38;
            UILanguageLabel::Bind(t->gameObject(), key);
        }
        counter = W::Label(name == "RefreshBtn" ? "RefreshText" : "GetAllText", go, {400, 50}, {0, -40}, 32,
                           Color::FromBytes(255, 244, 200));
        counter->raycastTarget = false;
    };
    adButton("RefreshBtn", -250, Color::FromBytes(41, 128, 185), "Gacha_Redraw", RefreshBtn, RefreshImg, RefreshText,
             [this] { OnRefreshBtnClick(); });
    adButton("GetAllBtn", 250, Color::FromBytes(211, 84, 0), "Gacha_TakeAll", GetAllBtn, GetAllImg, GetAllText,
             [this] { OnGetAllBtnClick(); });
    UILanguageLabel::Bind(W::Label("AdNote", root, {1000, 50}, {0, -580}, 28, Color::FromBytes(160, 174, 192))->gameObject(),
                          "Gacha_AdNote");
}

void UI_GachaPage_ThreeForOne::OnOpen(int minQ, int maxQ) {
    // s_open is shared by all instances and makes RequestOpen queue; m_isOpen records that this
    // instance set it, which OnDestroy needs to know.
    s_open = m_isOpen = true;
    // m_paused keeps a repeated opening from taking a second pause, as ReleasePause gives back
    // just one.
    if (!m_paused)
        if (World* w = World::Current()) {
            w->SetIsPause(true);
            m_paused = true;
        }
    minQuality = minQ;
    maxQuality = maxQ;
    // The page object can be opened again, so the marks of the last pick are cleared here; with
    // m_chosen still set, taps and redraws would be refused.
    m_chosen = false;
    m_watching = false;
    m_CardAnimation = nullptr;
    m_SelectIdx = -1;
    // The buttons are wired once in OnAwake (their listeners never pile up).
    ShowButtonState();
    if (vfx) vfx->Play(kVfxClip);
    VibrationUtil::DoubleVibrate(0.35f);
}

void UI_GachaPage_ThreeForOne::OnShow() { ShowGachaCard(); }

// Shows how many redraws and take-alls are left and greys out a button whose count is 0. The
// counts belong to BattleSys_Gacha, so this has to run again after one is spent; without that
// system both read 0 and both buttons are off.
void UI_GachaPage_ThreeForOne::ShowButtonState() {
    BattleSys_Gacha* gacha = BattleSys_Gacha::Instance();
    const int refresh = gacha ? gacha->RefreshCount : 0, refreshMax = gacha ? gacha->RefreshMaxCount : 0;
    const int all = gacha ? gacha->GetAllCount : 0, allMax = gacha ? gacha->GetAllMaxCount : 0;
    if (RefreshText) RefreshText->SetText(LanguageUtil::GetFormatText("SXY10004", refresh, refreshMax));
    if (GetAllText) GetAllText->SetText(LanguageUtil::GetFormatText("SXY10004", all, allMax));
    auto state = [](Button* b, Image* img, bool on) {
        if (b) b->SetInteractable(on);
        if (img) img->material = on ? "" : kGreyMaterial;
        if (img) img->SetVerticesDirty();
    };
    state(RefreshBtn, RefreshImg, refresh > 0);
    state(GetAllBtn, GetAllImg, all > 0);
}

// Draws an offer for the current range and fills the slots, both for the first show and for a
// redraw. Views are made when a slot first gets a card and are reused afterwards.
void UI_GachaPage_ThreeForOne::ShowGachaCard() {
    m_GachaCardConfigs.clear();
    BattleSys_Gacha* gacha = BattleSys_Gacha::Instance();
    if (!gacha) {
        LogUtil::Error("[UI_GachaPage_ThreeForOne] no three-for-one draw in this battle");
        Close();
        return;
    }
    try {
        m_GachaCardConfigs = gacha->GetGachaCard(minQuality, maxQuality);
    } catch (const GachaDrawError& e) {
        // Designer data allows no full offer: report it; the cards drawn so
        // far are still offered, and with none the page closes.
        UITipsModule::ShowDebugTips(e.what(), 3.0f);
        m_GachaCardConfigs = gacha->m_CurGachaCards;
        if (m_GachaCardConfigs.empty()) {
            Close();
            return;
        }
    }
    for (int i = 0; i < kSlots; ++i) {
        const cfg::GachaCardConfig* card = i < static_cast<int>(m_GachaCardConfigs.size()) ? m_GachaCardConfigs[i] : nullptr;
        UI_GachaCard* view = i < static_cast<int>(m_GachaCards.size()) ? m_GachaCards[i] : nullptr;
        if (!view && card) {
            GameObject* go = W::Rect("GachaCard", CardPos[i], kCardSize, {0, 0})->gameObject();
            view = go->AddComponent<UI_GachaCard>();
            view->Build();
            // Appending keeps view i in slot i because the offer is filled from the front: a first
            // offer of two cards makes views 0 and 1, and a later third card makes view 2.
            m_GachaCards.push_back(view);
        }
        if (!view) continue;
        view->transform()->SetLocalScale({1, 1, 1});
        view->gameObject()->SetActive(card != nullptr);
        // A null card is passed on too, so that a reused view forgets its earlier card.
        view->ShowGachaCard(card, this, i);
    }
    if (FilpAnim) FilpAnim->Play(kFlipClip);
}

void UI_GachaPage_ThreeForOne::OnCardSelected(int index) {
    m_chosen = true;
    m_SelectIdx = index;
    for (int i = 0; i < static_cast<int>(CardAnims.size()); ++i) {
        if (i == index) {
            CardAnims[i]->Play(kSelectClip);
            // The select clip is the one watched. It runs 0.55 seconds against 0.3 for the hide
            // clips, so the other cards are gone by the time the page closes.
            m_CardAnimation = CardAnims[i];
            m_AnimationName = kSelectClip;
        } else {
            CardAnims[i]->Play(kHideClip);
        }
    }
    SendGachaPageClose(false, index);
    m_watching = true;
    VibrationUtil::DoubleVibrate(0.35f);
}

void UI_GachaPage_ThreeForOne::OnGetAllCard() {
    // Set before the cards are applied, so nothing they trigger can start a second pick on this
    // page.
    m_chosen = true;
    for (const cfg::GachaCardConfig* card : m_GachaCardConfigs)
        if (card) ApplyCard(*card);
    for (ClipAnimation* a : CardAnims) a->Play(kSelectClip);
    // The slots start the same clip together, so the last one can stand for them all. With no
    // slots the null pointer lets Update close the page on its next run.
    m_CardAnimation = CardAnims.empty() ? nullptr : CardAnims.back();
    m_AnimationName = kSelectClip;
    SendGachaPageClose(true, 0);
    m_watching = true;
}

// Reports the offer and the choice. The event has card_1 to card_3 whatever the size of the offer,
// with 0 for an empty slot: taking index 1 of two cards sends card_3 as 0, the second card's Id as
// select_card and "single" as close_type. With isGetAll set the index is ignored.
void UI_GachaPage_ThreeForOne::SendGachaPageClose(bool isGetAll, int index) {
    AnalyticsDoor::Get().AddCommonParams();
    for (int i = 0; i < kSlots; ++i) {
        const std::string key = "card_" + std::to_string(i + 1);
        if (i < static_cast<int>(m_GachaCardConfigs.size()) && m_GachaCardConfigs[i])
            AnalyticsDoor::Get().AddParam(key, m_GachaCardConfigs[i]->Id);
        else
            AnalyticsDoor::Get().AddParam(key, 0);
    }
    if (isGetAll)
        AnalyticsDoor::Get().AddParam("select_card", std::string("All"));
    else if (index >= 0 && index < static_cast<int>(m_GachaCardConfigs.size()) && m_GachaCardConfigs[index])
        AnalyticsDoor::Get().AddParam("select_card", m_GachaCardConfigs[index]->Id);
    else
        AnalyticsDoor::Get().AddParam("select_card", 0);
    AnalyticsDoor::Get().AddParam("close_type", std::string(isGetAll ? "all" : "single"));
    AnalyticsDoor::Get().SendCustomEvent("gacha_page_close");
}

void UI_GachaPage_ThreeForOne::Update() {
    if (!m_watching) return;
    if (m_CardAnimation && m_CardAnimation->IsPlaying(m_AnimationName)) return;
    // Cleared before Close, so later frames do not ask for the close again.
    m_watching = false;
    Close();
}

void UI_GachaPage_ThreeForOne::OnRefreshBtnClick() {
    if (m_chosen) return;
    // The result can arrive after the page has been destroyed; the weak reference then yields null
    // and the result is dropped.
    WeakRef<UI_GachaPage_ThreeForOne> self(this);
    Quarn::AdsDoor::OpenAds(Quarn::AdPlacements::GachaRefresh, [self](bool ok) {
        if (UI_GachaPage_ThreeForOne* p = self.Get()) p->AdsRefreshBtn(ok);
    });
}

void UI_GachaPage_ThreeForOne::AdsRefreshBtn(bool isSuccess) {
    BattleSys_Gacha* gacha = BattleSys_Gacha::Instance();
    // A counter spent meanwhile (or a page already choosing) takes no redraw.
    if (!isSuccess || m_chosen || !gacha || gacha->RefreshCount <= 0) return;
    AnalyticsDoor::Get().SendTelvaneVideoEvent(Quarn::Analytics::TelvaneEvent::GachaRefresh);
    // Replaces the range the page was opened with, and further redraws keep it until the page
    // closes. The upper bound is the largest 32-bit int, so there is no upper limit.
    minQuality = 2;
    maxQuality = 2147483647;
    ShowGachaCard();
    --gacha->RefreshCount;
    // Comes after the count has gone down, so the counter and the button show what is left.
    ShowButtonState();
}

void UI_GachaPage_ThreeForOne::OnGetAllBtnClick() {
    if (m_chosen) return;
    WeakRef<UI_GachaPage_ThreeForOne> self(this);
    Quarn::AdsDoor::OpenAds(Quarn::AdPlacements::GachaGetAll, [self](bool ok) {
        if (UI_GachaPage_ThreeForOne* p = self.Get()) p->AdsGetAllBtn(ok);
    });
}

void UI_GachaPage_ThreeForOne::AdsGetAllBtn(bool isSuccess) {
    BattleSys_Gacha* gacha = BattleSys_Gacha::Instance();
    // Checked again although the tap checked m_chosen already: a card may have been taken, or the
    // count spent, before the result came in.
    if (!isSuccess || m_chosen || !gacha || gacha->GetAllCount <= 0) return;
    AnalyticsDoor::Get().SendTelvaneVideoEvent(Quarn::Analytics::TelvaneEvent::GachaGetAll);
    --gacha->GetAllCount;
    OnGetAllCard();
    ShowButtonState();
}

void UI_GachaPage_ThreeForOne::Close() {
    if (UIModule* ui = UIModule::Instance(); ui && ui->GetUIConfig())
        CloseSelf();
    else
        OnClose();  // no page manager: the close step is run by hand
}

void UI_GachaPage_ThreeForOne::ReleasePause() {
    if (!m_paused) return;
    // OnClose and OnDestroy both come here; the cleared flag turns the second call into a no-op.
    m_paused = false;
    if (World* w = World::Current()) w->SetIsPause(false);
}

void UI_GachaPage_ThreeForOne::OnClose() {
    // Hides the views so that the next opening starts with empty slots; the "active" curve of the
    // flip switches them on again.
    if (FilpAnim)
        for (int i = 0; i < FilpAnim->transform()->childCount(); ++i) {
            Transform* slot = FilpAnim->transform()->GetChild(i);
            for (int j = 0; j < slot->childCount(); ++j) {
                Transform* card = slot->GetChild(j);
                card->gameObject()->SetActive(false);
                card->SetLocalScale({1, 1, 1});
            }
        }
    m_watching = false;
    ReleasePause();
    minQuality = 0;
    maxQuality = 2147483647;
    s_open = m_isOpen = false;
    // Sent after the pause and s_open are cleared, so listeners already see the page as closed
    // through IsOpen.
    EventModule::BroadCast<E_GameEvent::CloseGachePage>();
    // A pick asked for meanwhile opens once the page manager has put this one away.
    if (!s_pending.empty()) {
        // The values are copied because pop_front destroys the pair they come from.
        const int lo = s_pending.front().first, hi = s_pending.front().second;
        s_pending.pop_front();
        // Goes through RequestOpen and not OpenNow, so if another pick has opened by then this one
        // queues again. The callback holds two ints and no page pointer, so it may outlive the
        // page.
        engine::Scheduler::Delay(0.0f, [lo, hi] { RequestOpen(lo, hi); });
    }
}

void UI_GachaPage_ThreeForOne::OnDestroy() {
    ReleasePause();
    // Covers a page destroyed without a close. The check on m_isOpen keeps an instance that is not
    // open from clearing the flag set by another.
    if (m_isOpen) s_open = false;
    m_isOpen = false;
    UIPageBase<int, int>::OnDestroy();
}
