// One persisted document: loads its record once from the key-value store,
// keeps the live record and writes the whole record back on request.
//
// Load: an absent key gives a fresh record with InitData (debug line
// "LoadLocalDataStrategy: Data Is Null. Key is <key>"); a stored text that
// cannot be read is logged ("数据转换失败: <reason>") and moved aside under
// "<key>.unreadable-<UTC time>" before a fresh record with InitData replaces
// it; then AfterLoadData and the load callbacks run. A store that cannot be
// asked leaves the document unloaded (logged) and a later LoadData tries
// again. A member stored as null keeps the record's default.
//
// Save: nothing while the record is not loaded; otherwise BeforeSave, the
// text, and one committed write. A failure is logged and the record keeps its
// changes for the next save, and the save module retries (ReportWriteFailure).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Task.h"
#include "player/save/ISaveData.h"
#include "player/save/PlayerPrefsSystem.h"
#include "player/save/SaveJson.h"

class IDataStrategy {
public:
    virtual ~IDataStrategy() = default;
    virtual void LoadData() = 0;
    virtual void SaveData() = 0;
};

namespace savestore {
// Debug line of an absent document.
void LogAbsent(const std::string& key);
// Error of a store that could not be asked; `what` names the step.
void LogStoreError(const std::string& key, const std::string& what, const std::string& message);
// Logs the unreadable text's reason and moves the stored value aside.
// Returns false (logged) when it could not be moved: the caller must not
// write the key then.
bool KeepUnreadable(PlayerPrefsSystem& store, const std::string& key, const std::string& reason);
// The backup key for a document now: "<key>.unreadable-<yyyyMMddTHHmmssfffZ>"
// (a counter is added when that key is taken).
std::string BackupKey(PlayerPrefsSystem& store, const std::string& key);
void LogSaveError(const std::string& key, const std::string& message);
// A write the store refused (or no store to write to): the save module, the
// listener while it runs, retries and tells the player. Not for a text that
// could not be built, which a retry would not mend.
void ReportWriteFailure(const std::string& key);
void SetWriteFailureListener(std::function<void(const std::string& key)> listener);
void LogCallbackError(const std::string& key, const std::string& message);
}  // namespace savestore

template <class T>
class DataStrategy : public IDataStrategy {
public:
    using Callback = std::function<void()>;

    explicit DataStrategy(std::string key) : m_key(std::move(key)) {}
    DataStrategy(const DataStrategy&) = delete;
    DataStrategy& operator=(const DataStrategy&) = delete;

    const std::string& key() const { return m_key; }
    // The live record; null until the load completes.
    T* Data() const { return m_data.get(); }
    bool Loaded() const { return m_loaded; }
    bool loading() const { return m_loading; }
    // Why the last load did not complete (empty when it did or none ran).
    const std::string& LoadError() const { return m_loadError; }
    // The stored text could not be kept aside: this document is not written
    // in this process, so the player's data stays as it was.
    bool WriteBlocked() const { return m_writeBlocked; }

    void LoadData() override {
        if (m_loading) return;
        m_loading = true;
        LoadAsync().Forget();
    }

    void SaveData() override {
        std::optional<std::string> text = PrepareSave();
        if (!text) return;
        PlayerPrefsSystem* store = PlayerPrefsDoor::SaveSystem();
        if (store == nullptr) {
            savestore::LogSaveError(m_key, "no key-value store");
            savestore::ReportWriteFailure(m_key);
            return;
        }
        try {
            store->SetStringAsyns(m_key, *text).Forget();
        } catch (const std::exception& e) {
            savestore::LogSaveError(m_key, e.what());
            savestore::ReportWriteFailure(m_key);
        }
    }

    // BeforeSave and the stored text, or nothing (not loaded, blocked, or an
    // error, which is logged). For saves of several documents at once.
    std::optional<std::string> PrepareSave() {
        if (!m_data) return std::nullopt;
        if (m_writeBlocked) {
            // Said once: the periodic save asks every 5 seconds.
            if (!m_blockLogged)
                savestore::LogSaveError(m_key, "not written: its unreadable stored text could not be kept aside");
            m_blockLogged = true;
            return std::nullopt;
        }
        try {
            m_data->BeforeSave();
            return WriteSaveText(*m_data);
        } catch (const std::exception& e) {
            savestore::LogSaveError(m_key, e.what());
            return std::nullopt;
        }
    }

    // Runs once when the load completes; a callback added after that is
    // never called (test Loaded first). The handle removes it.
    int OnLoad(Callback callback) {
        int handle = ++m_nextHandle;
        m_onLoad.emplace_back(handle, std::move(callback));
        return handle;
    }
    void OffLoad(int handle) {
        for (auto it = m_onLoad.begin(); it != m_onLoad.end(); ++it)
            if (it->first == handle) {
                m_onLoad.erase(it);
                return;
            }
    }

private:
    engine::Task<> LoadAsync() {
        PlayerPrefsSystem* store = PlayerPrefsDoor::SaveSystem();
        if (store == nullptr) {
            Unloaded("open", "no key-value store");
            co_return;
        }
        bool has = false;
        std::string error;
        try {
            has = co_await store->HasKeyAsyns(m_key);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!error.empty()) {
            Unloaded("has key", error);
            co_return;
        }
        std::unique_ptr<T> record;
        if (!has) {
            savestore::LogAbsent(m_key);
        } else {
            std::string text;
            try {
                text = co_await store->GetStringAsyns(m_key);
            } catch (const std::exception& e) {
                error = e.what();
            }
            if (!error.empty()) {
                Unloaded("get", error);
                co_return;
            }
            try {
                record = std::make_unique<T>();
                if (text.empty()) throw SaveFormatError(m_key + ": the stored text is empty");
                ReadSaveText(text, *record, m_key);
            } catch (const std::exception& e) {
                record.reset();
                if (!savestore::KeepUnreadable(*store, m_key, e.what())) m_writeBlocked = true;
            }
        }
        if (!record) {
            record = std::make_unique<T>();
            // A first-run step that fails (a neighbour's hook) still leaves a
            // record: the load completes, so nothing waits for it for ever.
            try {
                record->InitData();
            } catch (const std::exception& e) {
                savestore::LogCallbackError(m_key, std::string("first-run values: ") + e.what());
            }
        }
        m_data = std::move(record);
        m_loaded = true;
        m_loadError.clear();
        try {
            m_data->AfterLoadData();
        } catch (const std::exception& e) {
            savestore::LogCallbackError(m_key, e.what());
        }
        // Callbacks added meanwhile run too; each runs once.
        std::vector<std::pair<int, Callback>> callbacks;
        callbacks.swap(m_onLoad);
        for (auto& [handle, cb] : callbacks) {
            try {
                if (cb) cb();
            } catch (const std::exception& e) {
                savestore::LogCallbackError(m_key, e.what());
            }
        }
    }

    void Unloaded(const std::string& what, const std::string& message) {
        m_loadError = message;
        m_loading = false;
        savestore::LogStoreError(m_key, what, message);
    }

    std::string m_key;
    std::unique_ptr<T> m_data;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_writeBlocked = false;
    bool m_blockLogged = false;
    std::string m_loadError;
    std::vector<std::pair<int, Callback>> m_onLoad;
    int m_nextHandle = 0;
};
