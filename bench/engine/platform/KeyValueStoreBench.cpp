// Cost of saving documents: one 50 KB document per write, and eight of them
// written one by one or in one batch (what the periodic and quit saves do).
// The argument picks the durability: 0 = PowerLoss (fsync per commit, the
// default), 1 = ProcessCrash.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/common/TempKeyValueStore.h"
#include "engine/platform/KeyValueStore.h"

namespace {

constexpr std::size_t kDocumentBytes = 50 * 1024;
constexpr int kDocuments = 8;

class BenchStore : public bench::TempKeyValueStore {
public:
    explicit BenchStore(int durability) : TempKeyValueStore("gd-kv-bench", durability) {}
};

// A JSON-like document that changes a little between saves.
std::string Document(int index, std::int64_t version) {
    std::string doc = R"({"doc":)" + std::to_string(index) + R"(,"version":)" + std::to_string(version) + R"(,"data":")";
    // Pads the text to exactly kDocumentBytes; the 2 leaves room for the closing quote and brace.
    // For index 0 and version 1 the prefix is 29 characters, so 51,169 fillers are added: 29 +
    // 51,169 + 2 = 51,200. The subtraction is unsigned, so the prefix has to stay shorter than the
    // document. The filler letter follows the index, 'a' for 0 up to 'h' for 7.
    doc.append(kDocumentBytes - doc.size() - 2, static_cast<char>('a' + index));
    doc += "\"}";
    return doc;
}

void SetArgs(benchmark::internal::Benchmark* b) { b->ArgName("durability")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond); }

void BM_KeyValueWrite50KB(benchmark::State& state) {
    BenchStore store(static_cast<int>(state.range(0)));
    std::int64_t version = 0;
    for (auto _ : state) {
        // The version rises before each save, so no two writes in a run carry the same bytes.
        // Building the document happens inside the timed loop and is part of the result.
        engine::Status s = store->Set("GameData", Document(0, ++version));
        if (!s.ok()) state.SkipWithError(s.message().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kDocumentBytes);
}
BENCHMARK(BM_KeyValueWrite50KB)->Apply(SetArgs);

void BM_KeyValueEightSingleWrites50KB(benchmark::State& state) {
    BenchStore store(static_cast<int>(state.range(0)));
    std::int64_t version = 0;
    for (auto _ : state) {
        // One version covers the whole round of eight, which gives this benchmark and the batch
        // one the same documents to write in each iteration.
        ++version;
        for (int d = 0; d < kDocuments; ++d) {
            engine::Status s = store->Set("Doc" + std::to_string(d), Document(d, version));
            if (!s.ok()) state.SkipWithError(s.message().c_str());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kDocuments * kDocumentBytes);
}
BENCHMARK(BM_KeyValueEightSingleWrites50KB)->Apply(SetArgs);

void BM_KeyValueEightInOneBatch50KB(benchmark::State& state) {
    BenchStore store(static_cast<int>(state.range(0)));
    std::int64_t version = 0;
    for (auto _ : state) {
        ++version;
        // A fresh batch each iteration holds just this round's eight documents. Filling it is
        // timed too, as building the documents is in the one-by-one case.
        engine::KeyValueBatch batch;
        for (int d = 0; d < kDocuments; ++d) batch.Set("Doc" + std::to_string(d), Document(d, version));
        engine::Status s = store->Write(batch);
        if (!s.ok()) state.SkipWithError(s.message().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kDocuments * kDocumentBytes);
}
BENCHMARK(BM_KeyValueEightInOneBatch50KB)->Apply(SetArgs);

void BM_KeyValueRead50KB(benchmark::State& state) {
    BenchStore store(0);
    (void)store->Set("GameData", Document(0, 1));
    for (auto _ : state) {
        auto value = store->Get("GameData");
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kDocumentBytes);
}
BENCHMARK(BM_KeyValueRead50KB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
