// The save database a finished game process left behind, read and written
// directly (SQLite, one key-value table "kv"), for the app's journey tests.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace savefile {

// The stored document under `key`; a discarded value when the save, the key
// or its JSON is missing.
inline nlohmann::json Read(const std::filesystem::path& save, const std::string& key) {
    sqlite3* db = nullptr;
    std::string text;
    if (sqlite3_open_v2(save.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW) text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return nlohmann::json::parse(text, nullptr, false);
}

// Stores `value` under `key`; false when the save could not take it.
inline bool Store(const std::filesystem::path& save, const std::string& key, const nlohmann::json& value) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(save.c_str(), &db) == SQLITE_OK;
    sqlite3_stmt* stmt = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv VALUES(?1, ?2)", -1, &stmt, nullptr) == SQLITE_OK;
    if (ok) {
        const std::string text = value.dump();
        sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, text.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ok;
}

}  // namespace savefile
