// One frame of 2,000 anti-aliased shapes and 200 texts with the SDL2 software
// renderer at the game's portrait size, against the same frame recorded by
// the headless backend (the cost of building the calls alone).
#include <benchmark/benchmark.h>

#include "engine/render/DrawList.h"
#include "engine/render/HeadlessBackend.h"
#include "engine/render/SdlBackend.h"

using namespace engine;

namespace {

void DrawScene(RenderBackend& b, int frame) {
    b.BeginFrame(Color::FromBytes(30, 40, 60));
    for (int i = 0; i < 2000; ++i) {
        // The step of 37 scatters the shapes across the width, and the frame number moves each one
        // a pixel to the right per frame, wrapping at 720: shape 20 in frame 5 lands at 745 % 720
        // = 25. The height does not depend on the frame.
        float x = static_cast<float>((i * 37 + frame) % 720);
        float y = static_cast<float>((i * 91) % 1280);
        // The casts keep the low eight bits, so the channels cycle: shape 20 has red 260, stored
        // as 4.
        Color c = Color::FromBytes(static_cast<uint8_t>(i * 13), static_cast<uint8_t>(i * 7), 200, 220);
        // 500 shapes of each kind. Circles get the multiples of 4, so their radii run through 6,
        // 8, 10, 12 and 14.
        switch (i % 4) {
            case 0: b.FillCircle({x, y}, 6.0f + i % 10, c); break;
            case 1: b.FillRoundedRect({x, y, 24, 16}, 4, c); break;
            case 2: b.DrawLine({x, y}, {x + 30, y + 12}, 2, c); break;
            default: {
                Vector2 tri[3] = {{x, y}, {x + 14, y + 20}, {x - 14, y + 20}};
                b.FillPolygon(tri, c);
            }
        }
    }
    TextStyle st;
    st.fontSize = 22;
    for (int i = 0; i < 200; ++i) {
        float x = static_cast<float>((i * 53) % 620), y = static_cast<float>((i * 29) % 1240);
        // A fixed set of labels, as a game screen mostly redraws the same strings.
        static const char* kLabels[] = {"Wave 12", "Gold 3400", "攻击力 +15%", "<color=#FFD700>Lv.7</color>",
                                        "Tower", "合成", "HP 1200/1500", "Speed x2"};
        // Each of the eight labels is drawn 25 times a frame.
        b.DrawText(kLabels[i % 8], {x, y, 160, 30}, st);
    }
    b.EndFrame();
}

void BM_SoftwareFrame_2000Shapes_200Texts(benchmark::State& state) {
    SoftwareSurface surface(720, 1280);
    SdlBackend backend(surface.renderer());
    int frame = 0;
    for (auto _ : state) DrawScene(backend, frame++);
    // A rate counter is divided by the elapsed time, which turns the iteration count into frames
    // per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoftwareFrame_2000Shapes_200Texts)->Unit(benchmark::kMillisecond);

void BM_HeadlessRecord_2000Shapes_200Texts(benchmark::State& state) {
    HeadlessBackend rec({720, 1280});
    int frame = 0;
    for (auto _ : state) DrawScene(rec, frame++);
}
BENCHMARK(BM_HeadlessRecord_2000Shapes_200Texts)->Unit(benchmark::kMillisecond);

void BM_SortedDrawList_2000Shapes_200Texts(benchmark::State& state) {
    SoftwareSurface surface(720, 1280);
    SdlBackend backend(surface.renderer());
    DrawList list({720, 1280});
    int frame = 0;
    for (auto _ : state) {
        list.Clear();
        // Set before DrawScene, so one key covers the whole scene; its second value goes 0, 1, 2
        // from frame to frame.
        list.SetSortKey({0, frame % 3});
        DrawScene(list, frame++);
        // DrawScene's own BeginFrame and EndFrame went to the list, so the real backend's frame is
        // opened and closed here around the submit.
        backend.BeginFrame(Color::black());
        list.Submit(backend);
        backend.EndFrame();
    }
}
BENCHMARK(BM_SortedDrawList_2000Shapes_200Texts)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
