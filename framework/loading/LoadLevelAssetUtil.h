// Loading a level's templates ahead of use: the addresses a level needs
// (fixed list, obstacles, tutorial pages, the level's map, carried towers,
// wave monsters with their bullets), the start-up preload of four templates
// into the asset module's cache, a background loader over many frames with a
// limit on loads in flight and retries, and a loader that blocks input until
// the set has loaded or a time-out passed.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Routine.h"

// Addresses kept once each, in the order of first insertion.
class AddressSet {
public:
    bool Add(const std::string& a) {
        if (!a.empty() && m_seen.insert(a).second) {
            m_order.push_back(a);
            return true;
        }
        return false;
    }
    void Remove(const std::string& a);
    void Clear() {
        m_order.clear();
        m_seen.clear();
    }
    bool Contains(const std::string& a) const { return m_seen.count(a) != 0; }
    size_t Count() const { return m_order.size(); }
    bool Empty() const { return m_order.empty(); }
    const std::vector<std::string>& Items() const { return m_order; }
    std::string Join() const;

private:
    std::vector<std::string> m_order;
    std::unordered_set<std::string> m_seen;
};

class LoadLevelAssetUtil {
public:
    static const std::vector<std::string>& NecessaryList();
    // The four templates of the start-up preload, by their catalogue address.
    static const std::vector<std::string>& PreloadTemplates();
    // Catalogue addresses whose template the data folder keeps elsewhere
    // (catalogue address, data address), and the lookup: the address itself
    // when it is not remapped.
    static const std::vector<std::pair<std::string, std::string>>& DataAddresses();
    static const std::string& DataAddress(const std::string& address);
    // The tutorial pages levels 1 and 2 preload, by their catalogue address.
    static const std::vector<std::string>& TeachPages();
    static void PreloadNecessaryAsset();
    static void GetCurLevelNecessaryAssets(int level, AddressSet& result);
    static void GetAssetsByLevel(int level, AddressSet& result);

    // Loads one address through the asset system: done(ok) once. Scene
    // addresses (ending ".scene") replace the shown scenes.
    using Loader = std::function<void(const std::string& address, std::function<void(bool ok)> done)>;
    static Loader& AssetLoader();
    static void ResetForTests() { AssetLoader() = nullptr; }
    static void Load(const std::string& address, std::function<void(bool ok)> done);
};

class LoadingLevelAssetsByFrames {
public:
    int maxConcurrentLoads = 2;
    float retryDelaySeconds = 5.0f;

    void StartLoad(int level, int maxConcurrent, float retryCD);
    int CurrentlyLoading() const { return *currentlyLoading; }
    int MaxInFlightSeen() const { return *maxInFlight; }
    bool Finished() const { return *finished; }
    const AddressSet& Addresses() const { return _cachedNecessaryAssets; }

private:
    // What a pass reads: shared with the loader, so a pass (and its retries)
    // may outlive the loader that started it.
    struct PassState {
        std::shared_ptr<int> inFlight, maxSeen;
        std::shared_ptr<std::vector<std::string>> failed;
        std::shared_ptr<bool> done;
        int limit = 2;
        float retry = 5.0f;
        float start = 0.0f;
    };
    static engine::Routine Pass(PassState state, std::deque<std::string> queue);
    std::shared_ptr<int> currentlyLoading = std::make_shared<int>(0);
    std::shared_ptr<int> maxInFlight = std::make_shared<int>(0);
    std::shared_ptr<bool> finished = std::make_shared<bool>(false);
    std::shared_ptr<std::vector<std::string>> failedResources = std::make_shared<std::vector<std::string>>();
    AddressSet _cachedNecessaryAssets;
    float _startTime = 0.0f;
};

class LoadingLevelAssetBlocking {
public:
    void StartLoad(int level, std::function<void()> onSuccess, std::function<void()> onFailed, float timeOut,
                   bool showTips);
    bool Finish() const { return m_state->finish; }
    const AddressSet& Missing() const { return m_state->missing; }

    // Opens the common confirm page (UI_CommonConfirmPage) through UIModule
    // with its four texts; without a page manager the texts are logged.
    static void OpenConfirmPage(const std::string& title, const std::string& text, const std::string& confirm,
                                const std::string& cancel);
    // Replaces OpenConfirmPage when set (tools, tests).
    static std::function<void(const std::string& title, const std::string& text, const std::string& confirm,
                              const std::string& cancel)>&
    ConfirmPage();

private:
    struct State {
        bool finish = false;
        bool showTips = false;
        float startTime = 0.0f;
        std::function<void()> onSuccess, onFailed;
        AddressSet missing;
        uint64_t generation = 0;
    };
    static void Success(const std::shared_ptr<State>& s);
    static void Failed(const std::shared_ptr<State>& s);
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
