// STAND-IN for the price component (BACmpt_Price), which a later issue builds
// with the lifetime and health-display components. It keeps what the hand
// and the tower drops need: the crystals a tower cost and its selling price.
// The real component replaces this file and keeps these names.
#pragma once

#include "battle/units/BattleActor.h"
#include "framework/core/ActorComponent.h"

class BACmpt_Price : public ActorComponent<BattleActor> {
public:
    BACmpt_Price() = default;
    BACmpt_Price(const BACmpt_Price& o) : ActorComponent<BattleActor>(o) {}

    int buyPrice = 0;
    // Share of the price returned on selling: the tower row's RecycleFactor,
    // 1 for a unit without a tower row.
    float recycleFactor = 1.0f;

    int BuyPrice() const { return buyPrice; }
    void SetBuyPrice(int value) { buyPrice = value; }
    // recycleFactor x buyPrice, truncated toward zero.
    int RecyclePrice() const { return static_cast<int>(recycleFactor * static_cast<float>(buyPrice)); }

    void OnInitEnd() override;
    void OnRelease() override { buyPrice = 0; }

    static BACmpt_Price* Of(const BattleActor* unit) { return unit ? unit->priceCmpt : nullptr; }
};
