// Cost of drawing one frame of the real table scene (backdrop, 52 cards, menu and top bar, from
// the generated assets) with SDL's software renderer at the window's default size: settled,
// with every card in flight, with one card carried about, and frame by frame through the deal.
// Run: build/bench/bench/render_frame_bench
#include <benchmark/benchmark.h>

#include <algorithm>

#include "engine/components.h"
#include "engine/headless.h"
#include "engine/headless_backend.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/msg_type.h"
#include "play/table_scene.h"
#include "table/card.h"
#include "table/share_data.h"
#include "table/stack.h"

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

// Args: pictures drawn at another size keep a scaled copy (1) or are scaled by SDL every frame
// (0); the unchanged beginning of the frame is kept drawn (1) or every command is drawn (0).
void Configure(Table& table, const benchmark::State& state) {
    table.offscreen.renderer()->keepScaledCopies = state.range(0) != 0;
    table.offscreen.renderer()->keepUnchangedLayer = state.range(1) != 0;
}

void Count(Table& table, benchmark::State& state) {
    const engine::Renderer& renderer = *table.offscreen.renderer();
    state.counters["quads"] = renderer.QuadsDrawn();
    state.counters["scaled copies"] = static_cast<double>(renderer.ScaledCopies());
    state.counters["layer rebuilds"] = static_cast<double>(renderer.LayerRebuilds());
    state.counters["scaled KiB"] = static_cast<double>(renderer.ScaledCopyBytes() / 1024);
}

void BM_DrawTheSettledTable(benchmark::State& state) {
    Table table;
    Configure(table, state);
    for (auto _ : state) table.offscreen.Render(table.headless.engine());
    Count(table, state);
}
BENCHMARK(BM_DrawTheSettledTable)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond);

void BM_StepAndDrawWithAll52CardsMoving(benchmark::State& state) {
    Table table;
    Configure(table, state);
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
    Count(table, state);
}
BENCHMARK(BM_StepAndDrawWithAll52CardsMoving)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond);

// Carries `card` to and fro (a step further every frame, back home every 40), stepping the
// table and drawing it each frame.
void CarryAndDraw(Table& table, Card* card, benchmark::State& state) {
    const engine::Vec3 home = card->node()->localPosition();
    int frame = 0;
    for (auto _ : state) {
        const float dx = static_cast<float>(frame++ % 40) * 3.0f;
        card->node()->SetLocalPosition({home.x + dx, home.y - dx, home.z});
        table.headless->Step(1.0f / 60.0f);
        table.offscreen.Render(table.headless.engine());
    }
    Count(table, state);
}

// One card carried to and fro every frame, as in a drag.
void BM_StepAndDrawOneCardMoving(benchmark::State& state) {
    Table table;
    Configure(table, state);
    Card* card = nullptr;
    for (Card* c : table.scene.board->cards)
        if (c) card = c;
    CarryAndDraw(table, card, state);
}
BENCHMARK(BM_StepAndDrawOneCardMoving)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond);

// The bottom card of the first column carried to and fro every frame: a change early in the
// drawing order, as a card leaving the stock is while the deal runs.
void BM_StepAndDrawAnEarlyCardMoving(benchmark::State& state) {
    Table table;
    Configure(table, state);
    CarryAndDraw(table, table.scene.board->stacks[0]->GetCard(0), state);
    state.counters["drawn in boxes"] = table.offscreen.renderer()->DrewInBoxes() ? 1 : 0;
}
BENCHMARK(BM_StepAndDrawAnEarlyCardMoving)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMicrosecond);

// The deal routine, frame by frame: the cards leave the stock one by one and fly to their
// columns, then the columns' top cards turn. A replay of the deal starts a new one whenever
// the last has ended, so every measured frame is one of a deal (or the one that starts it).
void BM_StepAndDrawTheDeal(benchmark::State& state) {
    Table table;
    Configure(table, state);
    EventManager* bus = EventManager::Instance();
    int deals = 0;
    for (auto _ : state) {
        if (!table.scene.manager->IsAutoPlay()) {
            bus->PostMessage(MsgType::UI_Menu_Replay);
            ++deals;
        }
        table.headless->Step(1.0f / 60.0f);
        table.offscreen.Render(table.headless.engine());
    }
    Count(table, state);
    state.counters["frames a deal"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / std::max(deals, 1));
}
BENCHMARK(BM_StepAndDrawTheDeal)->Args({1, 1})->Args({1, 0})->Unit(benchmark::kMicrosecond);

}  // namespace
