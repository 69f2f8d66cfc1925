/*
 * Shows up to three offered items as tappable slots and reports the one taken. Each page builds
 * its three slots once in OnAwake, fills or hides them in OnOpen, and takes a tap in Select. The
 * two pages differ in when they report: the card page stores the choice, closes, and broadcasts
 * from OnClose, while the relic page broadcasts from Select right after CloseSelf. The config
 * pointers handed to OnOpen are kept until then, so the rows must stay alive while the page is
 * open.
 */
#include "battle/flow/UIGachaPages.h"

#include "battle/flow/UIBattleResultWidgets.h"
#include "config/records/CardConfig.h"
#include "config/records/RelicConfig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "foundation/AudioUtil.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/localisation/UILanguageLabel.h"
#include "framework/ui/GameHelpers.h"

using namespace engine;
namespace W = ResultWidgets;

namespace {
constexpr int kSlots = 3;
const char* kGachaSound = "SFX/SFX_GachaCard.mp3";

// A slot: a tappable card with its picture, name and description.
GameObject* MakeSlot(GameObject* panel, int i, std::function<void()> onTap) {
    // Centres lie at -300, 0 and 300 for i = 0, 1, 2. With slots 270 wide, that leaves a gap of 30
    // between neighbours.
    const float x = -300.0f + 300.0f * static_cast<float>(i);
    GameObject* slot = W::ButtonWith("Slot" + std::to_string(i), panel, {270, 420}, {x, -20},
                                     Color::FromBytes(44, 62, 80), "", std::move(onTap));
    // Fill looks these children up by name, so a renamed one is silently left blank.
    W::Rect("Picture", slot, {180, 180}, {0, 90})->gameObject()->AddComponent<Image>();
    W::Label("Name", slot, {250, 60}, {0, -40}, 34, Color::FromBytes(255, 213, 74));
    W::Label("Desc", slot, {250, 120}, {0, -140}, 24, Color::white());
    return slot;
}

// The name and description are language keys translated here, while the picture is passed on as
// given. A missing child is skipped.
void Fill(GameObject* slot, const std::string& picture, const std::string& name, const std::string& desc) {
    Transform* t = slot->transform();
    if (Transform* p = t->Find("Picture")) p->gameObject()->GetComponent<Image>()->SetSprite(picture);
    if (Transform* n = t->Find("Name")) n->gameObject()->GetComponent<Text>()->SetText(LanguageUtil::GetText(name));
    if (Transform* d = t->Find("Desc")) d->gameObject()->GetComponent<Text>()->SetText(LanguageUtil::GetText(desc));
}

// Gives an empty string past the end or for a null entry, so a broadcast can carry three keys even
// when two items were offered.
template <class T>
std::string KeyOf(const std::vector<const T*>& v, size_t i) {
    return i < v.size() && v[i] ? v[i]->Key : std::string();
}
}  // namespace

// ---------------------------------------------------------------- cards

void UI_GachaPage::OnAwake() {
    GameObject* panel = W::Panel(gameObject(), {960, 760}, Color{0.08f, 0.10f, 0.14f, 0.95f});
    m_title = W::Label("Title", panel, {900, 110}, {0, 300}, 52, Color::FromBytes(255, 213, 74));
    // The tap holds the slot number rather than a card, because the cards arrive later, in OnOpen.
    for (int i = 0; i < kSlots; ++i) m_slots.emplace_back(MakeSlot(panel, i, [this, i] { Select(i); }));
}

void UI_GachaPage::OnOpen(std::vector<const cfg::CardConfig*> cards) {
    m_cards = std::move(cards);
    // -1 means nothing chosen yet. Both flags are reset so that an earlier choice neither blocks
    // Select nor is sent again.
    m_chosen = -1;
    m_sent = false;
    for (int i = 0; i < kSlots; ++i) {
        GameObject* slot = m_slots[static_cast<size_t>(i)].Get();
        if (!slot) continue;
        // Slots beyond the list get null and are hidden: two cards leave slot 2 hidden. Cards
        // after the third are not shown.
        const cfg::CardConfig* card = i < static_cast<int>(m_cards.size()) ? m_cards[static_cast<size_t>(i)] : nullptr;
        slot->SetActive(card != nullptr);
        // "GachaCard_" and the card id name the slot's object.
        if (card) {
            slot->SetName("GachaCard_" + std::to_string(card->Id));
            Fill(slot, PathHelper::GetCardIcon(card->Icon), card->Name, card->Desc);
        }
    }
    const cfg::LevelWaveConfig* wave = TableHelper::CurWaveConfig();
    if (Text* t = m_title.Get())
        t->SetText(LanguageUtil::GetText(wave && wave->GachaCardCount > 1 ? "UI_GachaCard_Title2" : "UI_GachaCard_Title1"));
}

void UI_GachaPage::OnShow() { AudioUtil::PlayOneShot(kGachaSound, 0.15f); }

std::string UI_GachaPage::TitleText() const {
    const Text* t = m_title.Get();
    return t ? t->text() : std::string();
}

int UI_GachaPage::ShownSlots() const {
    int n = 0;
    for (const auto& s : m_slots)
        if (const GameObject* g = s.Get(); g && g->activeSelf()) ++n;
    return n;
}

void UI_GachaPage::Select(int slot) {
    // The first tap wins: once m_chosen is set, later taps are ignored.
    if (m_chosen >= 0 || slot < 0 || slot >= static_cast<int>(m_cards.size()) || !m_cards[static_cast<size_t>(slot)]) return;
    m_chosen = slot;
    AudioUtil::PlayOneShot(kGachaSound, 0.15f);
    // The choice must be stored before this call, since OnClose reads m_chosen to build the
    // broadcast.
    CloseSelf();
}

void UI_GachaPage::OnClose() {
    // A page closed without a choice sends nothing, and m_sent keeps a second close from repeating
    // the event.
    if (m_chosen < 0 || m_sent) return;
    m_sent = true;
    EventModule::BroadCast<E_GameEvent::SelectGachaCard>(m_cards[static_cast<size_t>(m_chosen)], KeyOf(m_cards, 0),
                                                         KeyOf(m_cards, 1), KeyOf(m_cards, 2));
}

// ---------------------------------------------------------------- relics

std::vector<std::string>& UI_GachaRelicPage::OfferedKeys() {
    // One list for the whole program, returned by reference, so it holds the latest offer even
    // after the page closes.
    static std::vector<std::string> keys;
    return keys;
}

void UI_GachaRelicPage::OnAwake() {
    GameObject* panel = W::Panel(gameObject(), {960, 760}, Color{0.10f, 0.08f, 0.14f, 0.95f});
    UILanguageLabel::Bind(W::Label("Title", panel, {900, 110}, {0, 300}, 52, Color::FromBytes(255, 213, 74))->gameObject(),
                          "Gacha_RelicTitle");
    for (int i = 0; i < kSlots; ++i) m_slots.emplace_back(MakeSlot(panel, i, [this, i] { Select(i); }));
}

void UI_GachaRelicPage::OnOpen(std::vector<const cfg::RelicConfig*> relics) {
    m_relics = std::move(relics);
    m_sent = false;
    OfferedKeys().clear();
    for (int i = 0; i < kSlots; ++i) {
        const cfg::RelicConfig* relic = i < static_cast<int>(m_relics.size()) ? m_relics[static_cast<size_t>(i)] : nullptr;
        // Pushed before the slot check, so the list has three entries whatever the slots do.
        // Relics A and B give A, B and an empty string.
        OfferedKeys().push_back(relic ? relic->Key : std::string());
        GameObject* slot = m_slots[static_cast<size_t>(i)].Get();
        if (!slot) continue;
        slot->SetActive(relic != nullptr);
        if (relic) Fill(slot, PathHelper::GetRelicImage(relic->Image), relic->Name, relic->Desc);
    }
}

void UI_GachaRelicPage::Select(int slot) {
    if (m_sent || slot < 0 || slot >= static_cast<int>(m_relics.size()) || !m_relics[static_cast<size_t>(slot)]) return;
    // Set before the close and the broadcast, so a tap arriving during either is ignored.
    m_sent = true;
    const cfg::RelicConfig* relic = m_relics[static_cast<size_t>(slot)];
    CloseSelf();
    EventModule::BroadCast<E_GameEvent::SelectGachaRelic>(relic, KeyOf(m_relics, 0), KeyOf(m_relics, 1), KeyOf(m_relics, 2));
}
