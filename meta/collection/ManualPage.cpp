/*
 * Builds the collection book: a tab of cards and a tab of relics, each sorted by unlock level,
 * split into race groups and marked locked against the player's level. Opening the page makes each
 * list clear its groups, clone a hidden template for every row that has a group, fill the clone
 * from the row, and then size the groups to fit. Cards keep pointers to the table's rows, and
 * tapping one hands its row to a detail page. Widgets are looked up by name when a component
 * wakes, and most uses check for null, so a layout lacking one simply skips that part.
 */
#include "meta/collection/ManualPage.h"

#include <algorithm>

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/DataTableModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/GameHelpers.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/ViewModels.h"
#include "meta/talent/TalentFind.h"
#include "player/save/SaveDataModule.h"

using talentfind::Bind;
using talentfind::Find;
using talentfind::FindObject;

namespace {

// Tags are bit sets, so one row can hold several races at once; the enum values are kept as
// integers here for the mask test in Has.
constexpr int32_t kHuman = static_cast<int32_t>(cfg::E_TagType::Human);
constexpr int32_t kMage = static_cast<int32_t>(cfg::E_TagType::Mage);
constexpr int32_t kDemon = static_cast<int32_t>(cfg::E_TagType::Demon);

bool Has(cfg::E_TagType tag, int32_t bit) { return (static_cast<int32_t>(tag) & bit) != 0; }

// 0 human, 1 mage, 2 demon for the first race the tag holds; -1 for none.
int RaceIndex(cfg::E_TagType tag) {
    // The order of the tests decides ties: a tag with both the mage and demon bits gives 1, never
    // 2.
    if (Has(tag, kHuman)) return 0;
    if (Has(tag, kMage)) return 1;
    if (Has(tag, kDemon)) return 2;
    return -1;
}

int PlayerLevel() {
    const GameSaveData* game = SaveDataModule::GameSave();
    // Without a loaded save the player counts as level 1, so only rows with UnlockLv of 1 or less
    // show as unlocked.
    return game ? game->playerLevel : 1;
}

// Rows by UnlockLv, stable: a copy of pointers, the table untouched.
template <class Row>
std::vector<const Row*> SortedByUnlock(const std::vector<Row>& rows) {
    std::vector<const Row*> list;
    list.reserve(rows.size());
    for (const Row& r : rows) list.push_back(&r);
    // Rows with the same UnlockLv keep their table order. The pointers lead into the rows passed
    // in, so those must outlive the list and whatever keeps its entries.
    std::stable_sort(list.begin(), list.end(), [](const Row* a, const Row* b) { return a->UnlockLv < b->UnlockLv; });
    return list;
}

void ClearChildren(engine::Transform* parent) {
    if (parent == nullptr) return;
    // Walks from the last child down, so a child leaving the parent cannot shift the ones still to
    // visit. Each is hidden before it is destroyed, so it is neither drawn nor counted by FitGroup
    // even if it stays in the parent for a while.
    for (int i = parent->childCount() - 1; i >= 0; --i) {
        engine::GameObject* go = parent->GetChild(i)->gameObject();
        go->SetActive(false);
        engine::Destroy(go);
    }
}

engine::Transform* TransformOf(engine::GameObject* root, const char* name) {
    engine::GameObject* go = FindObject(root, name);
    return go ? go->transform() : nullptr;
}

// The page the component sits in (its own object when it is in none).
engine::GameObject* PageRoot(engine::Component* c) {
    // Climbs from the component's own transform towards the root and stops at the nearest object
    // holding a UIPageBase<> component.
    for (engine::Transform* t = c->transform(); t != nullptr; t = t->parent())
        if (t->gameObject()->GetComponent<UIPageBase<>>() != nullptr) return t->gameObject();
    return c->gameObject();
}

// A group parent laid out as a grid takes the height of its rows, and its
// block (the parent holding the group's title) the height of title and grid.
void FitGroup(engine::Transform* group) {
    auto* rect = group ? dynamic_cast<engine::RectTransform*>(group) : nullptr;
    auto* grid = group ? group->gameObject()->GetComponent<engine::GridLayoutGroup>() : nullptr;
    if (rect == nullptr || grid == nullptr) return;
    int shown = 0;
    // Children cleared in this same rebuild may still hang under the group, so only active ones
    // not yet destroyed count.
    for (int i = 0; i < group->childCount(); ++i)
        if (group->GetChild(i)->gameObject()->activeSelf() && !group->GetChild(i)->gameObject()->IsDestroyed()) ++shown;
    const int columns = std::max(1, grid->constraintCount);
    // Division rounded up: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows, hence three cell
    // heights, two gaps and the padding. No cards give height 0, without padding. The max above
    // keeps a constraintCount of 0 from dividing by zero.
    const int rows = (shown + columns - 1) / columns;
    const float height = rows == 0 ? 0.0f
                                   : rows * grid->cellSize.y + (rows - 1) * grid->spacing.y + grid->padding.top +
                                         grid->padding.bottom;
    rect->SetSizeDelta({rect->sizeDelta().x, height});
    auto* block = dynamic_cast<engine::RectTransform*>(group->parent());
    if (block == nullptr) return;
    // The group's y offset is subtracted, so a group placed below its title with a negative y
    // makes the block taller: height 500 at y -60 gives 500 + 60 + 20 = 580. The last 20 is a
    // fixed margin.
    block->SetSizeDelta({block->sizeDelta().x, height - rect->anchoredPosition().y + 20.0f});
}

void ScrollToTop(engine::RectTransform* content) {
    if (content) content->SetAnchoredPosition({content->anchoredPosition().x, 0.0f});
}

void Show(engine::GameObject* go, bool on) {
    if (go) go->SetActive(on);
}

}  // namespace

// Decides which group a card is listed under; None keeps it out of the book. The excluded ids fail
// only their own race's test, so row 1000 would still be listed under Triangular if it also had
// the mage bit.
CollectionGroup CardGroup(const cfg::CardConfig& row) {
    if (Has(row.Tag, kHuman) && row.Id != 1000) return CollectionGroup::Square;
    if (Has(row.Tag, kMage) && row.Id != 2000) return CollectionGroup::Triangular;
    if (Has(row.Tag, kDemon) && row.Id != 3000 && row.Id != 3102) return CollectionGroup::Circular;
    return CollectionGroup::None;
}

CollectionGroup RelicGroup(const cfg::RelicConfig& row) {
    // This must come before the switch, since RaceIndex would report a relic with all three races
    // as human. A relic with just two races goes to the first one RaceIndex finds.
    if (Has(row.Tag, kHuman) && Has(row.Tag, kMage) && Has(row.Tag, kDemon)) return CollectionGroup::General;
    switch (RaceIndex(row.Tag)) {
        case 0: return CollectionGroup::Square;
        case 1: return CollectionGroup::Triangular;
        case 2: return CollectionGroup::Circular;
        default: return CollectionGroup::None;
    }
}

std::vector<const cfg::CardConfig*> SortedCards() {
    const cfg::Tables* t = DataTableModule::Tables();
    // Yields an empty list while the tables are not loaded, so the callers' loops simply do
    // nothing.
    return t ? SortedByUnlock(t->TblCard.DataList()) : std::vector<const cfg::CardConfig*>{};
}

std::vector<const cfg::RelicConfig*> SortedRelics() {
    const cfg::Tables* t = DataTableModule::Tables();
    return t ? SortedByUnlock(t->TblRelic.DataList()) : std::vector<const cfg::RelicConfig*>{};
}

// Level 5 gives "LV.5 " followed by the text for UI_100007 in the current language.
std::string UnlockText(int unlockLv) { return "LV." + std::to_string(unlockLv) + " " + LanguageUtil::GetText("UI_100007"); }

// ---------------------------------------------------------------- CharaCard

CharaCard::CharaCard() = default;
// Copies only the sprite list read from data. The widget pointers and the icon model belong to the
// source's own objects, so a clone has to get its own through Awake and Init.
CharaCard::CharaCard(const CharaCard& o) : engine::Component(o), cardBgList(o.cardBgList) {}
CharaCard::~CharaCard() = default;

void CharaCard::ReadFields(engine::FieldReader& reader) { reader.Read("cardBgList", cardBgList); }

void CharaCard::Awake() {
    engine::GameObject* root = gameObject();
    cardBg = Find<engine::Image>(root, "cardBg");
    cardIcon = Find<engine::Image>(root, "cardIcon");
    nameText = Find<engine::Text>(root, "nameText");
    isLocked = FindObject(root, "isLocked");
    unlockConditions = Find<engine::Text>(root, "unlockConditions");
    infoBtn = root->GetComponent<UITweenButton>();
    // The handler captures this card, so it reads config at the time of the tap, not at binding.
    Bind(infoBtn, [this] { CardInfoBtn(); });
}

void CharaCard::Init(const cfg::CardConfig& row) {
    // Only the address is kept, and CardInfoBtn later passes it on, so the row must stay in place
    // for as long as the card can be tapped.
    config = &row;
    const int race = RaceIndex(row.Tag);
    // A tag without a race (-1) or a sprite list that is too short leaves the background as the
    // layout has it.
    if (cardBg && race >= 0 && race < static_cast<int>(cardBgList.size())) cardBg->sprite = cardBgList[static_cast<size_t>(race)];
    // The model is made once per card and used again if Init is called with another row.
    if (cardIcon && !cardModel) cardModel = std::make_unique<ImageModel>(cardIcon);
    if (cardModel) cardModel->ResPath(PathHelper::GetCardImage(row.Image));
    if (unlockConditions) unlockConditions->SetText(UnlockText(row.UnlockLv));
    if (nameText) nameText->SetText(LanguageUtil::GetText(row.Name));
    // Reaching the level is enough: at level 5 a row with UnlockLv 5 is unlocked, one with 6 is
    // locked.
    Show(isLocked, PlayerLevel() < row.UnlockLv);
}

void CharaCard::CardInfoBtn() {
    if (config == nullptr) return;
    if (UIModule* ui = UIModule::Instance())
        ui->OpenPage<const cfg::CardConfig*>(E_UIPageType::UI_CardInfoPage, true, config).Forget();
}

// ---------------------------------------------------------------- ItemCard

ItemCard::ItemCard() = default;
// As with CharaCard, only the sprites from data are copied; the rest is found or made anew for
// each clone.
ItemCard::ItemCard(const ItemCard& o) : engine::Component(o), bgSprites(o.bgSprites) {}
ItemCard::~ItemCard() = default;

void ItemCard::ReadFields(engine::FieldReader& reader) { reader.Read("bgSprites", bgSprites); }

void ItemCard::Awake() {
    engine::GameObject* root = gameObject();
    IconBg = Find<engine::Image>(root, "IconBg");
    itemIcon = Find<engine::Image>(root, "itemIcon");
    itemName = Find<engine::Text>(root, "itemName");
    itemDes = Find<engine::Text>(root, "itemDes");
    isLocked = FindObject(root, "isLocked");
    unlockConditions = Find<engine::Text>(root, "unlockConditions");
}

void ItemCard::Init(const cfg::RelicConfig& row) {
    config = &row;
    int bgIndex = RaceIndex(row.Tag);
    // bgSprites is ordered human, mage, demon, general. A relic with all three races has a race
    // index of 0, so it is moved to 3 here.
    if (RelicGroup(row) == CollectionGroup::General) bgIndex = 3;
    if (IconBg && bgIndex >= 0 && bgIndex < static_cast<int>(bgSprites.size())) IconBg->sprite = bgSprites[static_cast<size_t>(bgIndex)];
    if (itemIcon && !cardModel) cardModel = std::make_unique<ImageModel>(itemIcon);
    if (cardModel) cardModel->ResPath(PathHelper::GetRelicImage(row.Image));
    if (unlockConditions) unlockConditions->SetText(UnlockText(row.UnlockLv));
    if (itemName) itemName->SetText(LanguageUtil::GetText(row.Name));
    if (itemDes) itemDes->SetText(LanguageUtil::GetText(row.Desc));
    Show(isLocked, PlayerLevel() < row.UnlockLv);
}

// ---------------------------------------------------------------- lists

void CharaRefresh::Awake() {
    engine::GameObject* root = gameObject();
    if (engine::GameObject* pre = FindObject(root, "CardPre")) {
        // CardPre is a template living in the layout itself, hidden so that it never shows as a
        // card. It must not be a direct child of a group, or ClearChildren would destroy it on the
        // first Init.
        cardPre = pre->GetComponent<CharaCard>();
        pre->SetActive(false);
    }
    suquarePos = TransformOf(root, "suquarePos");
    triangularPos = TransformOf(root, "triangularPos");
    circularPos = TransformOf(root, "circularPos");
}

void CharaRefresh::Init() {
    // Rebuilt on every opening: earlier cards go first.
    ClearChildren(suquarePos);
    ClearChildren(triangularPos);
    ClearChildren(circularPos);
    // These pointers lead to the cards just destroyed, so they are dropped even when there is no
    // template to build new ones from.
    cards.clear();
    if (cardPre == nullptr) return;
    for (const cfg::CardConfig* row : SortedCards()) {
        engine::Transform* parent = nullptr;
        switch (CardGroup(*row)) {
            case CollectionGroup::Square: parent = suquarePos; break;
            case CollectionGroup::Triangular: parent = triangularPos; break;
            case CollectionGroup::Circular: parent = circularPos; break;
            default: break;
        }
        // Rows in group None, and rows whose group is absent from the layout, get no card.
        if (parent == nullptr) continue;
        engine::GameObject* go = engine::GameObject::Instantiate(*cardPre->gameObject(), parent, false);
        // The template is inactive, so the clone is switched on explicitly; FitGroup would
        // otherwise leave it out of the height.
        go->SetActive(true);
        auto* card = go->GetComponent<CharaCard>();
        card->Init(*row);
        cards.push_back(card);
    }
    // Heights depend on the final number of cards, so the groups are sized only after all rows are
    // placed.
    for (engine::Transform* group : {suquarePos, triangularPos, circularPos}) FitGroup(group);
}

void ItemRefresh::Awake() {
    engine::GameObject* root = gameObject();
    if (engine::GameObject* pre = FindObject(root, "ItemPre")) {
        itemPre = pre->GetComponent<ItemCard>();
        pre->SetActive(false);
    }
    suquarePos = TransformOf(root, "suquarePos");
    triangularPos = TransformOf(root, "triangularPos");
    circularPos = TransformOf(root, "circularPos");
    generalPos = TransformOf(root, "generalPos");
}

// Works like CharaRefresh::Init with a fourth group for relics of all three races; the groups are
// emptied first, so opening the page again does not double the items.
void ItemRefresh::Init() {
    ClearChildren(suquarePos);
    ClearChildren(triangularPos);
    ClearChildren(circularPos);
    ClearChildren(generalPos);
    items.clear();
    if (itemPre == nullptr) return;
    for (const cfg::RelicConfig* row : SortedRelics()) {
        engine::Transform* parent = nullptr;
        switch (RelicGroup(*row)) {
            case CollectionGroup::Square: parent = suquarePos; break;
            case CollectionGroup::Triangular: parent = triangularPos; break;
            case CollectionGroup::Circular: parent = circularPos; break;
            case CollectionGroup::General: parent = generalPos; break;
            default: break;
        }
        if (parent == nullptr) continue;
        engine::GameObject* go = engine::GameObject::Instantiate(*itemPre->gameObject(), parent, false);
        go->SetActive(true);
        auto* item = go->GetComponent<ItemCard>();
        item->Init(*row);
        items.push_back(item);
    }
    for (engine::Transform* group : {suquarePos, triangularPos, circularPos, generalPos}) FitGroup(group);
}

// ---------------------------------------------------------------- tabs

void BtnImageChage::ReadFields(engine::FieldReader& reader) {
    reader.Read("charaBtnImgs", charaBtnImgs);
    reader.Read("itemBtnImgs", itemBtnImgs);
}

void BtnImageChage::Awake() {
    // The buttons and views may lie outside this component's own object, so the search starts at
    // the page.
    engine::GameObject* root = PageRoot(this);
    charaBtn = Find<UITweenButton>(root, "charaBtn");
    itemBtn = Find<UITweenButton>(root, "itemBtn");
    charaBtnImg = charaBtn ? charaBtn->gameObject()->GetComponent<engine::Image>() : nullptr;
    itemBtnImg = itemBtn ? itemBtn->gameObject()->GetComponent<engine::Image>() : nullptr;
    charaView = FindObject(root, "charaView");
    itemView = FindObject(root, "itemView");
    charaContent = Find<engine::RectTransform>(root, "charaContent");
    itemContent = Find<engine::RectTransform>(root, "itemContent");
    clickTextLeft = FindObject(root, "clickTextLeft");
    unClickTextLeft = FindObject(root, "unClickTextLeft");
    clickTextRight = FindObject(root, "clickTextRight");
    unClickTextRight = FindObject(root, "unClickTextRight");
}

void BtnImageChage::Start() {
    Bind(charaBtn, [this] { SelectChara(); });
    Bind(itemBtn, [this] { SelectItem(); });
    // Both tabs are selected in turn so that both lists start scrolled to the top; the card tab
    // comes last and is therefore the one shown.
    SelectItem();
    SelectChara();
}

void BtnImageChage::SelectChara() {
    ScrollToTop(charaContent);
    Show(charaView, true);
    Show(itemView, false);
    // In both sprite lists entry 0 is the selected look and entry 1 the unselected one. SelectItem
    // sets the same widgets the other way round, so a widget added to one method needs its
    // counterpart in the other.
    if (charaBtnImg && charaBtnImgs.size() > 0) charaBtnImg->sprite = charaBtnImgs[0];
    if (itemBtnImg && itemBtnImgs.size() > 1) itemBtnImg->sprite = itemBtnImgs[1];
    Show(clickTextLeft, true);
    Show(unClickTextRight, true);
    Show(clickTextRight, false);
    Show(unClickTextLeft, false);
}

void BtnImageChage::SelectItem() {
    ScrollToTop(itemContent);
    Show(itemView, true);
    Show(charaView, false);
    if (charaBtnImg && charaBtnImgs.size() > 1) charaBtnImg->sprite = charaBtnImgs[1];
    if (itemBtnImg && itemBtnImgs.size() > 0) itemBtnImg->sprite = itemBtnImgs[0];
    Show(clickTextRight, true);
    Show(unClickTextLeft, true);
    Show(clickTextLeft, false);
    Show(unClickTextRight, false);
}

// ---------------------------------------------------------------- pages

void ManualPage::OnAwake() {
    engine::GameObject* root = gameObject();
    charaRefresh = root->GetComponentInChildren<CharaRefresh>(true);
    itemRefresh = root->GetComponentInChildren<ItemRefresh>(true);
    btnImageChage = root->GetComponentInChildren<BtnImageChage>(true);
}

void ManualPage::OnOpen() {
    // Lock marks are worked out while the cards are built, so rebuilding here is what makes a
    // level gained since the last opening show up.
    if (charaRefresh) charaRefresh->Init();
    if (itemRefresh) itemRefresh->Init();
}

CardInfoPage::CardInfoPage() = default;
// Only the base part is copied; the image model and widget pointers are set up by OnAwake for the
// page's own objects.
CardInfoPage::CardInfoPage(const CardInfoPage& o) : UIPageBase<const cfg::CardConfig*>(o) {}
CardInfoPage::~CardInfoPage() = default;

void CardInfoPage::OnAwake() {
    engine::GameObject* root = gameObject();
    cardPre = FindObject(root, "cardPre");
    cardImage = Find<engine::Image>(root, "cardImage");
    cardName = Find<engine::Text>(root, "cardName");
    cardDesc = Find<engine::Text>(root, "cardDesc");
    cardUnlock = Find<engine::Text>(root, "cardUnlock");
    closeBtn = Find<UITweenButton>(root, "closeBtn");
    if (cardImage) m_image = std::make_unique<ImageModel>(cardImage);
    Bind(closeBtn, [this] { ClosePage(); });
}

void CardInfoPage::OnOpen(const cfg::CardConfig* config) {
    shown = config;
    // With no row the widgets keep their earlier content; shown has already been set to null.
    if (config == nullptr) return;
    if (m_image) m_image->ResPath(PathHelper::GetCardImage(config->Image));
    if (cardName) cardName->SetText(LanguageUtil::GetText(config->Name));
    if (cardDesc) cardDesc->SetText(LanguageUtil::GetText(config->Desc));
    if (cardUnlock) cardUnlock->SetText(UnlockText(config->UnlockLv));
}

void PlayerInfoPage::OnAwake() {
    playerIcon = Find<engine::Image>(gameObject(), "playerIcon");
    PlayerName = Find<engine::Text>(gameObject(), "PlayerName");
}

void PlayerInfoPage::OnOpen() {
    // The text comes from the language entry "UserName", not from the save data.
    if (PlayerName) PlayerName->SetText(LanguageUtil::GetText("UserName"));
}

// Links each type to the text name the registry knows it by. The strings are separate from the
// class names, so renaming a class does not change them.
void MetaCollection::RegisterComponents() {
    engine::RegisterComponentType<ManualPage>("ManualPage");
    engine::RegisterComponentType<CharaRefresh>("CharaRefresh");
    engine::RegisterComponentType<CharaCard>("CharaCard");
    engine::RegisterComponentType<ItemRefresh>("ItemRefresh");
    engine::RegisterComponentType<ItemCard>("ItemCard");
    engine::RegisterComponentType<BtnImageChage>("BtnImageChage");
    engine::RegisterComponentType<CardInfoPage>("CardInfoPage");
    engine::RegisterComponentType<PlayerInfoPage>("PlayerInfoPage");
}
