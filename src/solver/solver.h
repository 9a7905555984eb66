#pragma once
// The Klondike solver: full information (every card known), the game's exact rules. Draw one or
// three, unlimited recycling, any face-up run (or part of one) moves as a unit, only a king or a
// run headed by one fills an empty column, foundation cards may come back to a column, uncovered
// cards turn up by themselves.
//
// Search: depth-first over one mutable state with make/undo; the stock and waste are one
// sequence with a draw pointer, and every card reachable by drawing is a single macro move (the
// taps are added when the moves are written out); cards no winning line can need on the table
// go to the foundations without branching; a state in which some card could never go up, even
// granting every move that might ever be possible in any order, is not expanded; states are
// hashed with the column order ignored and kept in a bounded visited set. "Impossible" is only
// returned after the whole reachable space was searched, of the position itself or of a coarser
// game that every line of it is a line of: the same position with twins merged (a face-up card
// that holds down no face-down card may be itself or the other card of its rank and colour) and,
// in draw three, the same position played in draw one, as it is and with twins merged. Their
// spaces are often far smaller.
// Between slices of the search, restarts on a smaller move set and a beam search look for wins
// the depth-first order would reach late.
// A found solution is then shortened by re-ordering its moves (Polish), optionally after a
// bounded branch-and-bound pass; then the game in which the waste may be turned over fewer times
// than that line does is searched, one recycle fewer at a time, and the shortest polished line
// is kept (most of a long line's moves are stock taps spent passing the waste again).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "solver/position.h"

namespace solver {

enum class Outcome { kSolved, kImpossible, kUndecided, kInvalid };
const char* OutcomeName(Outcome outcome);  // "solved", "impossible", "undecided", "invalid"

// Why a position was left undecided: the processor time ran out, a visited set was full (the
// budget in states), or the caller cancelled. kNone for every other outcome.
enum class UndecidedReason { kNone, kTime, kStates, kCancelled };
const char* UndecidedReasonName(UndecidedReason reason);  // "", "time", "states", "cancelled"

// Which search decided a position: the proof found without searching (see ProvablyLost), the
// complete search of the position, a restart, the beam search, or a coarser game (see Solve):
// with twins merged, and in draw three the position played in draw one, as it is and with twins
// merged. kNone while undecided.
enum class Decider {
    kNone,
    kProof,
    kSearch,
    kRestart,
    kBeam,
    kTwinsMerged,
    kDrawOne,
    kDrawOneMerged
};
// "", "proof", "search", "restart", "beam", "twins-merged", "draw-one", "draw-one-twins-merged"
const char* DeciderName(Decider decider);

struct Budget {
    double maxSeconds = 10.0;              // processor time of the solving thread
    std::uint64_t maxStates = 24'000'000;  // also bounds each visited set (16 to 64 bytes a state;
                                           // the coarser games keep their own)
    bool shorten = true;                   // spend a bounded extra effort on a shorter solution:
    std::uint64_t shortenStates = 0;       // a branch-and-bound search of at most this many states
    double lineSeconds = 0.15;             // then at most this long (processor time) a beam search
                                           // by line length, wider each round (LineBeam)
    std::uint64_t recycleStates = 20'000;  // then searches, of at most this many states in all, for
                                           // lines that turn the waste over fewer times
    double polishSeconds = 0.003;          // then at most this long re-ordering the line (Polish)
    bool prune = true;                     // skip moves that can be postponed (see Generate); off
                                           // only to cross-check verdicts
    const std::atomic<bool>* cancel = nullptr;
};

struct SolveResult {
    Outcome outcome = Outcome::kUndecided;
    UndecidedReason reason = UndecidedReason::kNone;  // set when the outcome is undecided
    Decider decider = Decider::kNone;                 // set when the outcome is decided
    std::vector<std::string> moves;  // "M:14" / "T:from-index-to", replayable from the position
    std::uint64_t states = 0;        // distinct states visited (both passes)
    double seconds = 0.0;            // processor time of the solving thread, all of it
    double decideSeconds = 0.0;      // of that, the time until the outcome was known (before the
                                     // line was written out, polished and shortened)
    std::string error;               // why a position is invalid
};

SolveResult Solve(const Position& position, const Budget& budget = {});

// How much of the memory that searches free the solver keeps, in this process, for the next
// searches to use instead of asking the system for fresh memory (slow to touch the first time);
// nothing unless set, so a process that solves now and then (the game) gives it all back. A batch
// of large solves gains from setting it.
void SetRetainedMemory(std::size_t bytes);

// True when the position is lost for a reason seen without searching: some cards that have only
// face-down cards below them block one another for good (each one's lower cards of its suit and
// both cards it could be laid on are held below it or below another of them), or some card can
// never go up even when every move that might ever be possible is granted in any order (its way
// out always needs a card that stays covered). Solve answers impossible at once for such
// positions (unless pruning is off) and uses the second proof at every state it visits. False
// says nothing.
bool ProvablyLost(const Position& position);

// True when the coarser game that Solve also searches, the position with twins merged, has no
// win: its whole space was searched within `maxStates` states (and the default time budget).
// That proves the position lost. False says nothing.
bool LostWithTwinsMerged(const Position& position, std::uint64_t maxStates);

}  // namespace solver
