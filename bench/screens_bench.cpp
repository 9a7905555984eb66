// The screens of the game on a headless table scene over the built assets: how long each screen
// takes to open the first time (made from its prefab) and again (reused), how much memory all
// of them take once made, and the worst frame while the window turns in mid-game and while the
// daily calendar opens; once with the game's work only and once with every frame drawn offscreen
// (software). One run each; the table goes to the error output, the totals are counters.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "engine/headless.h"
#include "engine/headless_backend.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "play/table_scene.h"
#include "table/share_data.h"
#include "table/stack.h"
#include "ui/ui_manager.h"
#include "ui/ui_start_game_box.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.0f / 60.0f;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Heap in use (glibc's count of allocated bytes), in KB: steadier than the resident size, which
// the allocator's reuse of freed pages blurs.
long HeapKb() { return static_cast<long>(mallinfo2().uordblks / 1024); }

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Drawn frames: SDL's software renderer, offscreen. Without it a frame is the game's work only.
engine::OffscreenRenderer* g_draw = nullptr;

void Frame(engine::HeadlessEngine& head) {
    head->Step(kFrame);
    if (g_draw) g_draw->Render(head.engine());
}

// Steps `seconds` of frames; answers the longest frame's work in ms.
double WorstFrame(engine::HeadlessEngine& head, double seconds) {
    double worst = 0;
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
        const auto a = Clock::now();
        Frame(head);
        worst = std::max(worst, Ms(a, Clock::now()));
    }
    return worst;
}

void CloseAll(engine::HeadlessEngine& head, UIManager* ui) {
    for (int i = 0; i < 10 && ui->CloseTop(); ++i) {}
    ui->Close<UIStartGameBox>();
    WorstFrame(head, 1.0);
}

void Screens(benchmark::State& state, bool draw) {
    const char* names[] = {"UIStartGameBox", "UIOption",   "UILanguages",     "UIStatistics",
                           "UITheme",        "UIBackdrop", "UICardBackStyle", "UICardFrontStyle",
                           "UIDaily",        "UITipGuide", "UIMoreGame",      "UIRate",
                           "UIMessageBoxYN", "UIToast"};
    for (auto _ : state) {
        char pattern[] = "/tmp/kx-screens-bench-XXXXXX";
        const fs::path data = mkdtemp(pattern);
        {
            engine::Preferences prefs(data / "prefs.sqlite");
            engine::Resources resources({fs::path(KX_BINARY_DIR) / "assets"});
            engine::HeadlessEngine head(720, 1280);
            engine::OffscreenRenderer offscreen;
            g_draw = draw ? &offscreen : nullptr;
            head->preferences = &prefs;
            head->resources = &resources;
            TableScene scene = app::BuildGameScene(head.engine(), data);
            WorstFrame(head, 8.0);  // loading cover, first deal
            CloseAll(head, scene.ui);
            // A few stock taps: a game in progress.
            for (int i = 0; i < 3; ++i) {
                head.Tap(scene.board->stacks[14]->node()->WorldRect().center());
                WorstFrame(head, 0.5);
            }

            const long before = ResidentKb();
            const long heapBefore = HeapKb();
            std::fprintf(stderr, "%-18s %12s %12s %14s\n", "screen", "first ms", "again ms",
                         "worst frame ms");
            double worstCalendar = 0;
            for (const char* name : names) {
                double open[2] = {0, 0};
                double worst = 0;
                for (int round = 0; round < 2; ++round) {
                    const auto a = Clock::now();
                    UIView* view = scene.ui->Show(name, std::any(1));
                    Frame(head);  // the first frame it is in
                    open[round] = Ms(a, Clock::now());
                    if (!view) std::fprintf(stderr, "%s cannot be shown\n", name);
                    worst = std::max(worst, WorstFrame(head, 1.0));
                    CloseAll(head, scene.ui);
                }
                if (std::string(name) == "UIDaily") worstCalendar = worst;
                std::fprintf(stderr, "%-18s %12.2f %12.2f %14.2f\n", name, open[0], open[1], worst);
            }
            const long after = ResidentKb();
            const long heapAfter = HeapKb();

            // A window turn in mid-game: the layout follows within its two seconds.
            head->GetScreen().SetSize(1280, 720);
            const double worstTurn = WorstFrame(head, 3.0);
            head->GetScreen().SetSize(720, 1280);
            const double worstTurnBack = WorstFrame(head, 3.0);

            std::fprintf(stderr,
                         "all screens made: %ld KB more heap in use (%ld KB more resident); worst "
                         "frame of a turn %.2f ms (back %.2f ms), of the calendar's opening %.2f "
                         "ms\n",
                         heapAfter - heapBefore, after - before, worstTurn, worstTurnBack,
                         worstCalendar);
            state.counters["screens_heap_kb"] = static_cast<double>(heapAfter - heapBefore);
            state.counters["turn_worst_ms"] = std::max(worstTurn, worstTurnBack);
            state.counters["calendar_worst_ms"] = worstCalendar;
            g_draw = nullptr;
        }
        std::error_code ec;
        fs::remove_all(data, ec);
    }
}
// The game's work per frame only, then with every frame drawn.
void BM_Screens(benchmark::State& state) { Screens(state, false); }
void BM_ScreensDrawn(benchmark::State& state) { Screens(state, true); }
BENCHMARK(BM_Screens)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreensDrawn)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
