// Units by guid: an open-addressing table (linear probing, deletion by
// shifting the run back), so the lookups every handle check makes cost one
// probe into one flat array instead of a hash-node chase. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <class T>
class GuidTable {
public:
    // False (and nothing changed) when the guid is there already.
    bool Insert(int32_t guid, T* value) {
        if ((m_count + 1) * 2 > m_slots.size()) Grow();
        size_t i = Home(guid);
        while (m_slots[i].used) {
            if (m_slots[i].key == guid) return false;
            i = (i + 1) & m_mask;
        }
        m_slots[i] = {guid, true, value};
        ++m_count;
        return true;
    }
    T* Find(int32_t guid) const {
        const Slot* e = Locate(guid);
        return e ? e->value : nullptr;
    }
    bool Contains(int32_t guid) const { return Locate(guid) != nullptr; }
    bool Erase(int32_t guid) {
        if (m_count == 0) return false;
        size_t i = Home(guid);
        while (m_slots[i].used && m_slots[i].key != guid) i = (i + 1) & m_mask;
        if (!m_slots[i].used) return false;
        // Moves back every later entry of the run that may sit in the hole.
        size_t hole = i;
        for (size_t j = (hole + 1) & m_mask; m_slots[j].used; j = (j + 1) & m_mask) {
            const size_t home = Home(m_slots[j].key);
            // The entry at j may move to the hole when its home is not in (hole, j].
            const bool between = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (!between) {
                m_slots[hole] = m_slots[j];
                hole = j;
            }
        }
        m_slots[hole] = {};
        --m_count;
        return true;
    }
    size_t Count() const { return m_count; }
    void Clear() {
        m_slots.assign(m_slots.size(), Slot{});
        m_count = 0;
    }

private:
    struct Slot {
        int32_t key = 0;
        bool used = false;
        T* value = nullptr;
    };
    size_t Home(int32_t guid) const {
        return static_cast<size_t>((static_cast<uint32_t>(guid) * 2654435769u) >> m_shift) & m_mask;
    }
    const Slot* Locate(int32_t guid) const {
        if (m_count == 0) return nullptr;
        for (size_t i = Home(guid); m_slots[i].used; i = (i + 1) & m_mask)
            if (m_slots[i].key == guid) return &m_slots[i];
        return nullptr;
    }
    void Grow() {
        std::vector<Slot> old = std::move(m_slots);
        const size_t size = old.empty() ? 64 : old.size() * 2;
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
        m_shift = 32;
        for (size_t s = size; s > 1; s >>= 1) --m_shift;
        m_count = 0;
        for (const Slot& e : old)
            if (e.used) Insert(e.key, e.value);
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
    size_t m_mask = 0;
    uint32_t m_shift = 32;
};
