/*
 * Implements the draw rules, the phases that use them and the system that applies chosen relics.
 * On Start a draw phase builds its base pool once, takes its number of offers from the wave's
 * record and calls Offer, which draws three entries from a copy of that pool and opens a page. The
 * selection event leads to the next Offer until none is left and the phase ends. Cards go on at
 * once, while relics pass through the GamePlaySys_Relic queue and the phase waits, with input
 * blocked, until it is idle. The rules read the phase's own offer vector, so what is already drawn
 * shapes the next slot.
 */
#include "battle/flow/GachaPhases.h"

#include <algorithm>

#include "battle/flow/GameMode_GamePlay.h"
#include "config/records/CardConfig.h"
#include "config/records/LevelWaveConfig.h"
#include "config/records/RelicConfig.h"
#include "config/tables/Tables.h"
#include "engine/core/Random.h"
#include "foundation/LogSystem.h"
#include "framework/assets/BlockerDoor.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/GameHelpers.h"
#include "framework/ui/UIModule.h"
#include "player/save/SaveDataModule.h"

namespace {
const cfg::Tables* T() { return DataTableModule::Tables(); }

// Without a save the player counts as level 1, so entries unlocked at that level can still enter
// the pools.
int PlayerLevel() {
    const GameSaveData* g = SaveDataModule::GameSave();
    return g ? g->playerLevel : 1;
}

// The offers of the current wave of the battle mode (0 without one).
const cfg::LevelWaveConfig* CurWave() {
    GameMode_GamePlay* mode = GameMode_GamePlay::Instance();
    return mode ? mode->CurWaveConfig() : nullptr;
}

const BlockReason& RelicBlock() {
    // One static object serves each add and remove, so a block is lifted under the same reason it
    // was set with.
    static const BlockReason reason("GachaRelicPhase");
    return reason;
}

template <class T>
void Shuffle(std::vector<T>& v) {
    // Fisher-Yates from the back: with three entries, index 2 swaps with one of 0 to 2, then index
    // 1 with 0 or 1. It relies on the integer Range leaving out its upper bound.
    for (int i = static_cast<int>(v.size()) - 1; i > 0; --i) {
        const int j = engine::Random::Instance().Range(0, i + 1);
        std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]);
    }
}

template <class T>
std::string KeyAt(const std::vector<T>& offer, size_t i) {
    // An index past the end and a null entry both give an empty key.
    return i < offer.size() && offer[i] ? offer[i]->Key : std::string();
}
}  // namespace

// ---------------------------------------------------------------- pools and rules


void SpecialCardTypeNum::ApplyRule(RandomPool<const cfg::CardConfig*>& pool) const {
    const TempSaveData* temp = SaveDataModule::TempSave();
    const int wave = temp ? temp->wave : 0;
    // The sign of targetWave picks the direction: -3 covers waves up to 3, and 5 covers wave 5
    // onwards. A target of 0 matches no wave.
    const bool onWave = (targetWave < 0 && wave <= -targetWave) || (targetWave > 0 && wave >= targetWave);
    // The size counts all cards in the offer, whatever their tag. With targetNum 1 the rule
    // therefore shapes the first slot and leaves the other two alone.
    if (!onWave || !keyList || static_cast<int>(keyList->size()) >= targetNum) return;
    constexpr int32_t kSpell = static_cast<int32_t>(cfg::E_TagType::Spell);
    for (size_t i = 0; i < pool.keys.size(); ++i) {
        const cfg::CardConfig* card = pool.keys[i];
        if (!card) continue;
        const int32_t tag = static_cast<int32_t>(card->Tag);
        // Every target bit must be present: a card tagged 01 fails a target of 11, while 111
        // passes. Weights are set to 0 and entries stay in place, so keys and weights keep
        // matching indexes.
        if ((tag & targetTag) != targetTag) pool.weights[i] = 0.0f;
        if (targetTag == kSpell && card->Key == "Card_3202") pool.weights[i] = 0.0f;
    }
}

void RelicMaxLimit::ApplyRule(RandomPool<const cfg::RelicConfig*>& pool) const {
    // Counts come from the run's save, so relics merely on offer do not count towards the limit.
    for (size_t i = 0; i < pool.keys.size(); ++i)
        if (pool.keys[i] && GamePlaySys_Relic::GetRelicCount(pool.keys[i]->Id) >= pool.keys[i]->Max) pool.weights[i] = 0.0f;
}

// ---------------------------------------------------------------- main phase

MainPhase::~MainPhase() {
    // Covers a phase deleted without OnDestroy; after OnDestroy the flag is false and this does
    // nothing.
    if (m_listening) EventModule::SetListener<E_GameEvent::EndMainPhase, &MainPhase::OnEndMainPhase>(this, false);
}

void MainPhase::Start() {
    Phase::Start();
    // Start may run again on the same object, and the flag keeps the listener from being
    // registered twice.
    if (!m_listening) EventModule::SetListener<E_GameEvent::EndMainPhase, &MainPhase::OnEndMainPhase>(this, true);
    m_listening = true;
}

void MainPhase::OnDestroy() {
    Phase::OnDestroy();
    if (m_listening) EventModule::SetListener<E_GameEvent::EndMainPhase, &MainPhase::OnEndMainPhase>(this, false);
    m_listening = false;
    // The configuration is tested as well as the module, so the phase can end where no interface
    // has been set up.
    if (UIModule* ui = UIModule::Instance(); ui && ui->GetUIConfig()) ui->ClosePage(E_UIPageType::UI_HandCardPage);
}

// ---------------------------------------------------------------- card draw

GachaCardPhase::~GachaCardPhase() {
    if (m_listening) EventModule::SetListener<E_GameEvent::SelectGachaCard, &GachaCardPhase::OnSelectGachaCard>(this, false);
}

void GachaCardPhase::Init() {
    // The pool keeps the player level and race seen on the first call; later changes do not reach
    // it.
    if (inited) return;
    inited = true;
    basePool.Clear();
    rules.clear();
    const TempSaveData* temp = SaveDataModule::TempSave();
    using cfg::E_TagType;
    const int32_t race = temp ? temp->race : 0;
    constexpr int32_t kHuman = static_cast<int32_t>(E_TagType::Human), kMage = static_cast<int32_t>(E_TagType::Mage),
                      kDemon = static_cast<int32_t>(E_TagType::Demon);
    // Picks the column of each card's Weights: one race alone gives 0, 1 or 2, and all three
    // together give 3. Other values, such as a pair of races, leave -1 and so weight 0 for each
    // card.
    int raceIndex = -1;
    if (race == kHuman) raceIndex = 0;
    else if (race == kMage) raceIndex = 1;
    else if (race == kDemon) raceIndex = 2;
    else if (race == (kHuman | kMage | kDemon)) raceIndex = 3;
    if (const cfg::Tables* t = T())
        for (const cfg::CardConfig& card : t->TblCard.DataList()) {
            if (card.UnlockLv > PlayerLevel()) continue;
            const bool inRange = raceIndex >= 0 && raceIndex < static_cast<int>(card.Weights.size());
            // The size test also covers a card whose weight list is too short for the column.
            basePool.Add(&card, inRange ? static_cast<float>(card.Weights[static_cast<size_t>(raceIndex)]) : 0.0f);
        }
    // The rules keep the address of the offer member, not a copy, so they see it grow slot by
    // slot. Clear and refill that vector; the phase must outlive its rules.
    rules.push_back(std::make_unique<EliminateDuplicates<const cfg::CardConfig*>>(&offer));
    if (const cfg::GlobalConfig* g = TableHelper::Global())
        for (const auto& r : g->SpecialCardRules)
            rules.push_back(std::make_unique<SpecialCardTypeNum>(&offer, r.Wave, static_cast<int32_t>(r.TargetTag), r.TargetNum));
}

void GachaCardPhase::Start() {
    Phase::Start();
    Init();
    if (UIModule* ui = UIModule::Instance(); ui && ui->GetUIConfig()) ui->OpenPage(E_UIPageType::UI_HandCardPage, true).Forget();
    // Registered before the first Offer, so a selection from its page finds the listener in place.
    if (!m_listening) EventModule::SetListener<E_GameEvent::SelectGachaCard, &GachaCardPhase::OnSelectGachaCard>(this, true);
    m_listening = true;
    const cfg::LevelWaveConfig* wave = CurWave();
    // No wave record means 0 offers, and the Offer call below then ends the phase at once.
    offersLeft = wave ? wave->GachaCardCount : 0;
    // The banner announces a series, so a single offer goes without it.
    if (offersLeft > 1) EventModule::BroadCast<E_GameEvent::ShowPhaseBanner>(LanguageUtil::GetText("ShopTips"), 1.0f);
    Offer();
}

bool GachaCardPhase::Offer() {
    if (offersLeft <= 0) {
        EndPhase();
        return true;
    }
    // Counted down before drawing. With GachaCardCount 2, Start leaves 1, the first selection
    // leaves 0 and the second selection ends the phase.
    --offersLeft;
    offer.clear();
    bool preset = false;
    const cfg::Tables* t = T();
    for (int slot = 0; slot < 3; ++slot) {
        // -1 marks a slot to be drawn; other values are card ids. An id that cannot be looked up
        // puts a null entry in the offer.
        if (nextGachaCard[slot] != -1) {
            const cfg::CardConfig* card = t ? t->TblCard.GetById(nextGachaCard[slot]) : nullptr;
            preset = true;
            offer.push_back(card);
            continue;
        }
        // Each slot starts from a fresh copy because a tag rule may hold for one slot and not the
        // next. With targetNum 1, the cards it zeroed for slot 0 have their weights back for slot
        // 1.
        RandomPool<const cfg::CardConfig*> pool;
        pool.Copy(basePool);
        for (const auto& rule : rules) rule->ApplyRule(pool);
        const cfg::CardConfig* const* drawn = pool.Random();
        if (!drawn) {
            // The pool has nothing left to give: the offer stops here.
            LogUtil::Error("[GachaCardPhase] the card pool gave no card for slot " + std::to_string(slot));
            EndPhase();
            return false;
        }
        offer.push_back(*drawn);
    }
    // One preset is enough to keep the slot order, so preset cards appear where they were asked
    // for. All three are then reset, which makes them good for one offer. Otherwise shuffling
    // hides which slot a tag rule shaped.
    if (preset)
        std::fill(std::begin(nextGachaCard), std::end(nextGachaCard), -1);
    else
        Shuffle(offer);
    if (UIModule* ui = UIModule::Instance(); ui && ui->GetUIConfig())
        ui->OpenPage<std::vector<const cfg::CardConfig*>>(E_UIPageType::UI_GachaPage, true, offer).Forget();
    return true;
}

// Which card was chosen does not matter here; the event just moves on to the next offer or the
// end.
void GachaCardPhase::OnSelectGachaCard(const cfg::CardConfig*, std::string, std::string, std::string) { Offer(); }

void GachaCardPhase::OnDestroy() {
    Phase::OnDestroy();
    if (m_listening) EventModule::SetListener<E_GameEvent::SelectGachaCard, &GachaCardPhase::OnSelectGachaCard>(this, false);
    m_listening = false;
}

// ---------------------------------------------------------------- relic draw

GachaRelicPhase::~GachaRelicPhase() {
    if (m_listening) EventModule::SetListener<E_GameEvent::SelectGachaRelic, &GachaRelicPhase::OnSelectGachaRelic>(this, false);
    // Lifts the block if the phase goes while a relic is still being applied; otherwise input
    // would stay blocked.
    if (waiting) BlockerDoor::RemoveBlock(BlockerDoor::Kind::Top, RelicBlock());
}

void GachaRelicPhase::Init() {
    if (inited) return;
    inited = true;
    basePool.Clear();
    rules.clear();
    const TempSaveData* temp = SaveDataModule::TempSave();
    constexpr int32_t kRaces = static_cast<int32_t>(cfg::E_TagType::Human) | static_cast<int32_t>(cfg::E_TagType::Mage) |
                               static_cast<int32_t>(cfg::E_TagType::Demon);
    // Keeps the three race bits alone. A relic must then carry each race of the run: for a Human
    // and Mage run, a relic tagged just Human is left out. With no race bits set, the tag test
    // passes for all relics.
    const int32_t race = (temp ? temp->race : 0) & kRaces;
    if (const cfg::Tables* t = T())
        for (const cfg::RelicConfig& relic : t->TblRelic.DataList())
            if (relic.UnlockLv <= PlayerLevel() && (static_cast<int32_t>(relic.Tag) & race) == race)
                basePool.Add(&relic, static_cast<float>(relic.Weight));
    rules.push_back(std::make_unique<EliminateDuplicates<const cfg::RelicConfig*>>(&offer));
    rules.push_back(std::make_unique<RelicMaxLimit>());
}

void GachaRelicPhase::Start() {
    Phase::Start();
    Init();
    if (!m_listening) EventModule::SetListener<E_GameEvent::SelectGachaRelic, &GachaRelicPhase::OnSelectGachaRelic>(this, true);
    m_listening = true;
    const cfg::LevelWaveConfig* wave = CurWave();
    // As with cards, a missing wave record gives 0 and the phase ends straight away.
    offersLeft = wave ? wave->GachaRelicCount : 0;
    Offer();
}

bool GachaRelicPhase::Offer() {
    if (offersLeft <= 0) {
        EndPhase();
        return true;
    }
    --offersLeft;
    RandomPool<const cfg::RelicConfig*> pool;
    // One copy serves all three slots, unlike the card draw: these rules only add exclusions
    // during an offer, so no weight needs restoring between slots.
    pool.Copy(basePool);
    // Emptied before the rules run, or the relics of the previous offer would be excluded from
    // this one.
    offer.clear();
    for (int slot = 0; slot < 3; ++slot) {
        // Applied again for each slot, because the duplicate rule has to see the relic drawn just
        // before.
        for (const auto& rule : rules) rule->ApplyRule(pool);
        const cfg::RelicConfig* const* drawn = pool.Random();
        // An empty base pool ends up here. The phase ends without opening a page, even if slots
        // were already filled.
        if (!drawn) {
            LogUtil::Error("[GachaRelicPhase] the relic pool gave no relic for slot " + std::to_string(slot));
            EndPhase();
            return false;
        }
        offer.push_back(*drawn);
    }
    if (UIModule* ui = UIModule::Instance(); ui && ui->GetUIConfig())
        ui->OpenPage<std::vector<const cfg::RelicConfig*>>(E_UIPageType::UI_GachaRelicPage, true, offer).Forget();
    return true;
}

void GachaRelicPhase::OnSelectGachaRelic(const cfg::RelicConfig* relic, std::string, std::string, std::string) {
    // The block goes up before the relic is queued and stays until Update finds the system idle.
    // Enqueue drops a null relic, in which case the next Update simply moves on.
    BlockerDoor::AddBlock(BlockerDoor::Kind::Top, RelicBlock());
    waiting = true;
    if (GamePlaySys_Relic* sys = GamePlaySys_Relic::Instance()) sys->Enqueue(relic);
}

void GachaRelicPhase::Update(float) {
    if (!waiting) return;
    const GamePlaySys_Relic* sys = GamePlaySys_Relic::Instance();
    // Idle means an empty queue and no running script, so the relic is already counted when
    // RelicMaxLimit judges the next offer. A missing system counts as idle, so the phase cannot
    // hang.
    if (sys && sys->Running()) return;
    waiting = false;
    // The next page is requested before the block is lifted, which leaves no gap for input in
    // between.
    Offer();
    BlockerDoor::RemoveBlock(BlockerDoor::Kind::Top, RelicBlock());
}

void GachaRelicPhase::OnDestroy() {
    Phase::OnDestroy();
    if (m_listening) EventModule::SetListener<E_GameEvent::SelectGachaRelic, &GachaRelicPhase::OnSelectGachaRelic>(this, false);
    m_listening = false;
    // waiting tells whether this phase holds a block; clearing it afterwards keeps the destructor
    // from removing it a second time.
    if (waiting) BlockerDoor::RemoveBlock(BlockerDoor::Kind::Top, RelicBlock());
    waiting = false;
}

// ---------------------------------------------------------------- relic system

int GamePlaySys_Relic::GetRelicCount(int relicId) {
    const TempSaveData* temp = SaveDataModule::TempSave();
    if (!temp) return 0;
    // Uses find because indexing the map would add a zero entry for a relic never owned.
    auto it = temp->relic.find(relicId);
    return it == temp->relic.end() ? 0 : it->second;
}

void GamePlaySys_Relic::OnIniting() {
    // Relics still queued are dropped without being counted, and a script left from before is
    // cleared so that it cannot run on into a new battle.
    queue.clear();
    ClearScript();
}

void GamePlaySys_Relic::OnRelease() {
    queue.clear();
    ClearScript();
}

void GamePlaySys_Relic::OnUpdate(float delta) {
    // A running script takes the whole update, so the next relic waits until it has ended. With
    // two scripted relics queued, the second is counted and started on an update after the first
    // script's End() turns true.
    if (ScriptRunning()) {
        RelicScriptDoor::Get()->Update(delta);
        return;
    }
    if (queue.empty()) return;
    const cfg::RelicConfig* relic = queue.front();
    queue.pop_front();
    // Counted before its script starts, so a script that reads the count finds this relic
    // included. A relic without a script, or with the door closed, is finished here and the next
    // update takes another.
    if (TempSaveData* temp = SaveDataModule::TempSave()) ++temp->relic[relic->Id];
    if (IRelicScript* s = RelicScriptDoor::Get(); s && !relic->Script.empty()) s->Start(relic->Script);
}
