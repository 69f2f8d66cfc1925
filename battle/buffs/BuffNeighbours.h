// What the buffs and their effects call of battle parts that stand above them
// or are not built yet: the effect objects of the unit view, the three-for-one
// page and the towers' prices. Each hook is bound by the library that owns the
// behaviour when it installs itself; an unbound hook keeps the documented
// default, so the buffs work on their own in tests and until those parts land.
#pragma once

#include <functional>
#include <string>

class Actor;
class BattleActor;
namespace engine {
class Object;
}

struct BuffNeighbours {
    // BattleSys_VFX.SpawnFx at the unit's position, parented to its guid, with
    // the life time `killTime` (negative: until removed); the effect object,
    // or none. Default: none.
    std::function<engine::Object*(BattleActor& unit, const std::string& vfxRes, float killTime)> spawnFx;
    // BattleSys_VFX.RecycleFx(fx, 0). Default: nothing.
    std::function<void(engine::Object* fx)> recycleFx;
    // ActorCmpt_VFX.RemoveVFX(vfxRes) on the unit. Default: nothing.
    std::function<void(BattleActor& unit, const std::string& vfxRes)> removeVfx;
    // Opens UI_GachaPage_ThreeForOne (20900) with the quality range, input
    // blocked while it loads, not awaited. Default: nothing.
    std::function<void(int minQuality, int maxQuality)> openThreeForOne;
    // BACmpt_Price.buyPrice of a tower. Default: 0.
    std::function<int(const BattleActor& unit)> buyPrice;
    // Destroys `actor` when it is a configuration bullet; false for any other
    // kind. Default: false.
    std::function<bool(Actor& actor)> destroyBullet;

    static BuffNeighbours& Get() {
        static BuffNeighbours n;
        return n;
    }
    static void Reset() { Get() = BuffNeighbours{}; }
};
