/*
 * Condenses the registered units into one 64-bit hash, or into text lines for reading. Both forms
 * walk the same guid-sorted list, because the hash depends on the order in which bytes are fed.
 * The caller may pass its own hasher to chain units with other state.
 */
#include "battle/units/BattleDigest.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleSys_Unit.h"
#include "config/records/UnitConfig.h"
#include "engine/core/Transform.h"

void BattleDigestHasher::AddBytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    // FNV-1a xors the byte in before multiplying; the product wraps modulo 2^64 by unsigned
    // arithmetic.
    for (size_t i = 0; i < size; ++i) {
        m_hash ^= p[i];
        m_hash *= 1099511628211ull;
    }
}

namespace {
std::vector<BattleActor*> ByGuid(const BattleSys_Unit* registry) {
    std::vector<BattleActor*> units;
    if (!registry) return units;
    units = registry->AllUnits();
    // Sorts a local copy, so the registry's own order neither matters nor changes.
    std::sort(units.begin(), units.end(), [](BattleActor* a, BattleActor* b) { return a->GUID() < b->GUID(); });
    return units;
}
}  // namespace

void BattleDigest::AddUnits(BattleDigestHasher& h, const BattleSys_Unit* registry) {
    for (BattleActor* u : ByGuid(registry)) {
        h.AddInt(u->GUID());
        h.AddInt(u->campId);
        h.AddInt(u->config ? u->config->Id : 0);
        engine::Vector3 p = u->transform()->position();
        h.AddFloat(p.x);
        h.AddFloat(p.y);
        h.AddFloat(p.z);
        h.AddFloat(u->moveDistance);
        // A unit without the component adds nothing here, not even a marker.
        if (const BACmpt_Property* prop = u->propertyCmpt) {
            h.AddInt(prop->BattleFlags());
            for (int i = 0; i < BACmpt_Property::kEntryCount; ++i) {
                PropertyEntry e = prop->Entry(static_cast<cfg::E_PropertyType>(i));
                h.AddFloat(e.baseValue);
                h.AddFloat(e.fixedDeltaValue);
                h.AddFloat(e.rateDeltaValue);
            }
        }
    }
}

// A null or empty registry yields the hasher's starting value.
uint64_t BattleDigest::Units(const BattleSys_Unit* registry) {
    BattleDigestHasher h;
    AddUnits(h, registry);
    return h.Value();
}

std::string BattleDigest::DescribeUnits(const BattleSys_Unit* registry) {
    std::string out;
    char line[256];
    for (BattleActor* u : ByGuid(registry)) {
        engine::Vector3 p = u->transform()->position();
        float hp = u->propertyCmpt ? u->propertyCmpt->Get(cfg::E_PropertyType::HP) : 0.0f;
        // Four decimals, and only HP among the properties: two runs can differ in hash yet print
        // the same lines.
        std::snprintf(line, sizeof line, "guid=%d camp=%d unit=%s pos=(%.4f,%.4f,%.4f) hp=%.4f\n", u->GUID(), u->campId,
                      u->config ? u->config->Key.c_str() : "?", p.x, p.y, p.z, hp);
        out += line;
    }
    return out;
}
