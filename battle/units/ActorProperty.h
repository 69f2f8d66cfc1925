// A snapshot of a unit's property values: one entry per property type with
// its base, its two deltas and the final value. Clone takes an instance from
// the shared pool of snapshots and copies every entry into it; a snapshot
// given back (Release) is cleared before the pool keeps it. Nothing in the
// battle takes snapshots today.
#pragma once

#include <array>
#include <memory>

#include "battle/units/BACmpt_Property.h"
#include "config/records/Enums.h"
#include "foundation/SimplePool.h"

struct ActorPropertyEntry {
    cfg::E_PropertyType propertyType = cfg::E_PropertyType::None;
    float baseValue = 0.0f;
    float fixedDeltaValue = 0.0f;
    float rateDeltaValue = 0.0f;
    float finalValue = 0.0f;
    bool operator==(const ActorPropertyEntry&) const = default;
};

class ActorProperty : public Quarn::IOnRelease {
public:
    std::array<ActorPropertyEntry, BACmpt_Property::kEntryCount> entries{};

    // A pooled instance holding a copy of every entry.
    std::unique_ptr<ActorProperty> Clone() const {
        std::unique_ptr<ActorProperty> copy = Pool().Get();
        copy->entries = entries;
        return copy;
    }
    // Gives a snapshot back to the pool (cleared; past the pool's limit it is dropped).
    static void Release(std::unique_ptr<ActorProperty> snapshot) { Pool().Release(std::move(snapshot)); }
    static Quarn::SimplePool<ActorProperty>& Pool() { return Quarn::StaticSimplePool::GetPool<ActorProperty>(); }

    void OnRelease() override { entries = {}; }
};
