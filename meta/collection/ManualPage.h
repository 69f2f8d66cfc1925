// The collection page (UI_CollectionPage, 10200): every tower card and every
// relic, each with its picture, name and the player level that unlocks it
// (locked while the player is below it), in two tabs grouped by race. The
// lists are ordered by unlock level from a sorted copy (the tables stay as
// they are) and rebuilt on every opening, so a page opened again from the
// cache never lists a row twice. A card opens the card information page
// (UI_CardInfoPage, 10202). PlayerInfoPage serves page type 11010 where the
// page configuration gives it that id. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/records/CardConfig.h"
#include "config/records/RelicConfig.h"
#include "engine/core/Component.h"
#include "framework/ui/UIPageBase.h"

namespace engine {
class Image;
class Text;
class RectTransform;
}  // namespace engine
class UITweenButton;
class ImageModel;

// The group a card or a relic is listed in.
enum class CollectionGroup { None, Square, Triangular, Circular, General };
CollectionGroup CardGroup(const cfg::CardConfig& row);
CollectionGroup RelicGroup(const cfg::RelicConfig& row);
// Rows by unlock level, ascending and stable, as a copy of the table's order.
std::vector<const cfg::CardConfig*> SortedCards();
std::vector<const cfg::RelicConfig*> SortedRelics();
// "LV." + level + " " + the text of "UI_100007".
std::string UnlockText(int unlockLv);

class CharaCard : public engine::Component {
public:
    CharaCard();
    CharaCard(const CharaCard& o);
    ~CharaCard() override;
    std::vector<std::string> cardBgList = {"UI/Collection/BgHuman.png", "UI/Collection/BgMage.png",
                                           "UI/Collection/BgDemon.png"};
    engine::Image* cardBg = nullptr;
    engine::Image* cardIcon = nullptr;
    std::unique_ptr<ImageModel> cardModel;
    engine::Text* nameText = nullptr;
    engine::GameObject* isLocked = nullptr;
    const cfg::CardConfig* config = nullptr;
    engine::Text* unlockConditions = nullptr;
    UITweenButton* infoBtn = nullptr;

    void Awake() override;
    void ReadFields(engine::FieldReader& reader) override;
    void Init(const cfg::CardConfig& row);
    // Opens the card information page with this card's row.
    void CardInfoBtn();
};

class ItemCard : public engine::Component {
public:
    ItemCard();
    ItemCard(const ItemCard& o);
    ~ItemCard() override;
    std::vector<std::string> bgSprites = {"UI/Collection/BgHuman.png", "UI/Collection/BgMage.png",
                                          "UI/Collection/BgDemon.png", "UI/Collection/BgAll.png"};
    engine::Image* IconBg = nullptr;
    engine::Image* itemIcon = nullptr;
    engine::Text* itemName = nullptr;
    engine::Text* itemDes = nullptr;
    engine::GameObject* isLocked = nullptr;
    std::unique_ptr<ImageModel> cardModel;
    engine::Text* unlockConditions = nullptr;
    const cfg::RelicConfig* config = nullptr;

    void Awake() override;
    void ReadFields(engine::FieldReader& reader) override;
    void Init(const cfg::RelicConfig& row);
};

// The card list: children of the three group parents.
class CharaRefresh : public engine::Component {
public:
    CharaRefresh() = default;
    CharaRefresh(const CharaRefresh& o) : engine::Component(o) {}
    CharaCard* cardPre = nullptr;  // child "CardPre", kept inactive
    engine::Transform* suquarePos = nullptr;
    engine::Transform* triangularPos = nullptr;
    engine::Transform* circularPos = nullptr;
    std::vector<CharaCard*> cards;

    void Awake() override;
    void Init();
};

class ItemRefresh : public engine::Component {
public:
    ItemRefresh() = default;
    ItemRefresh(const ItemRefresh& o) : engine::Component(o) {}
    ItemCard* itemPre = nullptr;  // child "ItemPre", kept inactive
    engine::Transform* suquarePos = nullptr;
    engine::Transform* triangularPos = nullptr;
    engine::Transform* circularPos = nullptr;
    engine::Transform* generalPos = nullptr;
    std::vector<ItemCard*> items;

    void Awake() override;
    void Init();
};

// The two-tab switch: cards (shown first) and relics.
class BtnImageChage : public engine::Component {
public:
    BtnImageChage() = default;
    BtnImageChage(const BtnImageChage& o)
        : engine::Component(o), charaBtnImgs(o.charaBtnImgs), itemBtnImgs(o.itemBtnImgs) {}
    UITweenButton* charaBtn = nullptr;
    UITweenButton* itemBtn = nullptr;
    engine::Image* charaBtnImg = nullptr;
    engine::Image* itemBtnImg = nullptr;
    std::vector<std::string> charaBtnImgs = {"UI/Collection/TabOn.png", "UI/Collection/TabOff.png"};
    std::vector<std::string> itemBtnImgs = {"UI/Collection/TabOn.png", "UI/Collection/TabOff.png"};
    engine::GameObject* charaView = nullptr;
    engine::GameObject* itemView = nullptr;
    engine::RectTransform* charaContent = nullptr;
    engine::RectTransform* itemContent = nullptr;
    engine::GameObject* clickTextLeft = nullptr;
    engine::GameObject* unClickTextLeft = nullptr;
    engine::GameObject* clickTextRight = nullptr;
    engine::GameObject* unClickTextRight = nullptr;

    void Awake() override;
    void Start() override;
    void ReadFields(engine::FieldReader& reader) override;
    void SelectChara();
    void SelectItem();
};

class ManualPage : public UIPageBase<> {
public:
    ManualPage() = default;
    ManualPage(const ManualPage& o) : UIPageBase<>(o) {}
    CharaRefresh* charaRefresh = nullptr;
    ItemRefresh* itemRefresh = nullptr;
    BtnImageChage* btnImageChage = nullptr;

    E_UIPageType PageType() const override { return E_UIPageType::UI_CollectionPage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}
};

// The card information page: the card's picture, name, description and unlock level.
class CardInfoPage : public UIPageBase<const cfg::CardConfig*> {
public:
    CardInfoPage();
    CardInfoPage(const CardInfoPage& o);
    ~CardInfoPage() override;
    engine::GameObject* cardPre = nullptr;
    engine::Image* cardImage = nullptr;
    engine::Text* cardName = nullptr;
    engine::Text* cardDesc = nullptr;
    engine::Text* cardUnlock = nullptr;
    UITweenButton* closeBtn = nullptr;
    const cfg::CardConfig* shown = nullptr;

    E_UIPageType PageType() const override { return E_UIPageType::UI_CardInfoPage; }
    void OnAwake() override;
    using UIPageBase<const cfg::CardConfig*>::OnOpen;
    void OnOpen(const cfg::CardConfig* config) override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}
    void ClosePage() { CloseSelf(); }

private:
    std::unique_ptr<ImageModel> m_image;
};

// The player information page: a fixed name text.
class PlayerInfoPage : public UIPageBase<> {
public:
    PlayerInfoPage() = default;
    PlayerInfoPage(const PlayerInfoPage& o) : UIPageBase<>(o) {}
    engine::Image* playerIcon = nullptr;
    engine::Text* PlayerName = nullptr;

    E_UIPageType PageType() const override { return E_UIPageType::UI_MainTopMenu; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}
};

namespace MetaCollection {
void RegisterComponents();
}
