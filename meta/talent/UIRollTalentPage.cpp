/*
 * Shows a castle of floors bought one by one and re-rolls the slots on each. The page turns the
 * number of owned floors into rectangles for a virtual list, which hands floor views back through
 * InitItem; a floor view clones its slots once and has each read its type from the save data.
 * Purchases and re-rolls follow one order: pay, change the save data, write the record, redraw. A
 * lock toggled in a slot reaches its floor through the RefreshTalentRollCost event. Start must
 * have measured the layout before Refresh can place floors.
 */
#include "meta/talent/UIRollTalentPage.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ClipAnimation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "foundation/AudioUtil.h"
#include "foundation/UIRectUtil.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageHelper.h"
#include "framework/localisation/TextFormat.h"
#include "framework/ui/GameHelpers.h"
#include "framework/ui/UIClickBlock.h"
#include "framework/ui/UITips.h"
#include "framework/ui/ViewModels.h"
#include "meta/talent/TalentFind.h"
#include "meta/talent/UITalentPage.h"
#include "player/widgets/ItemWidgets.h"
#include "player/ledger/CurrencyHelper.h"
#include "player/progression/RollTalentHelper.h"
#include "player/save/SaveDataModule.h"

using talentfind::Bind;
using talentfind::Find;
using talentfind::FindObject;

namespace {

// Callers change currency and talents first and call this once, so that the price and what it
// bought go into the same write.
void SaveMainRecord() {
    if (SaveDataModule* m = SaveDataModule::Instance()) m->gameStrategy.SaveData();
}

void TipNotEnough(cfg::E_Currency currency) {
    if (auto& tip = TalentPagesNeighbours::Get().showTips)
        tip(LanguageHelper::GetFormatText(LanguageHelper::Tips_NotEnoughRes, LanguageHelper::GetCurrencyName(currency)),
            3.0f);
}

// Gives null both for a null component and for one whose transform is not a RectTransform, so
// callers need a single test.
engine::RectTransform* RectOf(engine::Component* c) {
    return c ? dynamic_cast<engine::RectTransform*>(c->transform()) : nullptr;
}

// std::fmod keeps the sign of v, so a negative remainder is lifted by m: with m = 5, -0.5 gives
// 4.5 and 22 gives 2. m must be above zero.
float PositiveMod(float v, float m) {
    float r = std::fmod(v, m);
    return r < 0.0f ? r + m : r;
}

}  // namespace

// ---------------------------------------------------------------- UIRollTalentSlot

UIRollTalentSlot::UIRollTalentSlot() = default;
// Carries over only the configured sprite names. Control pointers, image models and the floor and
// slot numbers start at their defaults, because they belong to the source's own objects; Awake
// looks up the clone's controls.
UIRollTalentSlot::UIRollTalentSlot(const UIRollTalentSlot& o)
    : engine::Component(o), lockTagOn(o.lockTagOn), lockTagOff(o.lockTagOff), slotBgs(o.slotBgs) {}
UIRollTalentSlot::~UIRollTalentSlot() = default;

// These are the same three fields that the copy constructor hands on. A new configured field has
// to be added in both places, or clones of the template fall back to its default.
void UIRollTalentSlot::ReadFields(engine::FieldReader& reader) {
    reader.Read("lockTagOn", lockTagOn);
    reader.Read("lockTagOff", lockTagOff);
    reader.Read("slotBgs", slotBgs);
}

// Returns a reference to one shared list that the next call clears and refills, so no iterator
// into it may be kept across a further call.
const std::vector<int>& UIRollTalentSlot::allTalentProp() {
    // Rebuilt from the current tables at every use (a handful of rows), so
    // no list outlives the tables it was made from.
    static std::vector<int> symbols;
    symbols.clear();
    if (const cfg::Tables* t = DataTableModule::Tables())
        for (const auto& row : t->TblRollTalentProp.DataList())
            if (row.Weight > 0) symbols.push_back(static_cast<int>(row.PropertyType));
    // The empty symbol is added even when no tables are loaded, so the list has at least one entry
    // to show. The search keeps 0 from appearing twice when a weighted row already has it.
    if (std::find(symbols.begin(), symbols.end(), 0) == symbols.end()) symbols.push_back(0);
    std::sort(symbols.begin(), symbols.end());
    return symbols;
}

// With symbols 0, 2 and 5, type 2 gives 1, while the unknown type 3 gives 2. A type above them all
// gives the list size, which both SetIndex overloads wrap round to 0.
int UIRollTalentSlot::IndexOf(int type) {
    const std::vector<int>& s = allTalentProp();
    return static_cast<int>(std::lower_bound(s.begin(), s.end(), type) - s.begin());
}

void UIRollTalentSlot::Awake() {
    engine::GameObject* root = gameObject();
    propName = Find<engine::Text>(root, "propName");
    value = Find<engine::Text>(root, "value");
    baseValue = Find<engine::Text>(root, "baseValue");
    bonusRate = Find<engine::Text>(root, "bonusRate");
    bonus = FindObject(root, "bonus");
    icon1 = Find<engine::Image>(root, "icon1");
    icon2 = Find<engine::Image>(root, "icon2");
    bg = Find<engine::Image>(root, "bg");
    lockTag = Find<engine::Image>(root, "lockTag");
    lockBtn = Find<UITweenButton>(root, "lockBtn");
    anim = root->GetComponentInChildren<engine::ClipAnimation>(true);
    if (icon1 && !iconMod1) iconMod1 = std::make_unique<ImageModel>(icon1);
    if (icon2 && !iconMod2) iconMod2 = std::make_unique<ImageModel>(icon2);
    if (engine::RectTransform* r1 = RectOf(icon1)) {
        // One reel step is the icon's height plus its parent's, so a centred icon moved by half a
        // step has just left the parent's area. An icon of 100 in a parent of 200 gives height 300
        // and min -150.
        float h = r1->rect().height;
        if (auto* parent = dynamic_cast<engine::RectTransform*>(r1->parent())) h += parent->rect().height;
        min = -h / 2.0f;
        height = h;
    }
    if (bonus) bonus->SetActive(false);
}

void UIRollTalentSlot::Start() { Bind(lockBtn, [this] { ToggleLock(); }); }

// Fills the slot from the save data; count picks both the background and the combo rate. With play
// set and a table row for the type the reel spins to the result, otherwise it is placed there at
// once.
void UIRollTalentSlot::Init(int floorIndex, int slotIndex, int count, bool play) {
    floor = floorIndex;
    slot = slotIndex;
    const GameSaveData* game = SaveDataModule::GameSave();
    const int type = game ? game->GetTalentSlot(floor, slot).type : 0;
    if (propName) propName->SetText(LanguageHelper::GetPropName(static_cast<cfg::E_PropertyType>(type)));
    if (bg) {
        if (count >= 1 && count <= static_cast<int>(slotBgs.size())) bg->sprite = slotBgs[static_cast<size_t>(count - 1)];
        else bg->sprite.clear();
    }
    const cfg::Tables* t = DataTableModule::Tables();
    const cfg::RollTalentPropConfig* row =
        t ? t->TblRollTalentProp.GetOrDefault(static_cast<cfg::E_PropertyType>(type)) : nullptr;
    const float rate = RollTalentHelper::GetComboRate(count);
    // A row value of 10 at a rate of 1.5 reads 15%. Without a row the text is emptied, since a
    // reused view may still hold the value of another floor.
    if (value) value->SetText(row ? FormatText("{0}%", {ShortFloat(row->Value * rate)}) : std::string());
    RefreshLockTag();
    if (play && row != nullptr) {
        if (baseValue) baseValue->SetText(ShortFloat(row->Value) + "%");
        if (bonusRate) bonusRate->SetText(ShortFloat(rate * 100.0f) + "%");
        if (bonus) bonus->SetActive(rate > 1.0f);
        // Spin comes after the texts are filled: it hides the value and the name, and EndSpin
        // brings them back.
        Spin(IndexOf(type));
    } else {
        SetIndex(IndexOf(type));
        if (bonus) bonus->SetActive(false);
    }
}

void UIRollTalentSlot::RefreshLockTag() {
    if (lockTag == nullptr) return;
    const GameSaveData* game = SaveDataModule::GameSave();
    const RollTalentSlotData data = game ? game->GetTalentSlot(floor, slot) : RollTalentSlotData{};
    lockTag->gameObject()->SetActive(data.type > 0);
    lockTag->sprite = data.lock ? lockTagOn : lockTagOff;
}

// Ignored during a spin and on an empty slot. The price depends on the number of locks, so the
// event carries the floor index and the floor view recomputes its price and button.
void UIRollTalentSlot::ToggleLock() {
    GameSaveData* game = SaveDataModule::GameSave();
    if (game == nullptr || m_spinning) return;
    const RollTalentSlotData data = game->GetTalentSlot(floor, slot);
    if (data.type <= 0) return;
    game->SetTalentSlotLock(floor, slot, !data.lock);
    RefreshLockTag();
    EventModule::BroadCast<E_GameEvent::RefreshTalentRollCost>(floor);
}

// symbol is an index into the reel list, not a property type. An index outside the list leaves the
// icon as it was.
void UIRollTalentSlot::ShowSymbol(ImageModel* model, int symbol) {
    const std::vector<int>& s = allTalentProp();
    if (model == nullptr || symbol < 0 || symbol >= static_cast<int>(s.size())) return;
    model->ResPath(PathHelper::GetPropertyIcon(std::string(cfg::EnumName(static_cast<cfg::E_PropertyType>(s[static_cast<size_t>(symbol)])))));
}

// Puts icon1 in the middle without animation. The double modulo also brings negative input into
// range: with five symbols, -1 becomes 4 and 5 becomes 0.
void UIRollTalentSlot::SetIndex(int k) {
    const int S = static_cast<int>(allTalentProp().size());
    if (S == 0) return;
    k = ((k % S) + S) % S;
    iconIndex = PositiveMod(static_cast<float>(k) + 0.5f, static_cast<float>(S));
    m_symbol1 = k;
    ShowSymbol(iconMod1.get(), k);
    if (engine::RectTransform* r = RectOf(icon1)) r->SetAnchoredPosition({r->anchoredPosition().x, 0.0f});
}

// Draws one moment of the spin. The whole part of a names the symbol in icon1 and its fraction
// tells how far that icon has sunk. With S = 5, min = -150, height = 300 and v = 2.25, a is 2.75,
// so icon1 shows symbol 2 at -75 and icon2 shows symbol 3 at 225.
void UIRollTalentSlot::SetIndex(float v) {
    const int S = static_cast<int>(allTalentProp().size());
    if (S == 0) return;
    v = PositiveMod(v, static_cast<float>(S));
    if (v == iconIndex) return;
    iconIndex = v;
    const float a = PositiveMod(v + 0.5f, static_cast<float>(S));
    const int j = static_cast<int>(a);
    const float y = min + (static_cast<float>(j) - a + 1.0f) * height;
    m_symbol1 = j % S;
    ShowSymbol(iconMod1.get(), m_symbol1);
    if (engine::RectTransform* r = RectOf(icon1)) r->SetAnchoredPosition({r->anchoredPosition().x, y});
    // icon2 stays one step above icon1 with the following symbol. When a passes a whole number,
    // icon1 takes over that symbol at the height icon2 had reached, so the swap is not seen.
    ShowSymbol(iconMod2.get(), static_cast<int>(a + 1.0f) % S);
    if (engine::RectTransform* r = RectOf(icon2)) r->SetAnchoredPosition({r->anchoredPosition().x, y + height});
}

void UIRollTalentSlot::Spin(int k) {
    const int S = static_cast<int>(allTalentProp().size());
    if (S == 0) return;
    if (value) value->gameObject()->SetActive(false);
    if (propName) propName->gameObject()->SetActive(false);
    TopBlock::AddBlock(BlockReason::Of(this));
    m_spinning = true;
    engine::TweenManager& tweens = engine::TweenManager::Instance();
    tweens.Kill(this);
    engine::WeakRef<UIRollTalentSlot> self = this;
    // A reel that was never placed still has iconIndex -1 and starts from 0.
    const float from = iconIndex < 0.0f ? 0.0f : iconIndex;
    // The target includes the full turns: with five symbols and k = 2 the tween ends at 22, which
    // SetIndex wraps to 2, the position where symbol 2 stands in the middle.
    tweens.To<float>(from, static_cast<float>(k + kTurns * S), kSpinSeconds,
                     [self](float v) {
                         if (UIRollTalentSlot* s = self.Get()) s->SetIndex(v);
                     })
        .SetTarget(this)
        .SetLink(gameObject())
        .OnComplete([self] {
            if (UIRollTalentSlot* s = self.Get()) s->EndSpin();
        })
        .OnCancel([self, reason = BlockReason::Of(this)] {
            // A spin cut short (the page closed) never keeps the blocker.
            TopBlock::RemoveBlock(reason);
            if (UIRollTalentSlot* s = self.Get()) s->m_spinning = false;
        });
    AudioUtil::PlayOneShot(PathHelper::SFX_TalentSpin, 0.15f);
}

// Puts the slot back to rest after the landing clip, or at once when there is no clip or it does
// not start.
void UIRollTalentSlot::EndSpin() {
    engine::WeakRef<UIRollTalentSlot> self = this;
    auto finish = [self] {
        UIRollTalentSlot* s = self.Get();
        if (s == nullptr) return;
        if (s->bonus) s->bonus->SetActive(false);
        // The value and name come back with the landed symbol.
        if (s->value) s->value->gameObject()->SetActive(true);
        if (s->propName) s->propName->gameObject()->SetActive(true);
        s->m_spinning = false;
        TopBlock::RemoveBlock(BlockReason::Of(s));
    };
    if (anim != nullptr && anim->Play()) {
        engine::WeakRef<engine::ClipAnimation> clip = anim;
        // The lambda captures nothing and takes its data as parameters: those are copied into the
        // coroutine's frame, whereas captures would be gone with the lambda object once this
        // statement ends.
        StartCoroutine([](engine::WeakRef<engine::ClipAnimation> c, std::function<void()> done) -> engine::Routine {
            while (c.Get() && c.Get()->isPlaying()) co_yield nullptr;
            done();
        }(clip, finish));
        return;
    }
    finish();
}

// ---------------------------------------------------------------- UIRollTalentFloor

void UIRollTalentFloor::Awake() {
    engine::GameObject* root = gameObject();
    if (engine::GameObject* p = FindObject(root, "slotParent")) slotParent = p->transform();
    if (engine::GameObject* s = FindObject(root, "Slot")) {
        slotTemplate = s->GetComponent<UIRollTalentSlot>();
        s->SetActive(false);
    }
    rollBtn = Find<UITweenButton>(root, "rollBtn");
    cost = root->GetComponentInChildren<CurrencyStructWeight>(true);
    floorName = Find<engine::Text>(root, "floorName");
    mask = FindObject(root, "mask");
    panel = Find<engine::Image>(root, "panel");
}

void UIRollTalentFloor::Start() { Bind(rollBtn, [this] { Reroll(); }); }

// m_listening pairs each AddListener with one RemoveListener, so a repeated enable cannot make the
// floor answer one event twice.
void UIRollTalentFloor::OnEnable() {
    if (m_listening) return;
    EventModule::AddListener<E_GameEvent::RefreshTalentRollCost, &UIRollTalentFloor::OnRefreshCost>(this);
    m_listening = true;
}

void UIRollTalentFloor::OnDisable() {
    if (!m_listening) return;
    EventModule::RemoveListener<E_GameEvent::RefreshTalentRollCost, &UIRollTalentFloor::OnRefreshCost>(this);
    m_listening = false;
}

void UIRollTalentFloor::OnRefreshCost(int floorIndex) {
    if (floorIndex == floor) RefreshCost();
}

// Runs again when the list gives this view another floor, so texts, slots and price are all set
// anew. Indices start at 0, hence floor 0 is labelled 1F.
void UIRollTalentFloor::Init(int floorIndex) {
    floor = floorIndex;
    if (floorName) floorName->SetText(std::to_string(floor + 1) + "F");
    Refresh(false);
    RefreshCost();
}

// An index outside the saved floors leaves price and button unchanged. With three slots locked
// nothing is left to draw, so the button turns grey and stops reacting.
void UIRollTalentFloor::RefreshCost() {
    const GameSaveData* game = SaveDataModule::GameSave();
    if (game == nullptr || floor < 0 || floor >= static_cast<int>(game->rollTalents.size())) return;
    if (cost) cost->InitCost(RollTalentHelper::GetRerollCost(floor));
    if (rollBtn) {
        const bool can = RollTalentHelper::GetLockCount(floor) < 3;
        rollBtn->Interactable(can);
        UIUtil::SetGrayColor(!can, rollBtn->gameObject()->GetComponent<engine::Image>());
    }
}

void UIRollTalentFloor::Refresh(bool play) {
    GameSaveData* game = SaveDataModule::GameSave();
    if (game == nullptr || floor < 0 || floor >= static_cast<int>(game->rollTalents.size())) return;
    // Slots are cloned on first use and kept for later floors. Each pass adds an entry even if the
    // clone has no slot component, so the loop ends, and the loop below has to test for null.
    while (static_cast<int>(talentSlots.size()) < RollTalentHelper::slotCount && slotTemplate && slotParent) {
        engine::GameObject* go = engine::GameObject::Instantiate(*slotTemplate->gameObject(), slotParent, false);
        go->SetActive(true);
        talentSlots.push_back(go->GetComponent<UIRollTalentSlot>());
    }
    const std::vector<int> counts = RollTalentHelper::CalcTalCount(game->GetTalentFloor(floor));
    for (size_t i = 0; i < talentSlots.size(); ++i)
        if (talentSlots[i]) talentSlots[i]->Init(floor, static_cast<int>(i), i < counts.size() ? counts[i] : 1, play);
}

// The payment comes before the draw, so a shortage leaves the slots as they were and only shows a
// tip.
void UIRollTalentFloor::Reroll() {
    GameSaveData* game = SaveDataModule::GameSave();
    if (game == nullptr || floor < 0 || floor >= static_cast<int>(game->rollTalents.size())) return;
    if (RollTalentHelper::GetLockCount(floor) >= 3) return;  // the button is not interactable then
    const cfg::E_Currency missing = CurrencyHelper::ReduceCurrencyList(RollTalentHelper::GetRerollCost(floor));
    if (missing != cfg::E_Currency::None) {
        TipNotEnough(missing);
        return;
    }
    game->RandomTalent(floor);
    // The new draw is saved before the animation starts, so the outcome does not depend on the
    // spin running to its end.
    SaveMainRecord();
    Refresh(true);
}

// ---------------------------------------------------------------- UIRollTalentPage

void UIRollTalentPage::OnAwake() {
    engine::GameObject* root = gameObject();
    scrollRect = Find<engine::ScrollRect>(root, "ScrollView");
    if (engine::GameObject* f = FindObject(root, "Floor")) {
        floorTemplate = f->GetComponent<UIRollTalentFloor>();
        f->SetActive(false);
    }
    castle = Find<engine::RectTransform>(root, "castle");
    castleMain = Find<engine::RectTransform>(root, "castleMain");
    upgradeBtn = Find<UITweenButton>(root, "upgradeBtn");
    emptyFloor = Find<engine::RectTransform>(root, "EmptyFloor");
    // The price of the next floor sits on its button (each floor has a "cost" of its own).
    if (upgradeBtn) cost = upgradeBtn->gameObject()->GetComponentInChildren<CurrencyStructWeight>(true);
}

// Until Start has run the layout is not measured, so nothing is drawn here and Start makes the
// first refresh itself.
void UIRollTalentPage::OnOpen() {
    // A page opened again from the cache shows a floor bought meanwhile; nothing else is rebuilt.
    if (m_started) Refresh();
}

void UIRollTalentPage::OnClose() {}

void UIRollTalentPage::Start() {
    Bind(upgradeBtn, [this] { BuyFloor(); });
    if (scrollRect && floorTemplate) virtualLayout.Init(scrollRect, floorTemplate, &floorTree, this);
    // The whole castle is derived from the template's height. A height of 400 gives a spacing and
    // bottom padding of 40; with castle at -300 and castleMain at -100, paddingTop is 40 + 400 =
    // 440 and castleTop is 300. Three floors then need 40 + 440 + 80 + 1200 = 1760.
    engine::RectTransform* floorRect = RectOf(floorTemplate);
    const float h = floorRect ? floorRect->rect().height : 0.0f;
    layoutWeight.size = {kWidth, h};
    layoutWeight.spaceY = layoutWeight.paddingBottom = h * 0.1f;
    const float castleY = castle ? castle->anchoredPosition().y : 0.0f;
    const float mainY = castleMain ? castleMain->anchoredPosition().y : 0.0f;
    layoutWeight.paddingTop = layoutWeight.paddingBottom + (-mainY - castleY);
    castleTop = -castleY;
    m_started = true;
    Refresh();
    if (scrollRect) scrollRect->SetVerticalNormalizedPosition(1.0f);
}

void UIRollTalentPage::InitItem(UIRollTalentFloor* item, const int& data) {
    if (item == nullptr) return;
    if (scrollRect && scrollRect->content.Get()) item->transform()->SetParent(scrollRect->content.Get(), false);
    item->Init(data);
}

UIRollTalentFloor* UIRollTalentPage::ShownFloor(int floorIndex) const {
    UIRollTalentFloor* item = nullptr;
    return virtualLayout.TryGetItem(floorIndex, item) ? item : nullptr;
}

// The price is updated on every call, the castle only when the number of floors has changed.
// prevLevel starts at -1, so the first call builds even when no floor is owned.
void UIRollTalentPage::Refresh() {
    const cfg::RollTalentLevelConfig* next = RollTalentHelper::CurTalent();
    if (upgradeBtn) upgradeBtn->gameObject()->SetActive(next != nullptr);
    if (next && cost) cost->InitCost(next->Cost);
    const int n = RollTalentHelper::CurLevel();
    if (n == prevLevel) return;
    const bool first = prevLevel < 0;
    prevLevel = n;
    std::vector<AABBTreeNode<int>::Ptr> nodes;
    // Each node carries its floor index, which InitItem later receives as data. With a height of
    // 400 and 40 for padding and spacing, floor 1 starts at 40 + 440 = 480.
    for (int i = 0; i < n; ++i) nodes.push_back(std::make_shared<AABBTreeNode<int>>(layoutWeight.FloorRect(i), i));
    AABBTreeNodeEx::SortNodeArray<int>(nodes, 1);
    floorTree.tree = AABBTreeNodeEx::SortedNodeArrayToTree<int>(nodes);
    // An empty castle keeps the room of its first floor for the preview.
    const float total = layoutWeight.Height(std::max(n, 1));
    if (emptyFloor) {
        emptyFloor->gameObject()->SetActive(n == 0);
        emptyFloor->SetSizeDelta({emptyFloor->sizeDelta().x, layoutWeight.size.y});
        emptyFloor->SetAnchoredPosition({emptyFloor->anchoredPosition().x, layoutWeight.FloorRect(0).y});
    }
    if (scrollRect)
        if (engine::RectTransform* content = scrollRect->content.Get())
            content->SetSizeDelta({content->sizeDelta().x, total});
    if (castle) castle->SetSizeDelta({castle->sizeDelta().x, total});
    virtualLayout.RefreshCur();
    virtualLayout.RefreshShow();
    // Only a floor gained after the first build rises, and only when the refreshed list has a view
    // for it.
    if (!first && n > 0 && ShownFloor(n - 1) != nullptr) PlayRise(n - 1);
}

// Moves the castle, the scroll position and the new floor's panel together. The times keep them in
// step: with h = 400 and a gap of 40, d is 0.1, so the castle covers 440 in 1.1 seconds, and the
// panel waits the 0.1 seconds in which the gap opens, then slides for one second.
void UIRollTalentPage::PlayRise(int top) {
    engine::TweenManager& tweens = engine::TweenManager::Instance();
    const float h = layoutWeight.size.y;
    const float d = h > 0.0f ? layoutWeight.spaceY / h : 0.0f;
    engine::GameObject* link = gameObject();
    if (castle) {
        // The resting place is read from the current position, so a rise has to begin while the
        // castle stands still.
        const engine::Vector2 home = castle->anchoredPosition();
        engine::WeakRef<engine::RectTransform> c = castle;
        const BlockReason reason = BlockReason::Of(castle);
        TopBlock::AddBlock(reason);
        castle->SetAnchoredPosition({home.x, home.y - (h + layoutWeight.spaceY)});
        tweens.To<float>(home.y - (h + layoutWeight.spaceY), home.y, d + 1.0f,
                         [c, home](float y) {
                             if (engine::RectTransform* r = c.Get()) r->SetAnchoredPosition({home.x, y});
                         })
            .SetEase(engine::Ease::Linear)
            .SetLink(link)
            .OnKill([reason] { TopBlock::RemoveBlock(reason); });
    }
    if (scrollRect) {
        const float maxY = Quarn::Engine::ScrollRectUitl::GetMaxY(scrollRect);
        // The target view lies castleTop below the top of the list: 300 out of 1200 to scroll
        // gives 0.75, and with nothing to scroll it is 1. A view already at or above the target is
        // left alone.
        const float minOffset = maxY > 0.0f ? 1.0f - castleTop / maxY : 1.0f;
        if (scrollRect->verticalNormalizedPosition() < minOffset) {
            engine::WeakRef<engine::ScrollRect> s = scrollRect;
            const BlockReason reason = BlockReason::Of(scrollRect);
            TopBlock::AddBlock(reason);
            tweens.To<float>(scrollRect->verticalNormalizedPosition(), minOffset, d + 1.0f,
                             [s](float v) {
                                 if (engine::ScrollRect* r = s.Get()) r->SetVerticalNormalizedPosition(v);
                             })
                .SetEase(engine::Ease::Linear)
                .SetLink(link)
                .OnKill([reason] { TopBlock::RemoveBlock(reason); });
        }
    }
    UIRollTalentFloor* floorView = ShownFloor(top);
    engine::RectTransform* panelRect = floorView ? RectOf(floorView->panel) : nullptr;
    if (panelRect != nullptr) {
        const float ph = panelRect->rect().height;
        engine::WeakRef<engine::RectTransform> p = panelRect;
        engine::WeakRef<engine::GameObject> m = floorView->mask;
        const BlockReason reason = BlockReason::Of(floorView);
        TopBlock::AddBlock(reason);
        auto clipOn = [m](bool on) {
            if (engine::GameObject* go = m.Get())
                if (auto* clip = go->GetComponent<engine::RectMask2D>()) clip->SetEnabled(on);
        };
        // Clipping is on only during the slide, to hide the part of the panel that is still below
        // the mask's area; OnKill turns it off again.
        clipOn(true);
        panelRect->SetAnchoredPosition({0.0f, -ph});
        tweens.To<float>(-ph, 0.0f, 1.0f,
                         [p](float y) {
                             if (engine::RectTransform* r = p.Get()) r->SetAnchoredPosition({0.0f, y});
                         })
            .SetDelay(d)
            .SetEase(engine::Ease::Linear)
            .SetLink(floorView->gameObject())
            .OnKill([reason, clipOn] {
                clipOn(false);
                TopBlock::RemoveBlock(reason);
            });
    }
}

// Without a next row there is nothing left to buy. Refresh follows the save and, seeing a higher
// floor count, starts the rise by itself.
void UIRollTalentPage::BuyFloor() {
    const cfg::RollTalentLevelConfig* next = RollTalentHelper::CurTalent();
    GameSaveData* game = SaveDataModule::GameSave();
    if (next == nullptr || game == nullptr) return;
    const cfg::E_Currency missing = CurrencyHelper::ReduceCurrencyList(next->Cost);
    if (missing != cfg::E_Currency::None) {
        TipNotEnough(missing);
        return;
    }
    game->AddTalentCount(1);
    SaveMainRecord();
    Refresh();
    AudioUtil::PlayOneShot(kBuySound, 0.15f);
}

void MetaTalent::RegisterComponents() {
    engine::RegisterComponentType<UITalentPage>("UITalentPage");
    engine::RegisterComponentType<UITalentUnit>("UITalentUnit");
    engine::RegisterComponentType<UIMultiTreeTalentUnit>("UIMultiTreeTalentUnit");
    engine::RegisterComponentType<TalentTips>("TalentTips");
    engine::RegisterComponentType<GuideObjectMarker>("GuideObjectMarker");
    engine::RegisterComponentType<UIRollTalentPage>("UIRollTalentPage");
    engine::RegisterComponentType<UIRollTalentFloor>("UIRollTalentFloor");
    engine::RegisterComponentType<UIRollTalentSlot>("UIRollTalentSlot");
}
