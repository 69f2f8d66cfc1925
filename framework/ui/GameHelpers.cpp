/*
 * Gathers lookups and motion helpers for the game's pages: tag values, level and wave rows, random
 * player names, card limits, grid positions and tweens. The current level and wave come from
 * functions installed in UIKitHooks, and the rows from the loaded data tables. The current wave's
 * row and the list of base cards are kept in file-level variables, which ResetCache and ResetBases
 * clear. The tween helpers hold objects by weak reference, so an object destroyed on the way is
 * skipped.
 */
#include "framework/ui/GameHelpers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "foundation/ArrayUtil.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/PlayerRecords.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIKitHooks.h"

// Only single flags have an id: 8 gives 3, while a combination such as 3 gives -1. GetQualityById
// is the inverse and answers 0 for an id outside 0 to 4.
int TagHelper::GetQualityId(int32_t v) {
    switch (v) {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        case 8: return 3;
        case 16: return 4;
        default: return -1;
    }
}
int32_t TagHelper::GetQualityById(int id) { return id >= 0 && id <= 4 ? (1 << id) : 0; }
int TagHelper::GetRaceId(int32_t v) {
    switch (v) {
        case 32: return 0;
        case 64: return 1;
        case 128: return 2;
        // 224 is 32 + 64 + 128, all three races together. A pair such as 96 has no id.
        case 224: return 3;
        default: return -1;
    }
}
int TagHelper::GetTypeId(int32_t v) {
    switch (v) {
        case 1024: return 0;
        case 2048: return 1;
        case 4096: return 2;
        default: return -1;
    }
}

int LevelHelper::Level() {
    auto& f = UIKitHooks::Get().tempLevel;
    return f ? f() : 0;
}
int LevelHelper::Wave() {
    auto& f = UIKitHooks::Get().tempWave;
    return f ? f() : 0;
}

namespace {
const cfg::LevelWaveConfig* g_levelWaveConfig = nullptr;
int g_prevLevel = 0, g_prevWave = 0;
bool g_basesBuilt = false;
std::vector<const cfg::CardConfig*> g_bases;
const cfg::Tables* TablesOrNull() { return DataTableModule::Tables(); }
}  // namespace

const cfg::GlobalConfig* TableHelper::Global() {
    const cfg::Tables* t = TablesOrNull();
    return t ? &t->TblGlobal.Data() : nullptr;
}
const cfg::LevelConfig* TableHelper::CurLevelConfig() {
    const cfg::Tables* t = TablesOrNull();
    return t ? t->TblLevel.GetOrDefault(LevelHelper::Level()) : nullptr;
}
const cfg::LevelWaveConfig* TableHelper::CurWaveConfig() {
    int level = LevelHelper::Level(), wave = LevelHelper::Wave();
    // A null result is remembered like a found row, so the tables are searched again only when the
    // level or wave changes or after ResetCache. Level 0 with wave 0 matches the starting values
    // and gives null without a search.
    if (level == g_prevLevel && wave == g_prevWave) return g_levelWaveConfig;
    const cfg::LevelWaveConfig* found = nullptr;
    const cfg::Tables* t = TablesOrNull();
    const cfg::LevelConfig* row = t ? t->TblLevel.GetOrDefault(level) : nullptr;
    if (row && !row->WaveList.empty()) {
        // Waves count from 1 and are held inside the list: with 10 waves, wave 0 reads index 0 and
        // wave 12 reads index 9.
        int index = std::clamp(wave - 1, 0, static_cast<int>(row->WaveList.size()) - 1);
        found = t->TblLevelWave.GetOrDefault(row->WaveList[index]);
    }
    g_levelWaveConfig = found;
    g_prevLevel = level;
    g_prevWave = wave;
    return found;
}
void TableHelper::ResetCache() {
    g_levelWaveConfig = nullptr;
    g_prevLevel = g_prevWave = 0;
}

bool PersonalInfoHelper::IsEnglish() {
    IPlayerRecords* records = IPlayerRecords::Current();
    std::optional<int32_t> selected = records ? records->SelectedLanguage() : std::nullopt;
    int lang = selected.value_or(40);
    // Every language code but these three counts as English. Without records or a choice the code
    // is 40, so the answer is false.
    return !(lang == 6 || lang == 40 || lang == 41);
}
std::string PersonalInfoHelper::GetRandomFirstName() {
    // The table holds text keys, which are translated here. The tables must be loaded before any
    // of the random pickers is called.
    return LanguageUtil::GetText(::ArrayHelper::Random(TablesOrNull()->TblPersonalInfo.Data().FirstName));
}
std::string PersonalInfoHelper::GetRandomSecondName() {
    return LanguageUtil::GetText(::ArrayHelper::Random(TablesOrNull()->TblPersonalInfo.Data().SecondName));
}
std::string PersonalInfoHelper::GetRandomName() {
    std::string first = GetRandomFirstName();
    std::string second = GetRandomSecondName();
    return IsEnglish() ? first + " " + second : first + second;
}
std::string PersonalInfoHelper::GetRandomHeadIcon() {
    return ::ArrayHelper::Random(TablesOrNull()->TblPersonalInfo.Data().HeadIcon);
}

// The script variable named after the card's key raises or lowers the limit by its whole part:
// LvMax 5 with 2.9 gives 7.
int CardHelper::GetMaxLv(const cfg::CardConfig& config) {
    auto& f = UIKitHooks::Get().globalVarFloat;
    float extra = f ? f(config.Key + "_ExLvMax") : 0.0f;
    // NaN would pass through the clamp below, and converting it to int is undefined.
    if (!std::isfinite(extra)) extra = 0.0f;
    // A script value far beyond the int range is clamped, never converted out of range.
    const double sum = static_cast<double>(config.LvMax) + std::trunc(static_cast<double>(extra));
    return static_cast<int>(std::clamp(sum, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}
namespace {
void CreateBases() {
    if (g_basesBuilt) return;
    const cfg::Tables* t = TablesOrNull();
    if (!t) return;
    // Marked only once the tables are there, so a call made too early is tried again later.
    g_basesBuilt = true;
    for (const std::string& key : t->TblGlobal.Data().RaceBaseKey) g_bases.push_back(t->TblCard.GetByKey(key));
}
}  // namespace
bool CardHelper::IsBase(const cfg::CardConfig* card) {
    CreateBases();
    // Compares addresses, so a copy of a base card's row is not recognised. The null check keeps a
    // null card from matching a key that found no row.
    return card && std::find(g_bases.begin(), g_bases.end(), card) != g_bases.end();
}
bool CardHelper::IsBase(int id) {
    CreateBases();
    return std::any_of(g_bases.begin(), g_bases.end(), [&](const cfg::CardConfig* c) { return c && c->Id == id; });
}
bool CardHelper::IsBase(const std::string& key) {
    CreateBases();
    return std::any_of(g_bases.begin(), g_bases.end(), [&](const cfg::CardConfig* c) { return c && c->Key == key; });
}
void CardHelper::ResetBases() {
    g_bases.clear();
    g_basesBuilt = false;
}

// Finds a near-square grid with room for num: 9 gives 3 by 3, 6 gives 3 rows of 2, and 7 gives 3
// by 3 because 3 rows of 2 are too few. Zero gives 0 by 0, so callers must not divide by the
// result then.
void FormationHelper::GetSquareRowCol(int num, int& row, int& col) {
    float s = std::sqrt(static_cast<float>(num));
    int c = static_cast<int>(s);
    col = c;
    if (std::fabs(static_cast<float>(c) - s) < 0.00001f) {
        row = c;
        return;
    }
    row = c + 1;
    if (row * col < num) col = c + 1;
}

void FormationHelper::SquareFormation(int num, engine::Rect rect, float padding, std::vector<engine::Vector3>* result) {
    if (!result) return;
    result->clear();
    if (num <= 0) return;
    int row = 0, col = 0;
    GetSquareRowCol(num, row, col);
    // Only the width sets the cell size; the height just places the centre. Rows run along x and
    // columns along y. For 6 places, width 8 and padding 1, the cell is 2, with x offsets -2, 0, 2
    // and y offsets -1, 1.
    float cell = (rect.width - 2 * padding) / static_cast<float>(std::max(row, col));
    engine::Vector2 centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
    for (int i = 0; i < num; ++i) {
        int r = i / col, c = i % col;
        result->push_back({centre.x + cell * ((1 - row) * 0.5f + r), centre.y + cell * ((1 - col) * 0.5f + c), 0});
    }
}

// Places units in one grid per attack-range band. Positions come out by band, then by the first
// appearance of each identifier, so they do not follow the order of ids and may be fewer.
void FormationHelper::FormationIds(const std::vector<std::string>& ids, engine::Vector3 basePos, bool forward,
                                   engine::Vector2 squareSize, float squareInterval, const std::vector<float>& rangeLevel,
                                   std::vector<engine::Vector3>& result) {
    result.clear();
    // Counts per identifier, in the order identifiers first appear.
    std::vector<std::pair<std::string, int>> unitNum;
    for (const std::string& id : ids) {
        auto it = std::find_if(unitNum.begin(), unitNum.end(), [&](const auto& p) { return p.first == id; });
        if (it == unitNum.end()) unitNum.emplace_back(id, 1);
        else ++it->second;
    }
    float step = squareSize.y + squareInterval;
    if (forward) step = -step;
    const cfg::Tables* t = TablesOrNull();
    float offset = 0;
    for (size_t k = 0; k < rangeLevel.size(); ++k) {
        std::vector<std::pair<std::string, int>> band;
        for (const auto& [id, n] : unitNum) {
            const cfg::UnitConfig* u = t ? t->TblUnit.GetByKey(id) : nullptr;
            if (!u) continue;  // an identifier without a unit row takes no place
            float a = u->AtkRange;
            // Needs rangeLevel in ascending order. With levels 2 and 5, range 2 falls in the first
            // band, 3 in the second, and 6 gets no place.
            if (a <= rangeLevel[k] && (k == 0 || a > rangeLevel[k - 1])) band.emplace_back(id, n);
        }
        int total = 0;
        for (const auto& p : band) total += p.second;
        int row = 0, col = 0;
        GetSquareRowCol(total, row, col);
        // The outer rows lie on the square's edges: 3 rows over a size of 4 stand at -2, 0 and 2.
        // A single row stays in the centre, which also avoids dividing by zero.
        float dx = row == 1 ? 0 : squareSize.x / static_cast<float>(row - 1);
        float dy = col == 1 ? 0 : squareSize.y / static_cast<float>(col - 1);
        int j = 0;
        for (const auto& [id, n] : band)
            for (int m = 0; m < n; ++m, ++j) {
                int r = j / col, c = j % col;
                int c2 = forward ? c : col - 1 - c;
                result.push_back({basePos.x + dx * ((1 - row) * 0.5f + r), offset + basePos.y + dy * ((1 - col) * 0.5f + c2),
                                  basePos.z});
            }
        // An empty band takes no space, so the next one moves up into its place.
        if (!band.empty()) offset += step;
    }
}

engine::TweenHandle AnimHelper::MoveToTarget(const std::vector<engine::WeakRef<engine::GameObject>>& objects,
                                             engine::GameObject* target, float duration,
                                             std::function<void()> onComplete) {
    engine::WeakRef<engine::GameObject> t = target;
    auto handle = engine::TweenManager::Instance().To<float>(0.0f, 1.0f, duration, [objects, t](float p) {
        engine::GameObject* tg = t.Get();
        if (!tg) return;
        p = std::clamp(p, 0.0f, 1.0f);
        engine::Vector3 to = tg->transform()->position();
        for (const auto& w : objects)
            if (engine::GameObject* go = w.Get()) {
                engine::Vector3 from = go->transform()->position();
                // Each step starts from the position reached, not the first one, and follows a
                // moving target. From 0 to 10, steps at 0.25 and 0.5 give 2.5 and then 6.25; a
                // step at 1 lands on the target.
                go->transform()->SetPosition(from + (to - from) * p);
            }
    });
    handle.SetTarget(target);
    if (onComplete) handle.OnComplete(std::move(onComplete));
    return handle;
}

engine::TweenHandle AnimHelper::MoveToPosition(const std::vector<engine::WeakRef<engine::GameObject>>& objects,
                                               engine::Vector3 position, float duration) {
    std::vector<engine::Vector3> starts;
    // Objects already gone still get an entry, so that starts and objects share their indices.
    for (const auto& w : objects) starts.push_back(w.Get() ? w.Get()->transform()->position() : engine::Vector3{});
    return engine::TweenManager::Instance().To<float>(0.0f, 1.0f, duration, [objects, starts, position](float p) {
        p = std::clamp(p, 0.0f, 1.0f);
        for (size_t i = 0; i < objects.size(); ++i)
            if (engine::GameObject* go = objects[i].Get()) go->transform()->SetPosition(starts[i] + (position - starts[i]) * p);
    });
}

void TweenHelper::CreateAndFromTo(const CreateArgs& createArgs, const PosFromToArgs& args) {
    engine::WeakRef<engine::GameObject> parent = createArgs.parent;
    engine::Assets::LoadAsync<engine::Template>(createArgs.path, [parent, args](const engine::AssetResult<engine::Template>& r) {
        // A failed load ends here, without calling the callback.
        if (!r.ok) return;
        engine::GameObject* copy = r.asset->Instantiate(parent.Get() ? parent.Get()->transform() : nullptr);
        if (!copy) return;
        copy->transform()->SetPosition(args.start);
        engine::Vector3 d = args.start - args.end;
        float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Speed is distance per second: from (0, 0, 0) to (3, 4, 0) at speed 10 takes 0.5 seconds.
        float duration = args.speed > 0 ? distance / args.speed : 0.0f;
        engine::WeakRef<engine::GameObject> weak = copy;
        auto cb = args.callback;
        engine::TweenManager::Instance()
            .To<engine::Vector3>(args.start, args.end, duration,
                                 [weak](engine::Vector3 v) {
                                     if (auto* go = weak.Get()) go->transform()->SetPosition(v);
                                 })
            .SetTarget(copy)
            .OnComplete([weak, cb] {
                // The callback runs while the copy still exists. The copy is looked up again
                // afterwards, since the callback may have destroyed it.
                if (cb) cb();
                if (auto* go = weak.Get()) engine::Destroy(go);
            });
    });
}
