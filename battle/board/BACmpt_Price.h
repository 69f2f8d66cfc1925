// What a tower cost in crystals and what it sells for. The spawner sets the
// price (the card's price, a saved cell's crystals, a spawn helper's
// argument); a merge adds the consumed tower's price to the survivor's. The
// selling share comes from the tower's row (1 for a unit without one).
#pragma once

#include "battle/units/BattleActor.h"
#include "framework/core/ActorComponent.h"

class BACmpt_Price : public ActorComponent<BattleActor> {
public:
    BACmpt_Price() = default;
    BACmpt_Price(const BACmpt_Price& o) : ActorComponent<BattleActor>(o) {}

    // Crystals paid; 0 after release.
    int buyPrice = 0;
    // Share of the price returned on selling: the tower row's RecycleFactor,
    // 1 for a unit without a tower row.
    float recycleFactor = 1.0f;

    int BuyPrice() const { return buyPrice; }
    void SetBuyPrice(int value) { buyPrice = value; }
    // recycleFactor x buyPrice, truncated toward zero.
    int RecyclePrice() const { return static_cast<int>(recycleFactor * static_cast<float>(buyPrice)); }

    void OnInitEnd() override;
    // A pooled unit starts its next life unpaid.
    void OnRelease() override { buyPrice = 0; }

    static BACmpt_Price* Of(const BattleActor* unit) { return unit ? unit->priceCmpt : nullptr; }
};
