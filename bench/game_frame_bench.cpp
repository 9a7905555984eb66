// Cost of one headless frame of the real table scene (controller, orchestrator, 52 card nodes
// and 15 stacks) while every card is in flight, and of a frame of the settled table.
// Run: build/bench/bench/game_frame_bench
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/headless.h"
#include "engine/preferences.h"
#include "foundation/kx_log.h"
#include "play/table_scene.h"
#include "table/card.h"
#include "table/share_data.h"

namespace {

struct Table {
    engine::Preferences prefs;  // in memory: nothing touches the disk
    engine::HeadlessEngine headless{720, 1280};
    TableScene scene;

    Table() {
        KXLog::SetEnableMask(KXLog::Enable_Error);
        headless->preferences = &prefs;
        TableSceneOptions options;
        options.withInterface = false;
        options.withLoadingScreen = false;
        scene = BuildTableScene(options);
        headless.RunFor(5.0);  // start-up and the whole deal
    }

    // Sends every card on a 0.5 s trip to where it lies now, offset a little.
    void LaunchAllCards(float dx) {
        for (Card* card : scene.board->cards) {
            if (!card) continue;
            engine::Vec3 p = card->node()->localPosition();
            p.x += dx;
            card->MoveToPosition(p, nullptr, 0.5f);
        }
    }
};

void BM_FrameWithAll52CardsMoving(benchmark::State& state) {
    Table table;
    int frame = 0;
    float dx = 40.0f;
    for (auto _ : state) {
        // A new trip every 24 frames (0.4 s) keeps all 52 cards animating on every frame.
        if (frame++ % 24 == 0) {
            table.LaunchAllCards(dx);
            dx = -dx;
        }
        table.headless->Step(1.0f / 60.0f);
    }
    state.counters["cards"] = static_cast<double>(table.scene.board->cards.size());
}
BENCHMARK(BM_FrameWithAll52CardsMoving)->Unit(benchmark::kMicrosecond);

void BM_FrameOfTheSettledTable(benchmark::State& state) {
    Table table;
    for (auto _ : state) table.headless->Step(1.0f / 60.0f);
}
BENCHMARK(BM_FrameOfTheSettledTable)->Unit(benchmark::kMicrosecond);

}  // namespace
