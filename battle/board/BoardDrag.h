// Board input: the put-down, gain-pairing and swap checks of a dragged tower,
// the tower drag itself (a placed tower picked up, moved across the board and
// dropped), unit taps, and the board's touch surface (Ground) that finds the
// unit under the finger.
//
// What happens at a drop (place, merge, swap, sell, return) is the battle
// screen's decision, made on EndDragBattleUnit from these checks. Only one
// tower drag runs at a time. A cancelled drag (CancelAllTouch, a cancelled
// touch) puts the tower back on its cell: no drop, no EndDragBattleUnit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "battle/units/BattleActor.h"
#include "engine/core/Math.h"
#include "engine/ui/EventSystem.h"

class Grid;

namespace BattleUtil {

// May `battle` be put down with its footprint origin at `originIndex`: every
// footprint cell a free build cell, or every one holding a merge partner
// (same unit, same merge level, partner not at level 3 nor at its top) or a
// gain-tower pairing. A tower one level below its top whose kind has no
// fourth merge chosen is refused everywhere.
bool CheckPutIn(const BattleActor& battle, engine::Vector2Int originIndex);
// May `battle` pair with the occupant of `grid` as gain tower and carrier.
bool CheckGain(const BattleActor& battle, const Grid& grid);
// May the two towers swap cells: both player towers without a bubble, A not
// a source wheel, footprints alike offset by offset.
bool CheckSwap(const BattleActor* battleA, const BattleActor* battleB);
// Tints the cells of `battle`'s footprint at `originIndex`: back to white when
// `revert`, else green when `canUse`, else red.
void SetGridBodyColor(engine::Vector2Int originIndex, const BattleActor& battle, bool canUse, bool revert);
// The units collected by the last CheckPutIn (occupants of the footprint).
const std::vector<const BattleActor*>& CacheBattleList();

}  // namespace BattleUtil

// What the drag checks and taps read of the player's save, the tables and the
// services; the battle flow binds them. Unbound: no fourth-merge guard, no
// level-5 merge, no advertisement.
struct DragNeighbours {
    // TowerSaveData.GetTowerDataById(id, All).FourthMergeIndex. Default 0.
    std::function<int(int towerId)> fourthMergeIndex;
    // GameSaveData.Level5Merge(towerId). Default false.
    std::function<bool(int towerId)> level5Merge;
    // AdsUtils.OpenAds(eventName, placement, callback). Default: nothing opens.
    std::function<void(const std::string& eventName, const std::string& placement, std::function<void(bool)> done)>
        openAds;
    static DragNeighbours& Get() {
        static DragNeighbours n;
        return n;
    }
    static void Reset() { Get() = DragNeighbours{}; }
};

// The drag of a placed tower. One runs at a time (s_SsDraging).
class BACmpt_Drag {
public:
    engine::Vector3 lastPosition;
    engine::Vector3 oldWorldPosition;
    engine::Vector2Int lastIndex{-1, -1};
    bool canUse = false;
    bool isDraging = false;
    bool freezingTime = false;
    float oldTimeScale = 1.0f;
    static inline bool s_SsDraging = false;

    BACmpt_Drag();
    ~BACmpt_Drag();
    BACmpt_Drag(const BACmpt_Drag&) = delete;
    BACmpt_Drag& operator=(const BACmpt_Drag&) = delete;

    // Picks the tower up; false (nothing happens) for a unit of the enemy
    // camp, one in an advertisement bubble, a source wheel, or while another
    // tower is dragged.
    bool OnBeginDrag(BattleActor& unit, engine::Vector3 pointerWorld);
    // Moves the tower to the pointer and tints the footprint under it.
    void OnDrag(engine::Vector3 pointerWorld);
    // The drop: restores the time scale and broadcasts EndDragBattleUnit.
    void OnEndDrag();
    // A cancelled drag: the tower goes back to its cell; no drop is reported.
    void Cancel();
    BattleActor* Unit() const { return m_unit.Actor(); }

private:
    void Finish();
    void OnCancelAllTouch() { Cancel(); }
    void OnFreezingTime(bool on) { freezingTime = on; }
    BattleActorUnit m_unit;
};

// Unit taps: a player unit in an advertisement bubble is freed by watching
// one (a tutorial tower at once); any other tappable unit toggles the focus
// target of the towers.
namespace BACmpt_Click {
void OnClick(BattleActor& unit);
}

// The board's touch surface: a full-screen, invisible input target behind the
// battle screen's widgets. It finds the unit under the pointer (the "Unit"
// layer collider nearest within touchRadius) and hands taps and drags to it.
class Ground : public engine::Component,
               public engine::IPointerClickHandler,
               public engine::IBeginDragHandler,
               public engine::IDragHandler,
               public engine::IEndDragHandler,
               public engine::IPointerCancelHandler {
public:
    Ground() = default;
    Ground(const Ground& o) : engine::Component(o), touchRadius(o.touchRadius) {}

    float touchRadius = 0.5f;

    // The unit whose collider on the layer "Unit" is nearest to the world
    // point within touchRadius, or none.
    BattleActor* FindUnit(engine::Vector3 worldPoint) const;
    // The main camera's world point of a screen position (z 0).
    static engine::Vector3 ScreenToWorld(engine::Vector2 screen);

    void OnPointerClick(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnPointerCancel(engine::PointerEventData& e) override;

    BACmpt_Drag& Drag() { return m_drag; }

private:
    BACmpt_Drag m_drag;
    bool m_dragging = false;
};
