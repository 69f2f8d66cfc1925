// The library's dictionaries and LRU cache against the standard containers,
// in the same run: fill, look up every key, enumerate, and a mixed cache
// workload (75% lookups over a key range four times the capacity).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <list>
#include <random>
#include <unordered_map>
#include <vector>

#include "foundation_extras/collections/LRUCache.h"
#include "foundation_extras/collections/ListDictionary.h"
#include "foundation_extras/collections/SerializableDictionary.h"

using namespace QuarnCommon;

namespace {

std::vector<int32_t> Keys(int64_t n) {
    std::vector<int32_t> keys(static_cast<size_t>(n));
    // A fixed seed gives every container the same keys in the same order, which the comparison
    // depends on.
    std::mt19937 rng(7);
    // The mask clears the top bit, so the keys are non-negative. Repeats are not removed: among
    // 100,000 draws from 2^31 values about two are expected, so a map can end up slightly smaller
    // than n while the item counts still use n.
    for (auto& k : keys) k = static_cast<int32_t>(rng() & 0x7FFFFFFF);
    return keys;
}

// ---- fill ----

void BM_FillSerializable(benchmark::State& state) {
    const auto keys = Keys(state.range(0));
    for (auto _ : state) {
        // Constructed inside the loop and given no size in advance, so growing from empty and
        // freeing are part of the fill time; the other two fills do the same.
        SerializableDictionary<int32_t, int32_t> d;
        for (int32_t k : keys) d.Set(k, k);
        benchmark::DoNotOptimize(d.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_FillListDictionary(benchmark::State& state) {
    const auto keys = Keys(state.range(0));
    for (auto _ : state) {
        ListDictionary<int32_t, int32_t> d;
        for (int32_t k : keys) d.Set(k, k);
        benchmark::DoNotOptimize(d.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_FillUnorderedMap(benchmark::State& state) {
    const auto keys = Keys(state.range(0));
    for (auto _ : state) {
        std::unordered_map<int32_t, int32_t> d;
        for (int32_t k : keys) d[k] = k;
        benchmark::DoNotOptimize(d.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---- lookup ----

void BM_LookupSerializable(benchmark::State& state) {
    const auto keys = Keys(state.range(0));
    SerializableDictionary<int32_t, int32_t> d;
    for (int32_t k : keys) d.Set(k, k);
    for (auto _ : state) {
        // 64 bits are needed: 100,000 values of up to 2^31 - 1 can add up to about 2.1e14.
        int64_t sum = 0;
        int32_t v = 0;
        // The keys are the ones just stored, so this times hits only, not misses.
        for (int32_t k : keys) sum += d.TryGetValue(k, v) ? v : 0;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_LookupListDictionary(benchmark::State& state) {
    const auto keys = Keys(state.range(0));
    ListDictionary<int32_t, int32_t> d;
    for (int32_t k : keys) d.Set(k, k);
    for (auto _ : state) {
        int64_t sum = 0;
        int32_t v = 0;
        for (int32_t k : keys) sum += d.TryGetValue(k, v) ? v : 0;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_LookupUnorderedMap(benchmark::State& state) {
    const auto keys = Keys(state.range(0));
    std::unordered_map<int32_t, int32_t> d;
    for (int32_t k : keys) d[k] = k;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t k : keys) {
            // find rather than operator[], which would insert an entry for a missing key.
            auto it = d.find(k);
            sum += it != d.end() ? it->second : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---- enumerate ----

void BM_EnumerateSerializable(benchmark::State& state) {
    const auto keys = Keys(state.range(0));
    SerializableDictionary<int32_t, int32_t> d;
    for (int32_t k : keys) d.Set(k, k);
    for (auto _ : state) {
        int64_t sum = 0;
        // A new enumerator for each pass; MoveNext has to come before the first Current.
        auto e = d.GetValueEnumerator();
        while (e.MoveNext()) sum += e.Current();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_EnumerateListDictionary(benchmark::State& state) {
    const auto keys = Keys(state.range(0));
    ListDictionary<int32_t, int32_t> d;
    for (int32_t k : keys) d.Set(k, k);
    for (auto _ : state) {
        int64_t sum = 0;
        // Walks by position, from 0 to Count() - 1, with no enumerator.
        for (int i = 0; i < d.Count(); ++i) sum += d.GetAt(i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_EnumerateUnorderedMap(benchmark::State& state) {
    const auto keys = Keys(state.range(0));
    std::unordered_map<int32_t, int32_t> d;
    for (int32_t k : keys) d[k] = k;
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto& [k, v] : d) sum += v;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---- LRU ----

// The plain LRU the library cache is measured against: a std::list in
// recency order and a map from key to list position.
class PlainLru {
public:
    // Reserving up front means the map does not rehash while it fills, as Put evicts before it
    // inserts and the size stays within capacity. The capacity must be at least 1, since a full
    // cache takes its victim from the back of the list.
    explicit PlainLru(size_t capacity) : capacity_(capacity) { map_.reserve(capacity); }
    bool TryGet(int32_t key, int32_t& value) {
        auto it = map_.find(key);
        if (it == map_.end()) return false;
        // splice relinks the node at the front without copying or allocating, and the iterator
        // kept in the map stays valid.
        order_.splice(order_.begin(), order_, it->second);
        value = it->second->second;
        return true;
    }
    void Put(int32_t key, int32_t value) {
        auto it = map_.find(key);
        // A known key gets its new value and becomes the most recent; nothing is evicted, even
        // when the cache is full.
        if (it != map_.end()) {
            it->second->second = value;
            order_.splice(order_.begin(), order_, it->second);
            return;
        }
        if (map_.size() == capacity_) {
            // The map entry goes first, because its key is read from the list node that the next
            // line frees. With capacity 2, after Put 1, Put 2 and TryGet 1, the back is 2, so Put
            // 3 evicts 2 and leaves 3, 1.
            map_.erase(order_.back().first);
            order_.pop_back();
        }
        order_.emplace_front(key, value);
        map_[key] = order_.begin();
    }

private:
    size_t capacity_;
    // Most recent first. Each node's key has exactly one entry in map_, so every insertion and
    // removal must touch both containers.
    std::list<std::pair<int32_t, int32_t>> order_;
    // List iterators survive insertions, splices and the removal of other nodes, which is what
    // allows keeping them here.
    std::unordered_map<int32_t, std::list<std::pair<int32_t, int32_t>>::iterator> map_;
};

struct Op {
    bool get;
    int32_t key;
};
std::vector<Op> Workload(int64_t capacity) {
    std::vector<Op> ops(200000);
    std::mt19937 rng(11);
    // Both bounds are included, so capacity 1,024 gives the keys 0 to 4,096. About a quarter of
    // them fit in the cache, so once it is full roughly one lookup in four hits.
    std::uniform_int_distribution<int32_t> key(0, static_cast<int32_t>(capacity * 4));
    // Three in four operations are lookups, about 150,000 of the 200,000. Braced initialisers are
    // evaluated left to right, so the two draws from rng come in a fixed order and both caches
    // replay the same sequence.
    for (auto& o : ops) o = {rng() % 4 != 0, key(rng)};
    return ops;
}

void BM_LruLibrary(benchmark::State& state) {
    const auto ops = Workload(state.range(0));
    // Built once outside the loop: the first pass fills an empty cache, and later passes replay
    // the operations on the contents the previous pass left.
    LRUCache<int32_t, int32_t> cache(static_cast<int32_t>(state.range(0)), 0, 0, 0, true);
    int64_t hits = 0;
    for (auto _ : state) {
        int32_t v = 0;
        for (const Op& o : ops) {
            if (o.get) {
                // The bool adds 1 for a hit and 0 for a miss.
                hits += cache.TryGetValue(o.key, v);
            } else {
                cache.TryAdd(o.key, o.key);
            }
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ops.size()));
}
void BM_LruPlainList(benchmark::State& state) {
    const auto ops = Workload(state.range(0));
    PlainLru cache(static_cast<size_t>(state.range(0)));
    int64_t hits = 0;
    for (auto _ : state) {
        int32_t v = 0;
        for (const Op& o : ops) {
            if (o.get) {
                hits += cache.TryGet(o.key, v);
            } else {
                cache.Put(o.key, o.key);
            }
        }
    }
    // The total over all passes is not reported; using it here keeps the lookups from being
    // optimised away.
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ops.size()));
}

}  // namespace

// Two sizes, so that the cost per item can be compared between a small table and a large one.
BENCHMARK(BM_FillSerializable)->Arg(1000)->Arg(100000);
BENCHMARK(BM_FillListDictionary)->Arg(1000)->Arg(100000);
BENCHMARK(BM_FillUnorderedMap)->Arg(1000)->Arg(100000);
BENCHMARK(BM_LookupSerializable)->Arg(1000)->Arg(100000);
BENCHMARK(BM_LookupListDictionary)->Arg(1000)->Arg(100000);
BENCHMARK(BM_LookupUnorderedMap)->Arg(1000)->Arg(100000);
BENCHMARK(BM_EnumerateSerializable)->Arg(100000);
BENCHMARK(BM_EnumerateListDictionary)->Arg(100000);
BENCHMARK(BM_EnumerateUnorderedMap)->Arg(100000);
BENCHMARK(BM_LruLibrary)->Arg(1024);
BENCHMARK(BM_LruPlainList)->Arg(1024);

BENCHMARK_MAIN();
