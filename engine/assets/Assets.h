// Assets by address under the data root (default: $GAME_DATA_DIR, else ./data).
//
// An address is a path below the root with or without its extension: the file
// is the root joined with the address, or that plus one of the extensions the
// asset kind registered (".json" for JsonAsset, ".prefab.json" / ".json" for
// Template, ".txt" / ".json" / ... for TextAsset).
//
// Loads are asynchronous: a request made in frame N is served at the start of a
// later frame (N + 1 when the main thread runs the frame loop), on the main thread,
// and always ends with a result: the asset, or ok = false with an error
// text when the address is missing or the file unreadable or malformed.
// With `cache` the asset is kept under its address and later loads take it from
// the cache (still completing on a later frame, never re-reading the file).
//
// Labels: data/labels.json maps a label to addresses:
//   { "QXActions": ["Actions/"], "start": ["Templates/MenuCanvas", "Texts/hello.txt"] }
// An entry ending in "/" stands for every file below that folder (all depths,
// sorted by path) that the asset kind can load; other entries are addresses.
//
// Scenes: data/Scenes/<Name>.scene.json, { "objects": [ node, ... ] } where a
// node is a template node (Template.h) or { "template": "<address>", ...
// optional "name", "active", "position", "rotation", "scale" overrides }.
// The asset system installs itself as the SceneManager's scene source.
//
// Built-in resources: Resources::Load<T>(path) reads data/Resources/<path>
// synchronously (null and an error log when missing).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <cstdint>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Task.h"

namespace engine {

template <class T>
struct AssetResult {
    bool ok = false;
    std::string address;
    std::shared_ptr<T> asset;  // set when ok
    std::string error;         // set when not ok
    explicit operator bool() const { return ok; }
};

template <class T>
struct AssetListResult {
    bool ok = false;
    std::string label;
    std::vector<std::shared_ptr<T>> assets;  // in label order
    std::string error;
    explicit operator bool() const { return ok; }
};

class Assets {
public:
    // Parses the file at `path` into an asset; throws (AssetError or any
    // std::exception) on bad content.
    using Loader = std::function<std::shared_ptr<Asset>(const std::string& address, const std::filesystem::path& path)>;

    // Registers (or replaces) the loader of asset kind T.
    template <class T>
    static void RegisterLoader(std::vector<std::string> extensions, Loader loader) {
        RegisterLoaderFor(typeid(T), std::move(extensions), std::move(loader));
    }

    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();
    // Whether `address` stays inside the data folder: not empty, relative, no
    // ".." part. Every other address is refused (also as a folder a data file names).
    static bool IsSafeAddress(const std::string& address);
    // The file an address of kind T resolves to, if it exists.
    template <class T>
    static std::optional<std::filesystem::path> Resolve(const std::string& address) {
        return ResolveFor(typeid(T), address);
    }

    // Why a request for `address` as kind T cannot be started at all (an
    // address that leaves the data folder, a kind without a loader); empty
    // when it can. Such a request still completes, unsuccessfully, like any
    // failed load; callers that must tell the two apart ask first.
    template <class T>
    static std::string Refusal(const std::string& address) {
        return RefusalFor(typeid(T), address);
    }

    template <class T>
    static void LoadAsync(const std::string& address, std::function<void(const AssetResult<T>&)> onLoaded,
                          bool cache = false) {
        Request(typeid(T), address, cache, [cb = std::move(onLoaded), address](std::shared_ptr<Asset> a, std::string err) {
            AssetResult<T> r;
            r.address = address;
            if (a) {
                r.asset = std::dynamic_pointer_cast<T>(a);
                if (!r.asset) err = "asset at \"" + address + "\" is not of the requested kind";
            }
            r.ok = r.asset != nullptr;
            if (!r.ok) r.error = std::move(err);
            if (cb) cb(r);
        });
    }
    template <class T>
    static Task<AssetResult<T>> Load(const std::string& address, bool cache = false) {
        TaskCompletionSource<AssetResult<T>> tcs;
        LoadAsync<T>(address, [tcs](const AssetResult<T>& r) mutable { tcs.TrySetResult(r); }, cache);
        return tcs.task();
    }

    // Every asset of kind T that the label lists. Fails (no partial list) when the
    // label is unknown or any of its assets fails to load; the error names it.
    template <class T>
    static void LoadByLabelAsync(const std::string& label, std::function<void(const AssetListResult<T>&)> onLoaded) {
        RequestLabel(typeid(T), label, [cb = std::move(onLoaded), label](std::vector<std::shared_ptr<Asset>> list, std::string err) {
            AssetListResult<T> r;
            r.label = label;
            r.ok = err.empty();
            for (auto& a : list) {
                auto t = std::dynamic_pointer_cast<T>(a);
                if (!t) {
                    r.ok = false;
                    err = "label \"" + label + "\" lists an asset of another kind: " + a->address();
                    break;
                }
                r.assets.push_back(std::move(t));
            }
            if (!r.ok) {
                r.assets.clear();
                r.error = std::move(err);
            }
            if (cb) cb(r);
        });
    }
    template <class T>
    static Task<AssetListResult<T>> LoadByLabel(const std::string& label) {
        TaskCompletionSource<AssetListResult<T>> tcs;
        LoadByLabelAsync<T>(label, [tcs](const AssetListResult<T>& r) mutable { tcs.TrySetResult(r); });
        return tcs.task();
    }
    // The addresses a label lists for kind T (folders expanded); empty when unknown.
    template <class T>
    static std::vector<std::string> LabelAddresses(const std::string& label) {
        return LabelAddressesFor(typeid(T), label);
    }

    // Synchronous load (tools, built-in resources, tests). Null and an error log on failure.
    template <class T>
    static std::shared_ptr<T> LoadNow(const std::string& address, std::string* error = nullptr) {
        std::string err;
        auto a = std::dynamic_pointer_cast<T>(LoadNowFor(typeid(T), address, err));
        if (error) *error = err;
        return a;
    }

    static bool IsCached(const std::string& address);
    static void AddCache(const std::string& address, std::shared_ptr<Asset> asset);
    static void Release(const std::string& address);
    static void ClearCache();
    static int pendingCount();
    // Number of files actually read (tests check the cache with it).
    static int64_t filesRead();

    // Serves the requests made before this call and the requests a gate
    // released (the frame loop does this each frame).
    static void ProcessPending();
    // Back to the default root, empty cache, no pending loads; loaders stay registered.
    static void ResetForTests();

    // Type-erased forms used by the templates above.
    using Completion = std::function<void(std::shared_ptr<Asset>, std::string error)>;
    using ListCompletion = std::function<void(std::vector<std::shared_ptr<Asset>>, std::string error)>;
    static void RegisterLoaderFor(std::type_index kind, std::vector<std::string> extensions, Loader loader);
    static std::optional<std::filesystem::path> ResolveFor(std::type_index kind, const std::string& address);
    static std::string RefusalFor(std::type_index kind, const std::string& address);
    static void Request(std::type_index kind, const std::string& address, bool cache, Completion done);
    static void RequestLabel(std::type_index kind, const std::string& label, ListCompletion done);
    static std::vector<std::string> LabelAddressesFor(std::type_index kind, const std::string& label);
    static std::shared_ptr<Asset> LoadNowFor(std::type_index kind, const std::string& address, std::string& error);
};

// Test seam: holds asset requests so a test decides when, and how, each one
// ends. While a gate lives, every request it matches (by the address of a
// single load, or the name of a label) is held instead of being served on the
// next frame. The test later releases a held request with its usual outcome
// (the file read then), with an asset (or, for a label, a list) it gives, or
// with a failure; a released request completes on the next pump (the start of
// the next frame, or an explicit Assets::ProcessPending), in the order of
// release, with the same completion, cache and log as a real load. Requests
// still held when the gate goes are served as usual on the next pump. One
// gate at a time (a second one throws std::logic_error); main thread only.
class AssetLoadGate {
public:
    using Match = std::function<bool(const std::string& address)>;
    struct HeldRequest {
        uint64_t id;          // in request order
        std::string address;  // the address, or the label's name
        bool label = false;
        bool cache = false;
    };

    // Holds the requests `match` accepts; every request without one.
    explicit AssetLoadGate(Match match = nullptr);
    ~AssetLoadGate();
    AssetLoadGate(const AssetLoadGate&) = delete;
    AssetLoadGate& operator=(const AssetLoadGate&) = delete;

    // Held requests not yet released, oldest first.
    std::vector<HeldRequest> Held() const;
    std::vector<std::string> HeldAddresses() const;
    bool IsHeld(const std::string& address) const;

    // Each acts on the oldest held request for `address`; false when none is held.
    bool Release(const std::string& address);
    bool Succeed(const std::string& address, std::shared_ptr<Asset> asset);
    bool Succeed(const std::string& address, std::vector<std::shared_ptr<Asset>> labelAssets);
    bool Fail(const std::string& address, std::string error);
    // Releases every held request as usual, oldest first; returns how many.
    int ReleaseAll();

private:
    Match m_match;
};

// Built-in resources, loaded synchronously by path below data/Resources.
class Resources {
public:
    template <class T>
    static std::shared_ptr<T> Load(const std::string& path) {
        return Assets::LoadNow<T>("Resources/" + path);
    }
};

}  // namespace engine
