/*
 * Works out which assets a battle level needs and loads them before play, either spread over
 * frames with retries or as one load with a time limit. GetCurLevelNecessaryAssets fills an
 * AddressSet from the fixed lists and the configuration tables, and both loaders pass its entries
 * one by one to LoadLevelAssetUtil::Load. Addresses stay in catalogue form until Load maps them to
 * the data folder. Both loaders keep their progress in shared state rather than in the loader
 * object, because load callbacks can arrive after the loader is gone.
 */
#include "framework/loading/LoadLevelAssetUtil.h"

#include <algorithm>
#include <cstdio>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "foundation/AudioUtil.h"
#include "foundation/LogSystem.h"
#include "foundation/MotionUtil.h"
#include "framework/assets/BlockerDoor.h"
#include "framework/ui/UICommonConfirmPage.h"
#include "framework/ui/UIModule.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/core/DataTableModule.h"
#include "framework/loading/LoadingNeighbours.h"
#include "framework/localisation/LanguageUtil.h"

// The set and the order vector must hold the same addresses. The set answers first, so an address
// that is absent or already removed returns early, and the find below it can't yield end(), which
// erase must not be given.
void AddressSet::Remove(const std::string& a) {
    if (!m_seen.erase(a)) return;
    m_order.erase(std::find(m_order.begin(), m_order.end(), a));
}

// The comma goes before each entry but the first, so "a" and "b" give "a,b", one entry gives no
// comma and an empty set gives an empty string.
std::string AddressSet::Join() const {
    std::string out;
    for (size_t i = 0; i < m_order.size(); ++i) out += (i ? "," : "") + m_order[i];
    return out;
}

namespace {
// Two decimals for the timing messages: 1.239 becomes "1.24". snprintf cuts off anything that
// would overrun the 32 bytes.
std::string Fixed2(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}
std::string JoinList(const std::vector<std::string>& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + v[i];
    return out;
}
}  // namespace

// Needed by every level, whatever its waves hold. The list is built on the first call and kept, so
// the returned reference stays valid.
const std::vector<std::string>& LoadLevelAssetUtil::NecessaryList() {
    static const std::vector<std::string> list = {
        "Assets/GameRes/UI/RevivePage/RevivePage.prefab",
        "Assets/GameRes/Prefabs/UIPrefab/Setting/UISettingPage.prefab",
        "Assets/GameRes/UI/Settlement/SettlementPage.prefab",
        "Assets/UIGachapage/GachaPre/UIGachaPage.prefab",
        "Bomb",
        "Assets/GameRes/UI/Comon/UICommonTipPage.prefab",
        "Bullets/Bullet_Bomb_dilei.prefab",
    };
    return list;
}

const std::vector<std::string>& LoadLevelAssetUtil::PreloadTemplates() {
    static const std::vector<std::string> list = {
        "Assets/GameRes/Prefabs/GameMode/GameMode_GamePlay.prefab",
        "Assets/GameRes/Prefabs/GameMode/GameMode_MainMenu.prefab",
        "Assets/UI/MainMenu/Page/UIMainMenuBottomPage.prefab",
        "Assets/GameRes/UI/UICommonConfirmPage.prefab",
    };
    return list;
}

// The one place where a catalogue address is stored at another address of
// the data folder: the page templates live where the page configuration
// (data/UI/UIConfig.json) names them, and the mine ("Bomb") is its bullet's
// template. The content validator checks that every preloaded address resolves.
const std::vector<std::pair<std::string, std::string>>& LoadLevelAssetUtil::DataAddresses() {
    static const std::vector<std::pair<std::string, std::string>> map = {
        {"Assets/UI/MainMenu/Page/UIMainMenuBottomPage.prefab", "UI/Pages/UIMainBottomMenuPage"},
        {"Assets/GameRes/UI/UICommonConfirmPage.prefab", "UI/Pages/UICommonConfirmPage"},
        {"Assets/GameRes/UI/RevivePage/RevivePage.prefab", "UI/Pages/Battle/UI_RevivePage"},
        {"Assets/GameRes/UI/Settlement/SettlementPage.prefab", "UI/Pages/Battle/UI_QZSettlementPage"},
        {"Assets/GameRes/Prefabs/UIPrefab/Setting/UISettingPage.prefab", "UI/Pages/Meta/UI_SettingPage"},
        {"Assets/UIGachapage/GachaPre/UIGachaPage.prefab", "UI/Pages/Battle/UI_GachaPage"},
        {"Assets/GameRes/UI/Comon/UICommonTipPage.prefab", "UI/Pages/Meta/UI_CommonTipPage"},
        {"Bomb", "Bullets/Bullet_Bomb_dilei.prefab"},
        {"Assets/GameRes/UI/UITeachDragTowerPage.prefab", "UI/Pages/Tutorial/UI_TeachDragTower"},
        {"Assets/UI/Teach/Page/UITeachMaskPage.prefab", "UI/Pages/Tutorial/UI_TeachMask"},
        {"Assets/UI/Teach/Page/UITeachTipsPage.prefab", "UI/Pages/Tutorial/UI_TeachTip"},
    };
    return map;
}

// Returns a reference either into the static map or to the argument itself when nothing matches,
// so the argument must outlive the result. The lookup is a single step: "Bomb" gives
// "Bullets/Bullet_Bomb_dilei.prefab", which is not looked up again.
const std::string& LoadLevelAssetUtil::DataAddress(const std::string& address) {
    for (const auto& [catalogue, data] : DataAddresses())
        if (catalogue == address) return data;
    return address;
}

const std::vector<std::string>& LoadLevelAssetUtil::TeachPages() {
    // The drag-tower, mask and tips pages (DataAddresses maps them to where
    // the page configuration keeps them).
    static const std::vector<std::string> list = {
        "Assets/GameRes/UI/UITeachDragTowerPage.prefab",
        "Assets/UI/Teach/Page/UITeachMaskPage.prefab",
        "Assets/UI/Teach/Page/UITeachTipsPage.prefab",
    };
    return list;
}

void LoadLevelAssetUtil::PreloadNecessaryAsset() {
    GameModule_Asset* assets = GameModule_Asset::Instance();
    if (!assets) return;
    for (const std::string& a : PreloadTemplates()) {
        const std::string& data = DataAddress(a);
        // Equal strings mean the address has no mapping, so one cache entry under its own name is
        // enough.
        if (data == a) {
            assets->LoadGameObject(a, nullptr, true);
            continue;
        }
        // Cached under the data address (what the page manager asks for)
        // and under the catalogue address alike.
        engine::WeakRef<GameModule_Asset> module = assets;
        assets->LoadGameObject(
            data,
            [module, a](const std::string&, std::shared_ptr<engine::Template> tpl) {
                // The module is held weakly because it may be destroyed before the load completes;
                // the template is then simply dropped.
                if (GameModule_Asset* m = module.Get()) m->AddCache(a, std::move(tpl));
            },
            true);
    }
}

namespace {
// Adds the unit's own resource, then follows its combine rows to emitter groups, emitters and
// bullets, adding each bullet's resource. An empty key or an id missing from a table is skipped
// without a message, so a gap in the configuration shows up only as an asset that was not
// preloaded.
void AddUnitAssets(const cfg::Tables& t, const std::string& key, AddressSet& result) {
    if (key.empty()) return;
    const cfg::UnitConfig* unit = t.TblUnit.GetByKey(key);
    if (!unit) return;
    result.Add(unit->ResPath);
    // Combine rows are matched by TowerId, so the whole table is scanned for each unit. A unit
    // that no row names contributes just its own resource.
    for (const cfg::CombineConfig& c : t.TblCombine.DataList()) {
        if (c.TowerId != unit->Id || c.EmitterGroupList.empty()) continue;
        for (const auto& param : c.EmitterGroupList) {
            const cfg::EmitterGroupConfig* group = t.TblEmitterGroup.GetOrDefault(param.GroupId);
            if (!group) continue;
            for (const auto& e : group->Emitters) {
                if (e.BulletId.empty()) continue;
                if (const cfg::BulletConfigX* b = t.TblBulletX.GetOrDefault(e.BulletId)) result.Add(b->ResPath);
            }
        }
    }
}
}  // namespace

// Adds to the set without clearing it, so the results of several levels can be merged. A level
// with no pass row, or tables that are not there, logs an error and leaves the set as it was.
void LoadLevelAssetUtil::GetAssetsByLevel(int level, AddressSet& result) {
    const cfg::Tables* t = DataTableModule::Tables();
    const cfg::PassConfig* pass = t ? t->TblPass.GetOrDefault(level) : nullptr;
    if (!pass) {
        LogUtil::Error("GetAssetsByLevel");
        return;
    }
    result.Add(pass->MapID);
    auto& carried = LoadingNeighbours::Get().carriedTowerIds;
    // Both an unset provider and one that returns no value skip the carried towers; the map and
    // the waves are still collected.
    if (auto ids = carried ? carried() : std::nullopt)
        for (int id : *ids)
            if (const cfg::UnitConfig* u = t->TblUnit.GetById(id)) AddUnitAssets(*t, u->Key, result);
    for (int waveId : pass->WaveIDArray) {
        const cfg::WaveConfig* wave = t->TblWave.GetOrDefault(waveId);
        if (!wave) continue;
        for (int obstacle : wave->ObstacleIds)
            if (const cfg::UnitConfig* u = t->TblUnit.GetById(obstacle)) AddUnitAssets(*t, u->Key, result);
        for (int groupId : wave->Groups) {
            const cfg::GroupConfig* g = t->TblGroup.GetOrDefault(groupId);
            if (!g) continue;
            if (!g->MonsterId.empty()) AddUnitAssets(*t, g->MonsterId, result);
            for (const std::string& k : g->ZumaMonsterList) AddUnitAssets(*t, k, result);
        }
    }
}

// Starts by clearing the set, so whatever the caller had in it is lost. Level 1 gets the teaching
// pages and the assets of levels 1 and 2; level 2 gets the teaching pages and its own assets;
// level 3 gets its own assets without the teaching pages.
void LoadLevelAssetUtil::GetCurLevelNecessaryAssets(int level, AddressSet& result) {
    result.Clear();
    for (const std::string& a : NecessaryList()) result.Add(a);
    if (const cfg::Tables* t = DataTableModule::Tables())
        for (const cfg::UnitConfig& u : t->TblUnit.DataList())
            if (u.Key.rfind("Obstacle", 0) == 0) result.Add(u.ResPath);
    if (level == 1 || level == 2)
        for (const std::string& a : TeachPages()) result.Add(a);
    if (level == 1) {
        GetAssetsByLevel(1, result);
        GetAssetsByLevel(2, result);
    } else {
        GetAssetsByLevel(level, result);
    }
    LogUtil::Info("[LoadingLevelAssetProcedure]assets list(" + std::to_string(result.Count()) + ")：" + result.Join());
}

// Empty by default. Once set, it replaces all of Load, the scene branch included, and receives the
// catalogue address before any mapping.
LoadLevelAssetUtil::Loader& LoadLevelAssetUtil::AssetLoader() {
    static Loader loader;
    return loader;
}

// The callback is called without a check, so it must not be empty. It reports success or failure
// only; the loaded asset itself is not passed on.
void LoadLevelAssetUtil::Load(const std::string& catalogueAddress, std::function<void(bool ok)> done) {
    if (AssetLoader()) return AssetLoader()(catalogueAddress, std::move(done));
    // Loaded where the data folder keeps it, so later loads there find it.
    const std::string& address = DataAddress(catalogueAddress);
    static const std::string kSceneSuffix = ".scene";
    // The size test is strict, so a bare ".scene" is not taken for a scene. "Maps/A.scene" loads
    // the scene "Maps/A", without the suffix.
    if (address.size() > kSceneSuffix.size() &&
        address.compare(address.size() - kSceneSuffix.size(), kSceneSuffix.size(), kSceneSuffix) == 0) {
        engine::SceneManager::LoadScene(address.substr(0, address.size() - kSceneSuffix.size()),
                                        engine::LoadSceneMode::Single,
                                        [done](const engine::SceneLoadResult& r) { done(r.ok); });
        return;
    }
    // Kept once loaded, so the battle's own loads of the address complete
    // without reading and checking the file again.
    engine::Assets::LoadAsync<engine::Template>(
        address, [done](const engine::AssetResult<engine::Template>& r) { done(r.ok); }, true);
}

// ---- by frames -------------------------------------------------------------------

void LoadingLevelAssetsByFrames::StartLoad(int level, int maxConcurrent, float retryCD) {
    maxConcurrentLoads = maxConcurrent;
    retryDelaySeconds = retryCD;
    LoadLevelAssetUtil::GetCurLevelNecessaryAssets(level, _cachedNecessaryAssets);
    std::deque<std::string> queue(_cachedNecessaryAssets.Items().begin(), _cachedNecessaryAssets.Items().end());
    _startTime = engine::Time::realtimeSinceStartup();
    LogUtil::Info("start preload:" + std::to_string(queue.size()) + " " + _cachedNecessaryAssets.Join());
    PassState state{currentlyLoading, maxInFlight, failedResources, finished, maxConcurrentLoads, retryDelaySeconds,
                    _startTime};
    engine::RoutineRunner::Start(GameCouroutine::Instance(), Pass(std::move(state), std::move(queue)));
}

// Both parameters are taken by value, so they live in the coroutine's own frame across the yields.
// With five addresses, a limit of two and one failure, this pass loads all five, waits the retry
// delay and starts a second pass for the one that failed. Passes repeat until one ends with no
// failure, and only that one sets the finished flag.
engine::Routine LoadingLevelAssetsByFrames::Pass(PassState state, std::deque<std::string> queue) {
    // Shared state only: the loader may be gone (its game mode left) while this runs.
    auto inFlight = state.inFlight;
    auto maxSeen = state.maxSeen;
    auto failed = state.failed;
    auto done = state.done;
    const int limit = state.limit;
    const float retry = state.retry;
    const float start = state.start;
    // An empty queue is not enough to stop: the last loads may still be running, and the failed
    // list is complete only when none is in flight.
    while (!queue.empty() || *inFlight > 0) {
        while (*inFlight < limit && !queue.empty()) {
            std::string address = queue.front();
            queue.pop_front();
            // Counted before Load is called, so a load that completes inside the call takes the
            // count back down from 1 instead of below zero.
            ++*inFlight;
            *maxSeen = std::max(*maxSeen, *inFlight);
            LoadLevelAssetUtil::Load(address, [inFlight, failed, address](bool ok) {
                --*inFlight;
                if (!ok) failed->push_back(address);
            });
        }
        co_yield nullptr;
    }
    if (failed->empty()) {
        LogUtil::Info("preload finish spend time:" + Fixed2(engine::Time::realtimeSinceStartup() - start));
        *done = true;
        co_return;
    }
    LogUtil::Info("failed res:" + std::to_string(failed->size()) + " " + JoinList(*failed));
    co_yield engine::WaitForSecondsRealtime(retry);
    // Copied out and then cleared, because the next pass shares this list. Old entries left in it
    // would make that pass look failed even if all its loads succeeded.
    std::deque<std::string> again(failed->begin(), failed->end());
    failed->clear();
    // The next pass runs on the shared host as a routine of its own.
    engine::RoutineRunner::Start(GameCouroutine::Instance(), Pass(std::move(state), std::move(again)));
}

// ---- blocking ----------------------------------------------------------------------

std::function<void(const std::string&, const std::string&, const std::string&, const std::string&)>&
LoadingLevelAssetBlocking::ConfirmPage() {
    static std::function<void(const std::string&, const std::string&, const std::string&, const std::string&)> f;
    return f;
}

void LoadingLevelAssetBlocking::OpenConfirmPage(const std::string& title, const std::string& text,
                                                const std::string& confirm, const std::string& cancel) {
    UIModule* ui = UIModule::Instance();
    // Without a UI the notice goes to the log, so its text is not lost.
    if (!ui) {
        LogUtil::Error("[LoadingLevelAssetProcedure] no UIModule for the confirm page: " + title + " / " + text);
        return;
    }
    UICommonConfirmPageInitParam param;
    param.title = title;
    param.text = text;
    param.textConfirm = confirm;
    param.textCancel = cancel;
    // A confirm that only closes the notice: the dialog shows its confirm
    // button (and no cancel button), so the player can dismiss it.
    param.onConfirm = [] {};
    ui->OpenPage(E_UIPageType::UI_CommonConfirmPage, true, std::move(param)).Forget();
}

void LoadingLevelAssetBlocking::StartLoad(int level, std::function<void()> onSuccess, std::function<void()> onFailed,
                                          float timeOut, bool showTips) {
    // The local copy of the shared pointer goes into the callbacks below and keeps the state alive
    // for them.
    auto s = m_state;
    s->finish = false;
    s->showTips = showTips;
    s->onSuccess = std::move(onSuccess);
    s->onFailed = std::move(onFailed);
    s->startTime = engine::Time::realtimeSinceStartup();
    // Each start takes the next number, and the timer and load callbacks remember theirs. If start
    // 1 is followed by start 2, the timer of start 1 finds 2 where it expects 1 and does nothing.
    const uint64_t gen = ++s->generation;
    // Paired with the RemoveBlock in Success or Failed, which must use the same kind and name.
    BlockerDoor::AddBlock(BlockerDoor::Kind::Loading, "LoadingLevelAssetBlocking");
    LoadLevelAssetUtil::GetCurLevelNecessaryAssets(level, s->missing);
    // The timer is not cancelled on success; when it fires later in the same generation, Failed
    // sees the finish flag and returns.
    Quarn::MotionUtil::SetTimeOut([s, gen] {
        if (s->generation == gen) Failed(s);
    }, timeOut);
    // A copy, because a load that completes inside Load removes its address from the missing set,
    // which would upset a loop over the set itself.
    const std::vector<std::string> all = s->missing.Items();
    if (all.empty()) Success(s);
    for (const std::string& a : all)
        LoadLevelAssetUtil::Load(a, [s, a, gen](bool ok) {
            // A failed load is not retried or reported here. Its address stays in the missing set,
            // so the set never empties and the timeout ends the attempt.
            if (!ok || s->generation != gen) return;
            s->missing.Remove(a);
            if (s->missing.Empty()) Success(s);
        });
}

// The finish flag lets just one outcome through per start, whichever of Success and Failed comes
// first.
void LoadingLevelAssetBlocking::Success(const std::shared_ptr<State>& s) {
    if (s->finish) return;
    s->finish = true;
    LogUtil::Info("[LoadingLevelAssetProcedure]OnSuccess spendtime:" +
                  Fixed2(engine::Time::realtimeSinceStartup() - s->startTime));
    // Moved to a local and both slots cleared, so the state, which pending callbacks may keep
    // alive, no longer holds what the two closures captured.
    auto cb = std::move(s->onSuccess);
    s->onSuccess = nullptr;
    s->onFailed = nullptr;
    if (cb) cb();
    // Lifted after the callback returns, so the block still stands while the callback runs.
    BlockerDoor::RemoveBlock(BlockerDoor::Kind::Loading, "LoadingLevelAssetBlocking");
}

// Reached through the timer. The logged rest holds addresses that failed as well as those still
// loading; loads under way are not stopped, and a late one can still shrink the set but no longer
// leads to success.
void LoadingLevelAssetBlocking::Failed(const std::shared_ptr<State>& s) {
    if (s->finish) return;
    s->finish = true;
    LogUtil::Info("[LoadingLevelAssetProcedure]OnFailed rest:" + s->missing.Join());
    auto cb = std::move(s->onFailed);
    s->onSuccess = nullptr;
    s->onFailed = nullptr;
    if (cb) cb();
    BlockerDoor::RemoveBlock(BlockerDoor::Kind::Loading, "LoadingLevelAssetBlocking");
    if (s->showTips) {
        auto& open = ConfirmPage();
        const std::string title = LanguageUtil::GetText("ZYJZTS_1001"), text = LanguageUtil::GetText("ZYJZTS_1002"),
                          ok = LanguageUtil::GetText("ZYJZTS_1003"), cancel = LanguageUtil::GetText("ZYJZTS_1004");
        if (open) open(title, text, ok, cancel);
        else OpenConfirmPage(title, text, ok, cancel);
    }
}
