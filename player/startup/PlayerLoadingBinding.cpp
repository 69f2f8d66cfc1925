/*
 * Fills the slots of LoadingNeighbours, and the channel guid of the page services, with small
 * functions that reach into the save module. The slots that use save data look up the module or
 * record again on each call, so installing them stores no pointer to it. A missing module or
 * record comes back as false, null, 0 or an empty optional, or the call does nothing. Questions
 * about a document's load state go through WithStrategy, which picks the strategy; the other slots
 * go straight to a record, the channel strategy or the account ledger.
 */
#include "player/startup/PlayerLoadingBinding.h"

#include "framework/loading/LoadingNeighbours.h"
#include "framework/platform/PlatformPageServices.h"
#include "player/ledger/AccountUtil.h"
#include "player/save/PlayerHooks.h"
#include "player/save/SaveDataModule.h"

namespace {
// Calls fn with the strategy of the document; false without a save module.
template <class Fn>
bool WithStrategy(LoadingDocument doc, Fn&& fn) {
    SaveDataModule* m = SaveDataModule::Instance();
    if (!m) return false;
    // The callback is a generic lambda, instantiated for the type of each strategy, so what it
    // calls must exist on all of them. A new document needs its own case here, or it ends at the
    // false below.
    switch (doc) {
        case LoadingDocument::Channel: fn(m->channelStrategy); return true;
        case LoadingDocument::Game: fn(m->gameStrategy); return true;
        case LoadingDocument::Setting: fn(m->settingStrategy); return true;
        case LoadingDocument::Teach: fn(m->teachStrategy); return true;
        case LoadingDocument::Tower: fn(m->towerStrategy); return true;
        case LoadingDocument::Progress: fn(m->progressStrategy); return true;
        case LoadingDocument::SignIn: fn(m->signInStrategy); return true;
        case LoadingDocument::RewardWall: fn(m->rewardWallStrategy); return true;
        case LoadingDocument::Talent: fn(m->talentSaveStrategy); return true;
    }
    return false;
}
}  // namespace

void PlayerLoadingBinding::Install() {
    // The platform's user guid is the channel record's.
    Quarn::Channel::PlatformPageServices::Get().channelGuid = []() -> const std::string* {
        const ChannelSaveData* c = SaveDataModule::ChannelSave();
        return c ? &c->guid : nullptr;
    };
    LoadingNeighbours& n = LoadingNeighbours::Get();
    n.isLoaded = [](LoadingDocument doc) {
        bool loaded = false;
        WithStrategy(doc, [&](auto& s) { loaded = s.Loaded(); });
        return loaded;
    };
    n.loadData = [](LoadingDocument doc) { WithStrategy(doc, [](auto& s) { s.LoadData(); }); };
    // A load that failed (the store could not be asked) never completes by
    // itself: it is tried once more here, and when it fails again the waiting
    // step is told (false), so the loading page names the document and offers
    // a retry instead of waiting for ever.
    n.onLoad = [](LoadingDocument doc, std::function<void()> cb) {
        bool waiting = false;
        WithStrategy(doc, [&](auto& s) {
            // LoadData may finish before it returns, so the state is read again below instead of
            // assuming that a wait is needed.
            if (!s.Loaded() && !s.loading()) s.LoadData();
            if (s.Loaded()) {
                waiting = true;
                if (cb) cb();
            } else if (s.loading()) {
                waiting = true;
                // One branch at most uses the callback: it runs at once, or it is moved into the
                // strategy to run later.
                s.OnLoad(std::move(cb));
            }
        });
        // Also false without a save module; the callback has then been neither run nor stored.
        return waiting;
    };
    n.userGroup = [] {
        ChannelSaveData* c = SaveDataModule::ChannelSave();
        // 0 also stands for a missing record, so a caller cannot tell the two apart.
        return c ? c->userGroup() : 0;
    };
    n.setUserGroup = [](int g) {
        if (ChannelSaveData* c = SaveDataModule::ChannelSave()) c->SetUserGroup(g);
    };
    n.saveChannel = [] {
        if (SaveDataModule* m = SaveDataModule::Instance()) m->channelStrategy.SaveData();
    };
    n.playerUnlockedLv = []() -> std::optional<int> {
        GameSaveData* g = SaveDataModule::GameSave();
        // Unlike the user group, a missing record stays distinct from any real level.
        if (!g) return std::nullopt;
        return g->playerUnlockedLv;
    };
    n.selectedLanguage = []() -> std::optional<int> {
        SettingSaveData* s = SaveDataModule::SettingSave();
        if (!s) return std::nullopt;
        return s->selectedLanguage;
    };
    n.grantStamina = [](int amount, const std::string& reason) {
        AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Stamina, amount, reason, false);
    };
    n.startLevel = [](int level) {
        if (TempSaveData* t = SaveDataModule::TempSave()) t->StartLevel(level, cfg::E_TagType::None);
    };
    n.carriedTowerIds = []() -> std::optional<std::vector<int>> {
        TowerSaveData* t = SaveDataModule::TowerSave();
        if (!t) return std::nullopt;
        // The ids keep the order of the carried towers. An empty list means a record with no
        // towers carried, while nullopt means no record.
        std::vector<int> ids;
        for (const TowerData& d : t->CarryTowerDatas) ids.push_back(d.TowerId);
        return ids;
    };
}
