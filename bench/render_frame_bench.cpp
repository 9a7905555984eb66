// Cost of drawing one frame of the real table scene (backdrop, 52 cards, menu and top bar, from
// the generated assets) with SDL's software renderer at the window's default size: settled,
// and with every card in flight.
// Run: build/bench/bench/render_frame_bench
#include <benchmark/benchmark.h>

#include "engine/components.h"
#include "engine/headless.h"
#include "engine/headless_backend.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "foundation/kx_log.h"
#include "play/table_scene.h"
#include "table/card.h"
#include "table/share_data.h"

namespace {

struct Table {
    engine::Preferences prefs;  // in memory: nothing touches the disk
    engine::Resources resources{{KX_BINARY_DIR "/assets"}};
    engine::HeadlessEngine headless{540, 960};
    engine::OffscreenRenderer offscreen;
    TableScene scene;

    Table() {
        KXLog::SetEnableMask(KXLog::Enable_Error);
        headless->preferences = &prefs;
        headless->resources = &resources;
        TableSceneOptions options;
        options.withLoadingScreen = false;
        scene = BuildTableScene(options);
        // As the game's window does: atlases keep the pixels this screen shows.
        resources.displayScale = scene.canvas->scaleFactor();
        headless.RunFor(5.0);                 // start-up and the whole deal
        offscreen.Render(headless.engine());  // textures uploaded once
    }

    void LaunchAllCards(float dx) {
        for (Card* card : scene.board->cards) {
            if (!card) continue;
            engine::Vec3 p = card->node()->localPosition();
            p.x += dx;
            card->MoveToPosition(p, nullptr, 0.5f);
        }
    }
};

// Arg 1: pictures drawn at another size keep a scaled copy; 0: SDL scales them every frame.
void BM_DrawTheSettledTable(benchmark::State& state) {
    Table table;
    table.offscreen.renderer()->keepScaledCopies = state.range(0) != 0;
    for (auto _ : state) table.offscreen.Render(table.headless.engine());
    state.counters["quads"] = table.offscreen.renderer()->QuadsDrawn();
    state.counters["made"] = static_cast<double>(table.offscreen.renderer()->ScaledCopiesMade());
    state.counters["scaled copies"] =
        static_cast<double>(table.offscreen.renderer()->ScaledCopies());
}
BENCHMARK(BM_DrawTheSettledTable)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_StepAndDrawWithAll52CardsMoving(benchmark::State& state) {
    Table table;
    table.offscreen.renderer()->keepScaledCopies = state.range(0) != 0;
    int frame = 0;
    float dx = 40.0f;
    for (auto _ : state) {
        if (frame++ % 24 == 0) {
            table.LaunchAllCards(dx);
            dx = -dx;
        }
        table.headless->Step(1.0f / 60.0f);
        table.offscreen.Render(table.headless.engine());
    }
}
BENCHMARK(BM_StepAndDrawWithAll52CardsMoving)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
