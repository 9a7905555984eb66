// Solve: the rounds of the complete search, the searches of the coarser games, restarts and the
// beam search, then shortening the line found and writing it out as game moves.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "solver/detail/coarser.h"
#include "solver/detail/line_beam.h"
#include "solver/detail/search.h"
#include "solver/polish.h"
#include "solver/rules.h"
#include "solver/solver.h"
#include "solver/thread_clock.h"

namespace solver {

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::kSolved: return "solved";
        case Outcome::kImpossible: return "impossible";
        case Outcome::kUndecided: return "undecided";
        case Outcome::kInvalid: return "invalid";
    }
    return "invalid";
}

const char* UndecidedReasonName(UndecidedReason reason) {
    switch (reason) {
        case UndecidedReason::kNone: return "";
        case UndecidedReason::kTime: return "time";
        case UndecidedReason::kStates: return "states";
        case UndecidedReason::kCancelled: return "cancelled";
    }
    return "";
}

const char* DeciderName(Decider decider) {
    switch (decider) {
        case Decider::kNone: return "";
        case Decider::kProof: return "proof";
        case Decider::kSearch: return "search";
        case Decider::kRestart: return "restart";
        case Decider::kBeam: return "beam";
        case Decider::kTwinsMerged: return "twins-merged";
        case Decider::kDrawOne: return "draw-one";
        case Decider::kDrawOneMerged: return "draw-one-twins-merged";
    }
    return "";
}

}  // namespace solver

namespace solver::detail {
namespace {

// Writes an internal line as game moves by replaying it on the position under the game's rules,
// adding the stock taps each talon move needs. Every move is checked as it is replayed.
bool Emit(const Position& start, const std::vector<Undo>& path, std::vector<std::string>& out,
          std::string& error) {
    Position p = start;
    Normalize(p);
    auto apply = [&](const std::string& mv) {
        if (!ApplyMove(p, mv, &error)) {
            error = "internal line refused at " + mv + ": " + error;
            return false;
        }
        out.push_back(mv);
        return true;
    };
    auto foundationFor = [&](int card) {
        for (int f = kFirstFoundation; f < kFirstFoundation + kFoundations; ++f) {
            const auto& s = p.stacks[f];
            if (RankOf(card) == 1 ? s.empty() : (!s.empty() && s.back().id == card - 1)) return f;
        }
        return -1;
    };
    for (const Undo& u : path) {
        const Move& m = u.m;
        switch (m.kind) {
            case kTabFound:
                if (!apply(FormatMove(m.from, static_cast<int>(p.stacks[m.from].size()) - 1,
                                      foundationFor(u.card))))
                    return false;
                break;
            case kTabTab:
                if (!apply(FormatMove(m.from, m.index, m.to))) return false;
                break;
            case kTalonTab:
            case kTalonFound: {
                for (int guard = 0; !(p.stacks[kWastePlayable].size() &&
                                      p.stacks[kWastePlayable].back().id == u.card);
                     ++guard) {
                    if (guard > 3 * kCards) {
                        error = "internal line: " + CardName(u.card) + " never became playable";
                        return false;
                    }
                    if (!apply(FormatTap())) return false;
                }
                int to = m.kind == kTalonTab ? m.to : foundationFor(u.card);
                if (!apply(FormatMove(kWastePlayable, 0, to))) return false;
                break;
            }
            case kSwapUp: error = "internal line: a move of the merged-twin search"; return false;
            case kFoundTab: {
                int from = -1;
                for (int f = kFirstFoundation; f < kFirstFoundation + kFoundations; ++f)
                    if (!p.stacks[f].empty() && p.stacks[f].back().id == u.card) from = f;
                if (from < 0 ||
                    !apply(FormatMove(from, static_cast<int>(p.stacks[from].size()) - 1, m.to)))
                    return false;
                break;
            }
        }
    }
    if (!IsWon(p)) {
        error = "internal line does not end in a win";
        return false;
    }
    return true;
}

// Where a line turns the waste over: the indices of the stock taps made with the stock empty.
std::vector<std::size_t> RecycleTaps(const Position& start, const std::vector<std::string>& moves) {
    Position p = start;
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < moves.size(); ++k) {
        if (moves[k] == FormatTap() && p.stacks[kStock].empty()) at.push_back(k);
        if (!ApplyMove(p, moves[k])) break;
    }
    return at;
}

// The beam's guess at the moves still to come (LineBeam::Weights), tried on fresh deals of each
// draw mode: in draw three a card left on the waste less often costs a turn of the stock. Rounds
// after the first ones rank by other weights in turn (`round` 1, 2, ...), so that they widen
// other states: a face-down card weighs as much as before the first weights were tuned, or the
// waste twice as much and the rest of the talon nothing.
LineBeam::Weights BeamWeights(int draw, int round = 0) {
    LineBeam::Weights weights;
    weights.down = draw == 1 ? 3 : 4;
    weights.waste = draw == 1 ? 4 : 2;
    weights.talon = 2;
    if (round == 0) return weights;
    if (round % 2 == 1) {
        weights.down = 8;
    } else {
        weights.waste *= 2;
        weights.talon = 0;
    }
    weights.salt = static_cast<std::uint64_t>(round) * 0x9e3779b97f4a7c15ULL;
    return weights;
}
constexpr int kFirstBeamWidth = 32;
constexpr int kWidestBeam = 1 << 20;

int Recycles(const Position& start, const std::vector<std::string>& moves) {
    return static_cast<int>(RecycleTaps(start, moves).size());
}

}  // namespace
}  // namespace solver::detail

namespace solver {

using detail::BeamWeights;
using detail::kFirstBeamWidth;
using detail::kWidestBeam;
using detail::Recycles;
using detail::RecycleTaps;
using detail::Search;
using detail::Stop;
using detail::Undo;

bool ProvablyLost(const Position& position) {
    if (!Validate(position).empty()) return false;
    Budget none;
    none.maxStates = 1;
    Search search(position, none, ThreadSeconds());
    return search.ProvedLost();
}

SolveResult Solve(const Position& position, const Budget& budget) {
    const double t0 = ThreadSeconds();
    const double deadline = t0 + budget.maxSeconds;
    SolveResult result;
    result.error = Validate(position);
    if (!result.error.empty()) {
        result.outcome = Outcome::kInvalid;
        return result;
    }
    // The complete search runs in slices; between slices a fresh restart with its own move order,
    // on the smaller restricted move set, gets a third as many states, and a beam search (Beam)
    // two thirds, its width growing with the slices.
    // Searches of one deal differ mostly by luck in their first choices, so restarts find the
    // wins that the complete search would reach only late; only the complete search and the
    // searches of coarser games below can prove a deal impossible.
    Search full(position, budget, deadline);
    std::vector<Undo> line;
    if (budget.prune && full.ProvedLost()) {
        result.outcome = Outcome::kImpossible;
        result.decider = Decider::kProof;
        result.states = 1;
        result.seconds = result.decideSeconds = ThreadSeconds() - t0;
        return result;
    }
    // Searches of coarser games (see CoarserGames), each with its share of every round.
    detail::CoarserGames coarser(position, budget, deadline);
    std::uint64_t probeStates = 0;
    std::uint64_t slice = 2000;
    result.outcome = Outcome::kUndecided;
    // A budget of `states` for a side search (its visited set is sized by it).
    auto sideBudget = [&](std::uint64_t states) {
        Budget b = budget;
        b.maxStates = std::min<std::uint64_t>(budget.maxStates, states + 16);
        return b;
    };
    // Takes the line of a search that found a win.
    auto won = [&](Search& search, Stop stop, Decider by) {
        if (stop != Stop::kFound) return false;
        line = search.path();
        result.outcome = Outcome::kSolved;
        result.decider = by;
        return true;
    };
    for (std::uint64_t round = 1;; ++round) {
        Stop s = full.Run(slice * 3);
        if (won(full, s, Decider::kSearch)) break;
        if (s == Stop::kNone) {
            result.outcome = Outcome::kImpossible;
            result.decider = Decider::kSearch;
            break;
        }
        if (full.TimeUp() || full.Full()) {
            result.reason = full.StopReason();
            break;
        }
        if (coarser.Run(slice, result, line)) break;
        Search probe(position, sideBudget(slice), deadline, round, true);
        Stop p = probe.Run(slice);
        probeStates += probe.states();
        if (won(probe, p, Decider::kRestart)) break;
        if (probe.TimeUp()) {
            result.reason = probe.StopReason();
            break;
        }
        const int width = static_cast<int>(std::clamp<std::uint64_t>(slice / 100, 16, 50'000));
        Search beam(position, sideBudget(slice * 2), deadline, round * 7919 + 1);
        Stop b = beam.Beam(width, 1000, slice * 2);
        probeStates += beam.states();
        if (won(beam, b, Decider::kBeam)) break;
        if (beam.TimeUp()) {
            result.reason = beam.StopReason();
            break;
        }
        slice = slice * 3 / 2;
    }
    result.states = full.states() + probeStates + coarser.states();
    result.decideSeconds = ThreadSeconds() - t0;
    if (result.outcome == Outcome::kSolved) {
        if (budget.shorten && budget.shortenStates > 0) {
            std::uint64_t extra = std::clamp<std::uint64_t>(
                result.states * 2, budget.shortenStates / 20, budget.shortenStates);
            Search shortener(position, budget, deadline);
            shortener.Shorten(Search::PathCost(line), line, extra);
            result.states += shortener.states();
        }
        if (!detail::Emit(position, line, result.moves, result.error)) {
            result.outcome = Outcome::kInvalid;
            result.decider = Decider::kNone;
            result.moves.clear();
        } else if (budget.shorten) {
            auto polish = [&](std::vector<std::string> moves) {
                const double left = std::max(0.0, deadline - ThreadSeconds());
                if (budget.polishSeconds <= 0) return moves;
                return Polish(position, std::move(moves), std::min(budget.polishSeconds, left));
            };
            result.moves = polish(std::move(result.moves));
            // A beam search by path cost (LineBeam) for a cheaper line than the polished one,
            // wider each round while half its processor time lasts, then from three points of
            // the line found (the latest first) for a cheaper rest of it, as wide as the widest
            // round that ended, then again over the whole line at that width, ranking by other
            // weights in turn, while the time lasts. Each line found is polished too.
            const double beamStart = ThreadSeconds();
            const double beamUntil = std::min(deadline, beamStart + budget.lineSeconds);
            const double wholeUntil = std::min(deadline, beamStart + budget.lineSeconds / 2);
            const detail::LineBeam::Weights weights = BeamWeights(position.draw);
            // Replaces the line from move `cut` on when the beam finds a cheaper rest.
            // Returns whether the width left states out (LineBeam::Narrowed).
            auto beamFrom = [&](std::size_t cut, int width, double until,
                                const detail::LineBeam::Weights& weights) {
                Position mid = position;
                for (std::size_t k = 0; k < cut; ++k) ApplyMove(mid, result.moves[k]);
                detail::LineBeam beam(mid, budget.prune);
                std::vector<Undo> rest;
                const bool found =
                    beam.Run(width, weights, static_cast<int>(result.moves.size() - cut), until,
                             budget.cancel, rest);
                result.states += beam.states();
                std::vector<std::string> moves(result.moves.begin(),
                                               result.moves.begin() + static_cast<long>(cut));
                std::string error;
                if (found && detail::Emit(mid, rest, moves, error)) {
                    moves = polish(std::move(moves));
                    if (moves.size() < result.moves.size()) result.moves = std::move(moves);
                }
                return beam.Narrowed();
            };
            auto cancelled = [&] {
                return budget.cancel && budget.cancel->load(std::memory_order_relaxed);
            };
            int widest = 0;
            bool narrowed = true;
            for (int width = kFirstBeamWidth; ThreadSeconds() < wholeUntil && !cancelled();
                 width *= 2) {
                const double roundStart = ThreadSeconds();
                narrowed = beamFrom(0, width, beamUntil, weights);
                if (ThreadSeconds() > beamUntil) break;
                widest = width;
                if (!narrowed || width >= kWidestBeam) break;
                // The next round, twice as wide, takes about twice as long: it is not begun when
                // it could not end in time.
                if (ThreadSeconds() + 2 * (ThreadSeconds() - roundStart) > wholeUntil) break;
            }
            for (double at : {0.75, 0.5, 0.25}) {
                if (widest == 0 || ThreadSeconds() >= beamUntil || cancelled()) break;
                beamFrom(static_cast<std::size_t>(at * static_cast<double>(result.moves.size())),
                         widest, beamUntil, weights);
            }
            // A round that left no state out would find nothing more under other weights.
            for (int round = 1;
                 widest > 0 && narrowed && ThreadSeconds() < beamUntil && !cancelled(); ++round)
                beamFrom(0, widest, beamUntil, BeamWeights(position.draw, round));
            // Most of a long line's moves are stock taps, most of them spent turning the waste over
            // again. The game with fewer recycles than the line makes is searched, one recycle
            // fewer at a time, and each win found there is shortened too; the shortest line stays.
            // A search of that game that runs out of moves proves that no line of it is left
            // (with its moves postponed as in the real game), and fewer recycles are not tried.
            std::uint64_t left = budget.recycleStates;
            // Each try gets a quarter of the budget: when the first order of moves runs out, a
            // restart with its own order often finds such a line at once.
            const std::uint64_t chunk = std::max<std::uint64_t>(budget.recycleStates / 4, 1000);
            for (int recycles = Recycles(position, result.moves) - 1; recycles >= 0 && left > 0;
                 --recycles) {
                bool found = false, lost = false;
                for (std::uint64_t attempt = 0; left > 0 && !found && !lost; ++attempt) {
                    const std::uint64_t states = std::min(left, chunk);
                    Search few(position, sideBudget(states), deadline, attempt * 7919);
                    few.LimitRecycles(recycles);
                    const Stop s = few.Run(states);
                    result.states += few.states();
                    left -= std::min(left, few.states());
                    if (few.TimeUp() || few.states() == 0) left = 0;
                    lost = s == Stop::kNone;
                    if (s != Stop::kFound) continue;
                    std::vector<std::string> moves;
                    std::string error;
                    if (!detail::Emit(position, few.path(), moves, error)) break;
                    moves = polish(std::move(moves));
                    if (moves.size() < result.moves.size()) result.moves = std::move(moves);
                    recycles = std::min(recycles, Recycles(position, result.moves));
                    found = true;
                }
                if (!found) break;
            }
            // Then the line is cut before one of its recycles or half way to it from the one
            // before, the latest cut first, and the rest of the game from there is searched with a
            // recycle fewer than the line makes after the cut: a smaller search that often finds
            // what the whole game's search does not.
            std::uint64_t rest = budget.recycleStates;
            for (bool improved = true; improved && rest > 0;) {
                improved = false;
                const std::vector<std::size_t> taps = RecycleTaps(position, result.moves);
                // Where the line is cut, and the recycles it makes from there on.
                std::vector<std::pair<std::size_t, int>> cuts;
                for (std::size_t c = 0; c < taps.size(); ++c) {
                    cuts.push_back(
                        {((c ? taps[c - 1] : 0) + taps[c]) / 2, static_cast<int>(taps.size() - c)});
                    cuts.push_back({taps[c], static_cast<int>(taps.size() - c)});
                }
                for (std::size_t c = cuts.size(); c-- > 0 && rest > 0 && !improved;) {
                    Position mid = position;
                    for (std::size_t k = 0; k < cuts[c].first; ++k) ApplyMove(mid, result.moves[k]);
                    const std::uint64_t states = std::min(rest, chunk);
                    Search few(mid, sideBudget(states), deadline);
                    few.LimitRecycles(cuts[c].second - 1);
                    const Stop s = few.Run(states);
                    result.states += few.states();
                    rest -= std::min(rest, few.states());
                    if (few.TimeUp() || few.states() == 0) rest = 0;
                    if (s != Stop::kFound) continue;
                    std::vector<std::string> moves(result.moves.begin(),
                                                   result.moves.begin() + cuts[c].first);
                    std::vector<std::string> tail;
                    std::string error;
                    if (!detail::Emit(mid, few.path(), tail, error)) continue;
                    moves.insert(moves.end(), tail.begin(), tail.end());
                    moves = polish(std::move(moves));
                    if (moves.size() < result.moves.size()) {
                        result.moves = std::move(moves);
                        improved = true;
                    }
                }
            }
        }
    }
    result.seconds = ThreadSeconds() - t0;
    return result;
}

}  // namespace solver
