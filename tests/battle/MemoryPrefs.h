// The save documents in memory, for a battle run without a save file.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "player/save/PlayerPrefsSystem.h"

// Keeps each document as a string in an ordered map and answers every override from that map, so
// nothing is written to disk and all of it is gone with the object. A key that was never set reads
// as an empty string.
class BattleMemoryPrefs : public PlayerPrefsSystem {
public:
    std::map<std::string, std::string> values;
    std::string GetString(const std::string& key) override {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    void SetString(const std::string& key, const std::string& str) override { values[key] = str; }
    bool HasKey(const std::string& key) override { return values.count(key) > 0; }
    void SetStrings(const Pairs& pairs) override {
        for (const auto& [k, v] : pairs) values[k] = v;
    }
    void MoveString(const std::string& from, const std::string& to) override {
        // A missing `from` still leaves an empty entry under `to`.
        values[to] = GetString(from);
        values.erase(from);
    }
    std::vector<std::string> KeysWithPrefix(const std::string& prefix) override {
        std::vector<std::string> out;
        for (const auto& [k, v] : values)
            if (k.rfind(prefix, 0) == 0) out.push_back(k);
        return out;
    }
};
