// The battle snapshot, stored as "ProgressData", and ProgressHelper, which
// takes it when a battle starts and at each wave start, says whether a battle can be resumed and
// closes it at the end of a battle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/save/ISaveData.h"
#include "player/save/ProgressNeighbours.h"
#include "player/save/SaveJson.h"
#include "player/save/SaveRecords.h"

// One board cell of the snapshot.
struct GridSaveData {
    int32_t indexX = 0;
    int32_t indexY = 0;
    int32_t unitID = 0;
    int32_t hierarchy = 0;
    bool isTower = false;
    bool isNull = false;
    bool isObstacle = false;
    int32_t crystalNumber = 0;
    bool isAD = false;
    float Hp = 0.0f;
    bool isRun = false;
    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("indexX", s.indexX);
        v.Field("indexY", s.indexY);
        v.Field("unitID", s.unitID);
        v.Field("hierarchy", s.hierarchy);
        v.Field("isTower", s.isTower);
        v.Field("isNull", s.isNull);
        v.Field("isObstacle", s.isObstacle);
        v.Field("crystalNumber", s.crystalNumber);
        v.Field("isAD", s.isAD);
        v.Field("Hp", s.Hp);
        v.Field("isRun", s.isRun);
    }
    bool operator==(const GridSaveData&) const = default;
};

// One hand card of the snapshot.
struct CardSaveData {
    float buyPrice = 0.0f;
    bool isUnLock = false;  // always written false, not read
    TowerData tower;
    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("buyPrice", s.buyPrice);
        v.Field("isUnLock", s.isUnLock);
        v.Field("tower", s.tower);
    }
    bool operator==(const CardSaveData&) const = default;
};

class ProgressSaveData : public ISaveData {
public:
    int32_t PassID = 0;
    int32_t WaveIndex = 0;
    int32_t CrystalNumber = 0;
    int32_t PlayerLiveNumber = 0;
    int32_t CombineTowerCount = 0;
    bool IsValid = false;
    std::vector<GridSaveData> grids;
    std::vector<CardSaveData> cards;
    std::vector<TowerData> carryCards;
    std::vector<std::string> buffs;
    int32_t KillMonsterCount = 0;
    int32_t KillBossCount = 0;

    ProgressSaveData() {
        grids.reserve(100);
        cards.reserve(4);
        carryCards.reserve(8);
        buffs.reserve(10);
    }

    template <class S, class V>
    static void Members(S& s, V& v) {
        v.Field("PassID", s.PassID);
        v.Field("WaveIndex", s.WaveIndex);
        v.Field("CrystalNumber", s.CrystalNumber);
        v.Field("PlayerLiveNumber", s.PlayerLiveNumber);
        v.Field("CombineTowerCount", s.CombineTowerCount);
        v.Field("IsValid", s.IsValid);
        v.Field("grids", s.grids);
        v.Field("cards", s.cards);
        v.Field("carryCards", s.carryCards);
        v.Field("buffs", s.buffs);
        v.Field("KillMonsterCount", s.KillMonsterCount);
        v.Field("KillBossCount", s.KillBossCount);
    }
};

// Main thread. Every operation does nothing (logged where it matters) while
// the progress document is not loaded.
class ProgressHelper {
public:
    // The progress strategy's record; null before its loading step.
    static ProgressSaveData* Data();
    // A resumable battle: an open snapshot (also one of the first wave, taken
    // when the battle started: the stamina it cost is not lost to a kill),
    // no forced tutorial unfinished and the battle not left through its menu.
    static bool IsValid();
    // Takes the snapshot of the running battle and saves the document;
    // without a loaded document, a battle or its board nothing changes (logged).
    static void SaveData();
    static void SaveMap();
    // The running battle-wide buffs: each key once per layer, so the stored
    // list of keys keeps the layer counts.
    static void SaveBuffs();
    // The saved buffs for a resume: one entry per key, in the order the keys
    // first appear, with its layer count (the number of times it is listed).
    // Restoring adds the layers without re-running one-shot effects.
    static std::vector<ProgressBuff> SavedBuffs();
    // Ends by saving the document.
    static void SaveCard();
    // Copies the carried towers into carryCards (no save).
    static void SaveCarryCards();
    // Closes the snapshot, reports and clears the kill counts, saves.
    static void Invalid();
    // The running battle as the snapshot takes it, read from the battle
    // itself: "level P wave W, crystals C, lives L, towers [ID L<level>@X,Y
    // ...], hand [ID L<level> <price> ...], cards [KEY x<layers> ...]"; the
    // developer log shows it at each snapshot and at a resume.
    static std::string Describe();
};
