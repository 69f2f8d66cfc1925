/*
 * Copies the running battle, read through the interface in ProgressNeighbours, into the loaded
 * progress document and writes that document through its strategy. A snapshot fills the plain
 * fields, then the board, the buffs and the hand; only the hand step writes, so it has to come
 * last. Each of these steps fetches the document and the battle again and copes with either being
 * null. Closing a snapshot keeps its contents but marks it as not resumable.
 */
#include <algorithm>
#include <string>

#include "foundation/LogSystem.h"
#include "player/save/ProgressNeighbours.h"
#include "player/save/ProgressSaveData.h"
#include "player/save/SaveDataModule.h"

namespace {
IProgressBattle* Battle() { return ProgressNeighbours::Get().battle; }
void SaveDocument() {
    if (SaveDataModule* m = SaveDataModule::Instance()) m->progressStrategy.SaveData();
}
}  // namespace

ProgressSaveData* ProgressHelper::Data() {
    SaveDataModule* m = SaveDataModule::Instance();
    return m ? m->progressStrategy.Data() : nullptr;
}

// Wave index 0 is still resumable; only a negative index is refused. An unset tutorial hook or a
// missing battle blocks nothing, so a stored snapshot can be judged with no battle installed.
bool ProgressHelper::IsValid() {
    ProgressSaveData* d = Data();
    if (d == nullptr || !d->IsValid || d->WaveIndex < 0) return false;
    const ProgressNeighbours& n = ProgressNeighbours::Get();
    if (n.forceTeach && n.forceTeach()) return false;
    if (n.battle && n.battle->isExitGame()) return false;
    return true;
}

void ProgressHelper::SaveData() {
    ProgressSaveData* d = Data();
    IProgressBattle* b = Battle();
    if (d == nullptr || b == nullptr || !b->HasBoard()) {
        // A snapshot without its board would resume a battle onto stale cells:
        // the stored one stays as it was.
        LogUtil::Error("battle progress not saved: " +
                       std::string(d == nullptr ? "the progress document is not loaded"
                                   : b == nullptr ? "no battle"
                                                  : "the battle has no board"));
        return;
    }
    d->PassID = b->passID();
    d->WaveIndex = b->waveIndex();
    d->CrystalNumber = b->crystalNumber();
    d->PlayerLiveNumber = b->playerLiveNumber();
    d->CombineTowerCount = b->CombineTowerCount();
    d->IsValid = true;
    SaveMap();
    SaveBuffs();
    SaveCard();
    LogUtil::Info("[ProgressHelper] battle saved: " + Describe());
}

std::string ProgressHelper::Describe() {
    IProgressBattle* b = Battle();
    if (b == nullptr) return "no battle";
    std::string out = "level " + std::to_string(b->passID()) + " wave " + std::to_string(b->waveIndex()) + ", crystals " +
                      std::to_string(b->crystalNumber()) + ", lives " + std::to_string(b->playerLiveNumber()) + ", towers [";
    const char* sep = "";
    if (b->HasBoard())
        for (int32_t x = 0; x < b->Width(); ++x)
            for (int32_t y = 0; y < b->Height(); ++y) {
                if (!b->ValidIndex(x, y)) continue;
                const ProgressCell cell = b->GetCell(x, y);
                // Obstacles are left out of this text, although SaveMap stores them.
                if (!cell.occupied || cell.isObstacle) continue;
                out += sep + std::to_string(cell.unitId) + " L" + std::to_string(cell.preHierarchy) + "@" +
                       std::to_string(x) + "," + std::to_string(y);
                sep = " ";
            }
    out += "], hand [";
    sep = "";
    if (b->BattleScreenOpen())
        for (const ProgressHandCard& c : b->HandCards()) {
            // The price is cut to a whole number here: 12.9 shows as 12, while SaveCard keeps the
            // fraction.
            out += sep + std::to_string(c.tower.TowerId) + " L" + std::to_string(c.tower.TowerLevel) + " " +
                   std::to_string(static_cast<int64_t>(c.buyPrice));
            sep = " ";
        }
    out += "], cards [";
    sep = "";
    for (const ProgressBuff& buff : b->RunningBuffs()) {
        out += sep + buff.key + " x" + std::to_string(buff.layers);
        sep = " ";
    }
    return out + "]";
}

// Reuses the entries already in the document. n counts the valid cells column by column, an entry
// is appended when n reaches the size, and a tail left by a larger board is cut at the end. On a 3
// by 2 board whose cell 1,1 is invalid, five entries remain and cell 2,0 lands at position 3.
void ProgressHelper::SaveMap() {
    ProgressSaveData* d = Data();
    IProgressBattle* b = Battle();
    if (d == nullptr || b == nullptr || !b->HasBoard()) return;
    size_t n = 0;
    for (int32_t x = 0; x < b->Width(); ++x)
        for (int32_t y = 0; y < b->Height(); ++y) {
            if (!b->ValidIndex(x, y)) continue;
            if (n >= d->grids.size()) d->grids.emplace_back();
            GridSaveData& g = d->grids[n];
            ProgressCell cell = b->GetCell(x, y);
            g.indexX = x;
            g.indexY = y;
            // Follows the cell's mode, not its occupant: an empty cell in Build mode is stored
            // with isNull and isTower both false.
            g.isNull = cell.mode == ProgressGridMode::None;
            // Because entries are reused, an empty cell has to clear every occupant field, or a
            // unit from an earlier snapshot would stay in it.
            if (!cell.occupied) {
                g.isTower = g.isObstacle = g.isAD = g.isRun = false;
                g.crystalNumber = 0;
                g.Hp = 0.0f;
                g.unitID = g.hierarchy = 0;
            } else {
                // Set for any occupant, obstacles too; isObstacle tells them apart.
                g.isTower = true;
                g.isObstacle = cell.isObstacle;
                g.isAD = cell.isAD;
                g.crystalNumber = cell.buyPrice;
                g.Hp = cell.health;
                g.hierarchy = cell.preHierarchy;
                g.unitID = cell.unitId;
                g.isRun = cell.running;
            }
            ++n;
        }
    d->grids.resize(n);
}

// A buff with 3 layers stores its key three times in a row; a count of zero or less still stores
// it once.
void ProgressHelper::SaveBuffs() {
    ProgressSaveData* d = Data();
    IProgressBattle* b = Battle();
    if (d == nullptr) return;
    d->buffs.clear();
    if (b != nullptr)
        for (const ProgressBuff& buff : b->RunningBuffs())
            for (int32_t i = 0; i < std::max<int32_t>(buff.layers, 1); ++i) d->buffs.push_back(buff.key);
}

// Stored keys A, B, A give A with 2 layers, then B with 1.
std::vector<ProgressBuff> ProgressHelper::SavedBuffs() {
    std::vector<ProgressBuff> out;
    ProgressSaveData* d = Data();
    if (d == nullptr) return out;
    for (const std::string& key : d->buffs) {
        auto it = std::find_if(out.begin(), out.end(), [&](const ProgressBuff& b) { return b.key == key; });
        if (it == out.end()) out.push_back(ProgressBuff{key, 1});
        else ++it->layers;
    }
    return out;
}

// With no battle or a closed battle screen the stored hand becomes empty, and the document is
// still written.
void ProgressHelper::SaveCard() {
    ProgressSaveData* d = Data();
    IProgressBattle* b = Battle();
    if (d == nullptr) return;
    d->cards.clear();
    if (b != nullptr && b->BattleScreenOpen())
        for (const ProgressHandCard& c : b->HandCards()) d->cards.push_back(CardSaveData{c.buyPrice, false, c.tower});
    SaveDocument();
}

void ProgressHelper::SaveCarryCards() {
    ProgressSaveData* d = Data();
    TowerSaveData* towers = SaveDataModule::TowerSave();
    if (d == nullptr) return;
    d->carryCards.clear();
    if (towers != nullptr) d->carryCards = towers->CarryTowerDatas;
}

// The snapshot is closed before the task hook runs, so a hook that asks IsValid already gets
// false. The counts are reported before they are zeroed, and they are zeroed even when no hook is
// set.
void ProgressHelper::Invalid() {
    ProgressSaveData* d = Data();
    if (d == nullptr) return;
    d->IsValid = false;
    if (auto& report = ProgressNeighbours::Get().updateTaskProgress) {
        report(cfg::E_AllTaskType::KillMonster, d->KillMonsterCount);
        report(cfg::E_AllTaskType::CarnivalKillMonster, d->KillMonsterCount);
        report(cfg::E_AllTaskType::CarnivalKillBoss, d->KillBossCount);
    }
    d->KillMonsterCount = 0;
    d->KillBossCount = 0;
    SaveDocument();
}
