/*
 * Keeps one mutex-guarded map from a type to its pool. Register and Get work under the lock; Clear
 * and ResetForTests copy the pool pointers under it and clear the pools after letting go, so a
 * destroy callback can use the registry without deadlock.
 */
#include "foundation/ObjectPool.h"

namespace QuarnCommon {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::type_index, std::shared_ptr<IObjectPoolBase>> pools;
};

Registry& Reg() {
    static Registry* r = new Registry();  // lives to the end of the process
    return *r;
}

}  // namespace

bool GlobalObjectPoolRegistry::Register(const std::type_info& t, std::shared_ptr<IObjectPoolBase> pool) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    if (!r.pools.emplace(std::type_index(t), std::move(pool)).second) {
        PoolLog(nullptr, Quarn::QuarnLogLevel::Error, "{0}: 禁止重复注册对象池实例。t = {1}", "Register",
                Quarn::DemangleTypeName(t));
        return false;
    }
    return true;
}

std::shared_ptr<IObjectPoolBase> GlobalObjectPoolRegistry::Get(const std::type_info& t) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    auto it = r.pools.find(std::type_index(t));
    return it == r.pools.end() ? nullptr : it->second;
}

void GlobalObjectPoolRegistry::Clear() {
    std::vector<std::shared_ptr<IObjectPoolBase>> all;
    {
        Registry& r = Reg();
        std::lock_guard lock(r.mutex);
        for (auto& [type, pool] : r.pools) all.push_back(pool);
    }
    for (auto& pool : all) pool->Clear();
}

void GlobalObjectPoolRegistry::ResetForTests() {
    std::vector<std::shared_ptr<IObjectPoolBase>> all;
    Registry& r = Reg();
    {
        std::lock_guard lock(r.mutex);
        // The shared list and set pools are static and registered once; they stay.
        for (auto it = r.pools.begin(); it != r.pools.end();) {
            all.push_back(it->second);
            // The copy in all counts as an owner, so a pool owned by the map shows at least 2 and
            // is erased. The shared collection pools are registered through a pointer without
            // ownership, whose count stays 0.
            if (it->second.use_count() > 1) {
                it = r.pools.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Erased pools are still alive here because all holds them.
    for (auto& pool : all) pool->Clear();
}

}  // namespace QuarnCommon
