// The passes that shorten a winning line, run over the polishing table (detail/polish_table.h).
#include "solver/polish.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "solver/detail/polish_table.h"
#include "solver/rules.h"
#include "solver/thread_clock.h"

namespace solver {
namespace {

using detail::Dest;
using detail::kInTalon;
using detail::Play;
using detail::ReadLine;
using detail::Step;
using detail::Table;

// The current best line with the table before each of its plays, so that a change at play i is
// tried from snapshot i.
class Polisher {
public:
    Polisher(const Table& start, std::vector<Play> plays, double deadline)
        : start_(start), plays_(std::move(plays)), deadline_(deadline) {}

    // Replays the plays from the start, dropping any that the rules refuse; false when the result
    // does not win.
    bool Settle() {
        snapshots_.assign(1, start_);
        before_.assign(1, 0);
        return Resettle(0);
    }

    int cost() const { return before_.back(); }
    // Reads the clock once enough plays and taps were replayed since the last look (a tenth of a
    // millisecond or so), so that one long line cannot run far past the deadline.
    bool TimeUp() {
        if (timeUp_) return true;
        if (work_ < nextCheck_) return false;
        nextCheck_ = work_ + kWorkPerCheck;
        timeUp_ = ThreadSeconds() >= deadline_;
        return timeUp_;
    }

    enum class Accept {
        kShorter,   // a shorter line; plays the rules refuse drop out
        kNoLonger,  // a line no longer than now, every play of it allowed
    };

    // The moves of the line with `tail` in place of the plays from index i on, or -1 when it does
    // not win in fewer than `limit` moves (or a play is refused, when `strict`).
    int Evaluate(std::size_t i, const std::vector<Play>& tail, int limit, bool strict) const {
        Table t = snapshots_[i];
        int cost = before_[i];
        for (const Play& p : tail) {
            // Every card not yet home needs at least its foundation play, and every stock card
            // a draw.
            if (t.Won() || cost + kCards - t.homed + (t.stockSize + t.draw - 1) / t.draw >= limit)
                break;
            Step s;
            ++work_;
            if (t.Apply(p, &s)) {
                cost += s.taps + 1;
                work_ += static_cast<std::uint64_t>(s.taps);
            } else if (strict) {
                return -1;
            }
        }
        return t.Won() && cost < limit ? cost : -1;
    }

    // Puts `tail` in place of the plays from index i on when `accept` allows it.
    // `sameFrom`: from this index on the tail holds the line's own plays at their own places.
    bool Try(std::size_t i, const std::vector<Play>& tail, Accept accept = Accept::kShorter,
             std::size_t sameFrom = SIZE_MAX) {
        const bool shorter = accept == Accept::kShorter;
        if (Evaluate(i, tail, cost() + (shorter ? 0 : 1), !shorter) < 0) return false;
        plays_.resize(i);
        plays_.insert(plays_.end(), tail.begin(), tail.end());
        Resettle(i, sameFrom);
        return true;
    }

    // A card laid on a column goes onto the other card of the same rank and colour instead, or to a
    // foundation, when the line stays no longer.
    bool RedirectPass() {
        bool any = false;
        std::vector<Play> tail;
        for (std::size_t i = 0; i < plays_.size(); ++i) {
            const Play p = plays_[i];
            if (p.dest != Dest::kOnto) continue;
            const Card twin = TwinOf(p.onto);
            for (int option = 0; option < 2; ++option) {
                if (TimeUp()) return any;
                tail.assign(plays_.begin() + static_cast<long>(i), plays_.end());
                if (option == 0) {
                    tail[0].onto = twin;
                } else {
                    tail[0].dest = Dest::kFoundation;
                }
                if (!snapshots_[i].Allows(tail[0])) continue;
                if (Try(i, tail, Accept::kNoLonger, i + 1)) {
                    any = true;
                    break;
                }
            }
        }
        return any;
    }

    // Deletes single plays, last first.
    bool DeletePass() {
        bool any = false;
        std::vector<Play> tail;
        for (std::size_t i = plays_.size(); i-- > 0;) {
            if (TimeUp()) return any;
            if (i >= plays_.size()) continue;
            tail.assign(plays_.begin() + static_cast<long>(i) + 1, plays_.end());
            any |= Try(i, tail);
        }
        return any;
    }

    // A card played twice goes straight to its second place, or (both plays deleted) stays put.
    bool SameCardPass() {
        bool any = false;
        std::vector<Play> tail;
        for (std::size_t i = 0; i < plays_.size(); ++i) {
            for (std::size_t j = i + 1; j < plays_.size(); ++j) {
                if (TimeUp()) return any;
                if (plays_[j].card != plays_[i].card) continue;
                Play direct = plays_[j];
                direct.skip = plays_[i].skip;
                tail.assign(1, direct);
                tail.insert(tail.end(), plays_.begin() + static_cast<long>(i) + 1,
                            plays_.begin() + static_cast<long>(j));
                tail.insert(tail.end(), plays_.begin() + static_cast<long>(j) + 1, plays_.end());
                if (Try(i, tail)) {
                    any = true;
                    break;
                }
                tail.assign(plays_.begin() + static_cast<long>(i) + 1,
                            plays_.begin() + static_cast<long>(j));
                tail.insert(tail.end(), plays_.begin() + static_cast<long>(j) + 1, plays_.end());
                if (Try(i, tail)) {
                    any = true;
                    break;
                }
                break;
            }
        }
        return any;
    }

    // A waste card taken on a later turn of the stock than needed is tried on an earlier one.
    bool SkipPass() {
        bool any = false;
        std::vector<Play> tail;
        for (std::size_t i = 0; i < plays_.size(); ++i) {
            if (plays_[i].skip == 0) continue;
            if (TimeUp()) return any;
            tail.assign(plays_.begin() + static_cast<long>(i), plays_.end());
            tail[0].skip = 0;
            if (Try(i, tail)) {
                any = true;
                continue;
            }
            if (plays_[i].skip < 2) continue;
            tail[0].skip = static_cast<std::uint16_t>(plays_[i].skip - 1);
            any |= Try(i, tail);
        }
        return any;
    }

    // Moves play i to just after a later play (the nearest of the `window` plays after it that keeps
    // the line winning and no longer). Moves that leave the length as it was are kept too: the
    // plays settle into an order in which other changes find their chance.
    bool LaterPass(std::size_t window) {
        bool any = false;
        std::vector<Play> tail;
        for (std::size_t i = 0; i + 1 < plays_.size(); ++i) {
            // Without play i the next one must still be allowed where play i was.
            if (!snapshots_[i].Allows(plays_[i + 1])) continue;
            for (std::size_t j = i + 1; j < plays_.size() && j <= i + window; ++j) {
                if (TimeUp()) return any;
                tail.assign(plays_.begin() + static_cast<long>(i) + 1,
                            plays_.begin() + static_cast<long>(j) + 1);
                tail.push_back(plays_[i]);
                tail.back().skip = 0;
                tail.insert(tail.end(), plays_.begin() + static_cast<long>(j) + 1, plays_.end());
                if (Try(i, tail, Accept::kNoLonger, j + 1)) {
                    any = true;
                    break;
                }
            }
        }
        return any;
    }

    // A waste card played late is laid on a column earlier, when it shows on the waste, and its
    // later play takes it from there.
    bool ParkPass(std::size_t window) {
        bool any = false;
        std::vector<Play> tail;
        for (std::size_t j = 1; j < plays_.size(); ++j) {
            const Card x = plays_[j].card;
            if (snapshots_[j].where[x] != kInTalon) continue;
            const std::size_t first = j > window ? j - window : 0;
            bool done = false;
            for (std::size_t i = first; i < j && !done; ++i) {
                const Table& t = snapshots_[i];
                bool emptyTried = false;
                for (int d = 0; d < kTableaux && !done; ++d) {
                    const Table::Column& col = t.columns[d];
                    Play park{x, Dest::kOnto, 0, 0};
                    if (col.size == 0) {
                        if (RankOf(x) != 13 || emptyTried) continue;
                        emptyTried = true;
                        park.dest = Dest::kEmptyColumn;
                    } else {
                        park.onto = col.cards[col.size - 1];
                        if (RankOf(park.onto) != RankOf(x) + 1 || IsRed(park.onto) == IsRed(x))
                            continue;
                    }
                    if (TimeUp()) return any;
                    tail.assign(1, park);
                    tail.insert(tail.end(), plays_.begin() + static_cast<long>(i), plays_.end());
                    done = Try(i, tail);
                }
            }
            any |= done;
        }
        return any;
    }

    // Moves play j to the earliest place among the `window` plays before it where the line still
    // wins and is no longer.
    bool EarlierPass(std::size_t window) {
        bool any = false;
        std::vector<Play> tail;
        for (std::size_t j = 1; j < plays_.size(); ++j) {
            for (std::size_t i = j > window ? j - window : 0; i < j; ++i) {
                if (TimeUp()) return any;
                if (!snapshots_[i].Allows(plays_[j])) continue;
                tail.assign(1, plays_[j]);
                tail[0].skip = 0;
                tail.insert(tail.end(), plays_.begin() + static_cast<long>(i),
                            plays_.begin() + static_cast<long>(j));
                tail.insert(tail.end(), plays_.begin() + static_cast<long>(j) + 1, plays_.end());
                if (Try(i, tail, Accept::kNoLonger, j + 1)) {
                    any = true;
                    break;
                }
            }
        }
        return any;
    }

    // The moves of the current plays in notation.
    std::vector<std::string> Write() const {
        std::vector<std::string> out;
        Table t = start_;
        for (const Play& p : plays_) {
            Step s;
            if (!t.Apply(p, &s)) break;
            for (int k = 0; k < s.taps; ++k) out.push_back(FormatTap());
            out.push_back(FormatMove(s.from, s.index, s.to));
        }
        return out;
    }

private:
    // Replays the plays from index i on, keeping the snapshots in step and dropping refused plays.
    bool Resettle(std::size_t i, std::size_t sameFrom = SIZE_MAX) {
        const std::size_t oldPlays = snapshots_.size() - 1;
        const bool aligned = plays_.size() == oldPlays;
        Table t = snapshots_[i];
        int cost = before_[i];
        std::size_t kept = i;
        for (std::size_t k = i; k < plays_.size() && !t.Won(); ++k) {
            Step s;
            ++work_;
            if (!t.Apply(plays_[k], &s)) continue;
            work_ += static_cast<std::uint64_t>(s.taps);
            plays_[kept++] = plays_[k];
            cost += s.taps + 1;
            // From `sameFrom` on the plays are the old ones at the old places: once the table is as it
            // was there, so is everything after it, and only the move counts shift.
            if (aligned && kept == k + 1 && kept >= sameFrom && t == snapshots_[kept]) {
                const int shift = cost - before_[kept];
                if (shift != 0)
                    for (std::size_t m = kept; m < before_.size(); ++m) before_[m] += shift;
                return snapshots_.back().Won();
            }
            if (kept < snapshots_.size()) {
                snapshots_[kept] = t;
                before_[kept] = cost;
            } else {
                snapshots_.push_back(t);
                before_.push_back(cost);
            }
        }
        plays_.resize(kept);
        snapshots_.resize(kept + 1);
        before_.resize(kept + 1);
        return t.Won();
    }

    Table start_;
    std::vector<Play> plays_;
    std::vector<Table> snapshots_;
    std::vector<int> before_;  // moves made before each play
    static constexpr std::uint64_t kWorkPerCheck = 2048;
    double deadline_;
    mutable std::uint64_t work_ = 0;  // plays and taps replayed
    std::uint64_t nextCheck_ = 0;
    bool timeUp_ = false;
};

enum class Pass { kSkip, kDelete, kSameCard, kLater, kPark, kRedirect, kEarlier };
using Schedule = std::array<Pass, 7>;
// Orders of the passes. Each finds lines the others miss often enough to pay for its time; they
// all start from the line as read and the shortest result is kept.
constexpr std::array<Schedule, 4> kSchedules = {{
    {Pass::kSkip, Pass::kDelete, Pass::kSameCard, Pass::kLater, Pass::kPark, Pass::kRedirect,
     Pass::kEarlier},
    {Pass::kPark, Pass::kEarlier, Pass::kDelete, Pass::kSameCard, Pass::kLater, Pass::kSkip,
     Pass::kRedirect},
    {Pass::kEarlier, Pass::kDelete, Pass::kSkip, Pass::kSameCard, Pass::kPark, Pass::kLater,
     Pass::kRedirect},
    {Pass::kLater, Pass::kPark, Pass::kDelete, Pass::kEarlier, Pass::kSameCard, Pass::kRedirect,
     Pass::kSkip},
}};

// Runs the passes in the given order, round after round, while they change the line. Moves that
// keep the length let the line wander over equally long ones; the rounds are bounded because
// such moves can go back and forth.
void Run(Polisher& polisher, const Schedule& schedule) {
    constexpr std::size_t kWindow = 40;  // how far a play is moved; farther ones seldom pay
    constexpr int kRounds = 8;
    constexpr int kEarlierRounds = 4;  // later rounds of it mostly move plays back and forth
    for (int round = 0; round < kRounds && !polisher.TimeUp(); ++round) {
        bool changed = false;
        for (Pass pass : schedule) {
            switch (pass) {
                case Pass::kSkip: changed |= polisher.SkipPass(); break;
                case Pass::kDelete: changed |= polisher.DeletePass(); break;
                case Pass::kSameCard: changed |= polisher.SameCardPass(); break;
                case Pass::kLater: changed |= polisher.LaterPass(kWindow); break;
                case Pass::kPark: changed |= polisher.ParkPass(kWindow); break;
                case Pass::kRedirect: changed |= polisher.RedirectPass(); break;
                case Pass::kEarlier:
                    if (round < kEarlierRounds) changed |= polisher.EarlierPass(kWindow);
                    break;
            }
        }
        if (!changed) break;
    }
}

bool Wins(const Position& start, const std::vector<std::string>& moves) {
    Position p = start;
    for (const std::string& m : moves)
        if (!ApplyMove(p, m)) return false;
    return IsWon(p);
}

}  // namespace

std::vector<std::string> Polish(const Position& start, std::vector<std::string> moves,
                                double maxSeconds) {
    if (!(maxSeconds > 0) || !Validate(start).empty()) return moves;
    const double deadline = ThreadSeconds() + maxSeconds;
    auto plays = ReadLine(start, moves);
    if (!plays) return moves;

    const std::optional<Table> table = Table::From(start);
    if (!table) return moves;
    // Every waste card taken the first time it shows, or on the turns of the stock the line used,
    // whichever is shorter.
    std::vector<Play> eager = *plays;
    for (Play& p : eager) p.skip = 0;
    Polisher polisher(*table, eager, deadline);
    Polisher asFound(*table, *plays, deadline);
    const bool eagerWins = polisher.Settle();
    if (!asFound.Settle()) return moves;
    if (!eagerWins || asFound.cost() < polisher.cost()) polisher = std::move(asFound);

    const Polisher read = polisher;
    for (std::size_t k = 0; k < kSchedules.size() && !polisher.TimeUp(); ++k) {
        Polisher attempt = k == 0 ? polisher : read;
        Run(attempt, kSchedules[k]);
        if (k == 0 || attempt.cost() < polisher.cost()) polisher = std::move(attempt);
    }

    std::vector<std::string> out = polisher.Write();
    if (out.size() >= moves.size() || !Wins(start, out)) return moves;
    return out;
}

}  // namespace solver
