// Speed of the card-table rules: move generation and hints on mid-game positions (pure rules over
// Position and the same rules over the live stacks), and a whole animated deal with the frame
// clock fast-forwarded.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "engine/headless.h"
#include "engine/preferences.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "play/game_logic.h"
#include "play/game_score.h"
#include "play/record_list.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/klondike.h"
#include "table/klondike_rules.h"
#include "table/moving_cards.h"
#include "table/share_data.h"
#include "table/stack.h"
#include "table/table_setup.h"

namespace {

// Positions reached by 30 to 60 random actions (moves, stock taps, refills) from random deals.
const std::vector<Position>& MidGamePositions() {
    // The lambda runs once, on the first call, and later callers share its result. The benchmarks
    // fetch the reference before their timing loop, so building the 256 positions is not measured.
    static const std::vector<Position> positions = [] {
        std::vector<Position> out;
        // The fixed seed gives the same positions on each run with the same standard library;
        // std::shuffle may order the cards differently under another one.
        std::mt19937 rng(1234);
        std::vector<CardAndStack> moves;
        for (int g = 0; g < 256; ++g) {
            std::vector<int> order(52);
            for (int i = 0; i < 52; ++i) order[i] = i;
            std::shuffle(order.begin(), order.end(), rng);
            Position p = Position::Deal(order);
            // Game 0 takes 30 steps, game 30 takes 60, and game 31 starts again at 30.
            const int steps = 30 + g % 31;
            for (int s = 0; s < steps; ++s) {
                klondike::LegalMoves(p, moves);
                // The empty test comes first, so the modulo below never divides by zero. With
                // moves available the stock is still tapped about one time in three. Odd games
                // pass true to the tap, which gives 128 games of each kind.
                if (moves.empty() || rng() % 3 == 0) klondike::ApplyStockTap(p, g % 2 == 1);
                else {
                    const CardAndStack m = moves[rng() % moves.size()];
                    klondike::ApplyMove(p, m.cardId, m.stackId);
                }
                klondike::ApplyWasteRefill(p);
            }
            out.push_back(p);
        }
        return out;
    }();
    return positions;
}

// The vector lives outside the loop so that its storage can be reused between iterations.
void BM_LegalMoves(benchmark::State& state) {
    const auto& positions = MidGamePositions();
    std::vector<CardAndStack> moves;
    moves.reserve(64);
    size_t i = 0, total = 0;
    for (auto _ : state) {
        klondike::LegalMoves(positions[i++ % positions.size()], moves);
        total += moves.size();
        benchmark::DoNotOptimize(moves.data());
    }
    // Iterations walk the 256 positions in a circle, so a run whose count is not a multiple of 256
    // weights the first positions slightly more.
    state.counters["moves/pos"] =
        static_cast<double>(total) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LegalMoves);

void BM_HintTest(benchmark::State& state) {
    const auto& positions = MidGamePositions();
    size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto hint = klondike::HintTest(positions[i++ % positions.size()]);
        found += hint.has_value();
        benchmark::DoNotOptimize(hint);
    }
    // Each hit adds 1, so this is a fraction from 0 to 1.
    state.counters["with hint"] =
        static_cast<double>(found) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HintTest);

// One iteration covers a whole position: generating its moves, then one copy and one applied move
// for each. The item rate therefore counts positions, not moves.
void BM_ApplyMoveAndCopy(benchmark::State& state) {
    const auto& positions = MidGamePositions();
    std::vector<CardAndStack> moves;
    size_t i = 0;
    for (auto _ : state) {
        const Position& base = positions[i++ % positions.size()];
        klondike::LegalMoves(base, moves);
        for (const CardAndStack& m : moves) {
            // ApplyMove changes its argument, so each move needs its own copy of the untouched
            // base.
            Position p = base;
            benchmark::DoNotOptimize(klondike::ApplyMove(p, m.cardId, m.stackId));
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyMoveAndCopy);

// The live table, headless, with the real score, undo list and game logic.
struct LiveTable {
    // Members are destroyed in reverse order, so the objects built on the board go before it, and
    // the engine goes last. Keep that order when adding members.
    engine::HeadlessEngine headless{720, 1280};
    engine::Preferences prefs;
    ShareData board;
    std::unique_ptr<Klondike> game;
    std::unique_ptr<MovingCards> moving;
    std::unique_ptr<GameScore> score;
    std::unique_ptr<RecordList> records;
    std::unique_ptr<GameLogic> logic;

    LiveTable() {
        KXLog::SetEnableMask(KXLog::Enable_Warning | KXLog::Enable_Error);
        headless->preferences = &prefs;
        KXPlayerPrefs::Bind(&prefs);
        game = std::make_unique<Klondike>(board);
        board.currentGame = game.get();
        game->InitCardAndStack(headless->CreateNode("GameTable"));
        moving = std::make_unique<MovingCards>(board, headless->CreateNode("GameMoveCardParent"));
        board.movingCards = moving.get();
        score = std::make_unique<GameScore>(board);
        records = std::make_unique<RecordList>(board);
        // The logic is given plain pointers to the score and the records, so both must exist by
        // now; this struct keeps the ownership.
        logic = std::make_unique<GameLogic>(board, score.get(), records.get());
        board.gameScore = score.get();
        board.recordList = records.get();
        board.gameLogic = logic.get();
        board.SetGameTableSize(0, 0, 0, 0, 0);
        tablesetup::SetupLayout(*game, false, true);
    }
    // This body runs before the members are destroyed, so the global binding is dropped while
    // prefs still exists. The binding is shared: destroying one table also unbinds any other alive
    // at that time.
    ~LiveTable() { KXPlayerPrefs::Bind(nullptr); }
    // Empties all stacks first, then adds each stack's cards from index 0 upwards, so the order
    // within a stack follows the Position. Card ids index board.cards directly.
    void Load(const Position& p) {
        for (Stack* s : board.stacks) s->Reset();
        for (int s = 0; s < klondike::kStackCount; ++s)
            for (int i = 0; i < p.Size(s); ++i) {
                Card* c = board.cards[p.Id(s, i)];
                board.stacks[s]->AddCard(c);
                c->Flip(p.Up(s, i), false);
            }
    }
};

void BM_HintTestLiveTable(benchmark::State& state) {
    LiveTable t;
    const auto& positions = MidGamePositions();
    // One fixed position, from game 7 (37 steps, odd), loaded before timing starts. The result is
    // thus not a mean over many positions as in BM_HintTest.
    t.Load(positions[7]);
    for (auto _ : state) benchmark::DoNotOptimize(t.game->HintTest());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HintTestLiveTable);

// NewGame (random deal) through to the end of the deal animation: 28 animated cards, the flips
// and the routine's waits, run as 20 ms frames of the manual clock.
void BM_FullDeal(benchmark::State& state) {
    LiveTable t;
    int frames = 0;
    for (auto _ : state) {
        t.logic->NewGame(GameType::Normal, {});
        // From the second iteration on, the state is still Playing when NewGame is called, so the
        // count relies on NewGame leaving that state before it returns. The loop has no frame
        // limit and ends only when Playing is reached.
        while (t.logic->GetGameState() != GameState::Playing) {
            t.headless.Run(1, 0.02f);
            ++frames;
        }
    }
    // At 20 ms a frame, a value of 50 would mean one second of game time per deal.
    state.counters["frames/deal"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FullDeal)->Unit(benchmark::kMicrosecond);

}  // namespace
