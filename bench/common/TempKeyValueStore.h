// A key-value store opened in a fresh temporary directory for benchmarks and
// removed with it afterwards. Durability argument: 0 = PowerLoss (fsync per
// commit), anything else = ProcessCrash.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/platform/KeyValueStore.h"

namespace bench {

class TempKeyValueStore {
public:
    // `prefix` names the temporary directory ("<tmp>/<prefix>-XXXXXX").
    TempKeyValueStore(const std::string& prefix, int durability) {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/" + prefix + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        engine::KeyValueStoreSettings settings;
        settings.path = dir_ + "/save.db";
        settings.durability = durability == 0 ? engine::KeyValueDurability::PowerLoss
                                              : engine::KeyValueDurability::ProcessCrash;
        auto opened = engine::KeyValueStore::Open(settings);
        if (!opened.ok()) throw std::runtime_error(opened.message());
        store_ = std::move(opened).value();
    }
    ~TempKeyValueStore() {
        store_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempKeyValueStore(const TempKeyValueStore&) = delete;
    TempKeyValueStore& operator=(const TempKeyValueStore&) = delete;

    engine::KeyValueStore& operator*() { return *store_; }
    engine::KeyValueStore* operator->() { return store_.get(); }
    engine::KeyValueStore* get() { return store_.get(); }

private:
    std::string dir_;
    std::unique_ptr<engine::KeyValueStore> store_;
};

}  // namespace bench
