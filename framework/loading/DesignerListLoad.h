// The start-up load of a designer list asset (the buff behaviours, the emitter
// patterns): read in the background by address and handed to its reader.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/Asset.h"
#include "engine/assets/Assets.h"
#include "foundation/LogSystem.h"

// Loads the list at `address` and gives its document, with the address it came
// from, to `read`, which loads what it can and logs the bad entries one by one.
// `kind` names the list in messages ("buff list") and `key` the array it must
// hold. A list that does not load, or holds no such array, is logged and given
// to `onFailed`; otherwise `onComplete` runs.
inline void PrewarmDesignerList(const std::string& address, const std::string& kind, const std::string& key,
                                std::function<void(const nlohmann::json&, const std::string&)> read,
                                std::function<void()> onComplete, std::function<void(const std::string&)> onFailed) {
    engine::Assets::LoadAsync<engine::JsonAsset>(
        address, [address, kind, key, read, onComplete, onFailed](const engine::AssetResult<engine::JsonAsset>& r) {
            std::string failure;
            if (!r.ok || !r.asset) {
                failure = kind + " " + address + " not loaded: " + r.error;
            } else {
                const nlohmann::json& doc = r.asset->data();
                const bool isList = doc.is_object() && doc.contains(key) && doc[key].is_array();
                read(doc, r.asset->address());
                if (!isList) failure = kind + " " + address + " holds no list \"" + key + "\"";
            }
            if (failure.empty()) {
                if (onComplete) onComplete();
                return;
            }
            LogUtil::Error(failure);
            if (onFailed) onFailed(failure);
        });
}
