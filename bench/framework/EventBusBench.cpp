#include <benchmark/benchmark.h>

#include <vector>

#include "framework/events/EventModule.h"

namespace {

struct Counter {
    long sum = 0;
    void OnWave(int pass, int wave) { sum += pass + wave; }
};

// One broadcast of a two-int payload to 100 (object, member) listeners.
void BM_BroadcastTo100Listeners(benchmark::State& state) {
    EventModule::Reset();
    std::vector<Counter> listeners(100);
    for (Counter& c : listeners) EventModule::AddListener<E_GameEvent::WaveStart, &Counter::OnWave>(&c);
    int i = 0;
    for (auto _ : state) {
        EventModule::BroadCast<E_GameEvent::WaveStart>(i, 1);
        ++i;
    }
    benchmark::DoNotOptimize(listeners[99].sum);
    state.SetItemsProcessed(state.iterations() * 100);
    EventModule::Reset();
}
BENCHMARK(BM_BroadcastTo100Listeners);

// A broadcast of an id nobody listens to: the lookup alone.
void BM_BroadcastWithoutListeners(benchmark::State& state) {
    EventModule::Reset();
    for (auto _ : state) EventModule::BroadCast<E_GameEvent::UpdateRewardNextTime>();
}
BENCHMARK(BM_BroadcastWithoutListeners);

}  // namespace

BENCHMARK_MAIN();
