// A small digest of the battle's state that tests compare between two runs of
// the same seed, data and inputs (a divergence shows as a different hash).
// Units contribute their guid, camp, unit row, position and every property
// entry with the battle flags, in guid order. Other parts of the battle add
// their own state to the same hasher (crystals, lives, wave, buffs...).
// Costs nothing unless asked for.
#pragma once

#include <cstdint>
#include <string>

class BattleSys_Unit;

class BattleDigestHasher {
public:
    void AddBytes(const void* data, size_t size);
    void AddInt(int64_t v) { AddBytes(&v, sizeof v); }
    // By bit pattern, so -0 and 0 differ and every change shows.
    void AddFloat(float v) { AddBytes(&v, sizeof v); }
    void AddText(const std::string& s) {
        AddInt(static_cast<int64_t>(s.size()));
        AddBytes(s.data(), s.size());
    }
    uint64_t Value() const { return m_hash; }

private:
    uint64_t m_hash = 1469598103934665603ull;  // FNV-1a
};

struct BattleDigest {
    // Adds every registered unit of the registry (none when it is null).
    static void AddUnits(BattleDigestHasher& hasher, const BattleSys_Unit* registry);
    static uint64_t Units(const BattleSys_Unit* registry);
    // One line per unit, for a readable diff when two digests differ.
    static std::string DescribeUnits(const BattleSys_Unit* registry);
};
