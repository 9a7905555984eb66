// The winnable mark at the table: the time from a move to the mark's verdict, and to the
// shortened winning line behind the solver's hints, over the positions of played games (draw one
// and draw three, the solver's short line with a random move now and then so that lost and hard
// positions come up too), and the frames (step and software drawing of the real scene at
// 540 x 960) while a background solve runs, paced at 60 frames a second as the window is.
// Run: taskset -c 2-14 build/release/bench/win_watch_bench   (one iteration, about two minutes)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "engine/headless.h"
#include "engine/headless_backend.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "play/game_services.h"
#include "play/solver_at_table.h"
#include "play/solver_bridge.h"
#include "play/table_scene.h"
#include "solver/deals.h"
#include "solver/rules.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/moving_cards.h"
#include "table/share_data.h"
#include "table/stack.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrame = std::chrono::microseconds(16'667);
constexpr int kGamesPerMode = 3;
constexpr int kMovesPerGame = 60;
constexpr double kVerdictLimit = 12.0;  // seconds; beyond the solve budget
constexpr int kFirstDealNumber = 20270100;

class SeededDeals : public IDealSource {
public:
    std::uint64_t index = 1;
    std::optional<LevelDeal> Next(int) override {
        return LevelDeal{static_cast<int>(index), solver::RandomDeal(20261225, index)};
    }
    std::optional<LevelDeal> Daily(int, const engine::CivilTime&) override { return Next(0); }
};

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

struct Run {
    engine::Preferences prefs;
    engine::Resources resources{{KX_BINARY_DIR "/assets"}};
    engine::HeadlessEngine headless{540, 960};
    engine::OffscreenRenderer offscreen;
    SeededDeals deals;
    TableScene scene;
    std::vector<double> verdictMs, verdictFrames, shortLineMs, frameMs, busyFrameMs, idleFrameMs;
    int lost = 0, open = 0;

    Run() {
        KXLog::SetEnableMask(KXLog::Enable_Error);
        headless->preferences = &prefs;
        headless->resources = &resources;
        TableSceneOptions options;
        options.withLoadingScreen = false;
        options.dealSource = &deals;
        scene = BuildTableScene(options);
        resources.displayScale = scene.canvas->scaleFactor();
        headless.RunFor(5.0);
        offscreen.Render(headless.engine());
    }

    // One paced frame: step and draw, timed; then sleep to the next tick.
    void Frame() {
        const auto start = Clock::now();
        const bool busy = scene.solverHelp->Watch()->Busy();
        headless->Step(1.0f / 60.0f);
        offscreen.Render(headless.engine());
        const auto end = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        frameMs.push_back(ms);
        (busy ? busyFrameMs : idleFrameMs).push_back(ms);
        std::this_thread::sleep_until(start + kFrame);
    }
    void Settle() {
        for (int i = 0; i < 600; ++i) {
            Frame();
            bool moving = scene.board->currentGame->IsMovingCard();
            for (const Card* c : scene.board->cards) moving = moving || !c->IsIdel();
            if (!moving) return;
        }
    }
    // Frames until the mark's watch has a verdict for the position shown, and then, for a
    // winnable one, its shortened line (the next move is taken from that line).
    WinVerdict AwaitVerdict(Clock::time_point moved) {
        const WinWatch* watch = scene.solverHelp->Watch();
        const solver::Position p = solverbridge::ToPosition(*scene.board);
        auto since = [&moved] {
            return std::chrono::duration<double, std::milli>(Clock::now() - moved).count();
        };
        WinVerdict v = WinVerdict::kUnknown;
        for (int frames = 1; v == WinVerdict::kUnknown; ++frames) {
            Frame();
            v = watch->Current();
            if (v != WinVerdict::kUnknown) {
                verdictMs.push_back(since());
                verdictFrames.push_back(frames);
            } else if (since() > kVerdictLimit * 1000) {
                return v;
            }
        }
        if (v != WinVerdict::kWinnable) return v;
        while (!watch->ShortLineKnown(p) && since() < kVerdictLimit * 1000) Frame();
        if (watch->ShortLineKnown(p)) shortLineMs.push_back(since());
        return v;
    }

    void Play(const solverbridge::TableMove& m) {
        if (m.stockTap) {
            scene.board->currentGame->MainStackTouch();
        } else {
            MovingCards* moving = scene.board->movingCards;
            moving->Reset();
            moving->Add(m.card);
            moving->MoveToDestination(m.destination, true);
        }
    }

    void PlayGames(int draw, std::mt19937& rng) {
        KXPlayerPrefs::SetInt(PrefsKey::Setting_Difficulty, draw);
        for (int game = 0; game < kGamesPerMode; ++game) {
            // A numbered deal: a new game may otherwise be shuffled from the clock, and each run
            // would play other games.
            ++deals.index;
            EventManager::Instance()->PostMessageData(
                MsgType::UI_Menu_DealNumber, static_cast<int>(kFirstDealNumber + deals.index));
            for (int i = 0; i < 300; ++i) Frame();
            Settle();
            auto moved = Clock::now();
            WinVerdict v = AwaitVerdict(moved);
            for (int step = 0; step < kMovesPerGame; ++step) {
                lost += v == WinVerdict::kLost;
                open += v == WinVerdict::kOpen;
                const solver::Position p = solverbridge::ToPosition(*scene.board);
                if (solver::IsWon(p)) break;
                std::optional<std::string> move = scene.solverHelp->Watch()->NextWinningMove(p);
                const std::vector<std::string> legal = solver::LegalMoves(p);
                if (legal.empty()) break;
                if (!move || rng() % 8 == 0) move = legal[rng() % legal.size()];
                const auto m = solverbridge::ToTableMove(*scene.board, p, *move);
                if (!m) break;
                moved = Clock::now();
                Play(*m);
                v = AwaitVerdict(moved);
                Settle();
            }
        }
    }
};

void BM_TimeToVerdictAndFramesOverPlayedGames(benchmark::State& state) {
    for (auto _ : state) {
        Run run;
        std::mt19937 rng(7);
        for (int draw : {1, 3}) run.PlayGames(draw, rng);
        state.counters["positions"] = static_cast<double>(run.verdictMs.size());
        state.counters["verdict_median_ms"] = Quantile(run.verdictMs, 0.5);
        state.counters["verdict_p99_ms"] = Quantile(run.verdictMs, 0.99);
        state.counters["verdict_max_ms"] = Quantile(run.verdictMs, 1.0);
        state.counters["lost_positions"] = run.lost;
        state.counters["open_positions"] = run.open;
        state.counters["verdict_frames_median"] = Quantile(run.verdictFrames, 0.5);
        state.counters["verdict_frames_p99"] = Quantile(run.verdictFrames, 0.99);
        state.counters["short_line_median_ms"] = Quantile(run.shortLineMs, 0.5);
        state.counters["short_line_p99_ms"] = Quantile(run.shortLineMs, 0.99);
        state.counters["short_line_max_ms"] = Quantile(run.shortLineMs, 1.0);
        state.counters["frames"] = static_cast<double>(run.frameMs.size());
        state.counters["idle_frame_median_ms"] = Quantile(run.idleFrameMs, 0.5);
        state.counters["idle_frame_p99_ms"] = Quantile(run.idleFrameMs, 0.99);
        state.counters["idle_frame_max_ms"] = Quantile(run.idleFrameMs, 1.0);
        state.counters["frame_p99_ms"] = Quantile(run.frameMs, 0.99);
        state.counters["frame_max_ms"] = Quantile(run.frameMs, 1.0);
        state.counters["solving_frames"] = static_cast<double>(run.busyFrameMs.size());
        state.counters["solving_frame_median_ms"] = Quantile(run.busyFrameMs, 0.5);
        state.counters["solving_frame_p99_ms"] = Quantile(run.busyFrameMs, 0.99);
        state.counters["solving_frame_max_ms"] = Quantile(run.busyFrameMs, 1.0);
    }
}
BENCHMARK(BM_TimeToVerdictAndFramesOverPlayedGames)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
