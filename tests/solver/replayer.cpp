/*
 * Copies the start position into plain piles and plays the moves on them one by one, leaving the
 * caller's position untouched. A move is either a tap on the stock or a transfer between piles,
 * and the first one refused ends the replay with its number and reason. The win is judged after
 * the last move, by the size of the foundations.
 */
#include "replayer.h"

#include <sstream>

namespace replay {
namespace {

struct Placed {
    int id;
    bool up;
};

int Rank(int id) { return id % 13 + 1; }
int Suit(int id) { return id / 13; }
bool Red(int id) { return Suit(id) % 2 == 1; }

}  // namespace

Result Replay(const solver::Position& start, const std::vector<std::string>& moves) {
    std::vector<Placed> piles[11];  // 0..6 columns, 7..10 foundations
    std::vector<int> waste, stock;
    for (int s = 0; s < 11; ++s)
        for (const auto& c : start.stacks[s]) piles[s].push_back({c.id, c.up});
    // Slot 13 holds the oldest waste cards and slot 11 the newest, so this order puts the playable
    // card at the back.
    for (int slot : {13, 12, 11})
        for (const auto& c : start.stacks[slot]) waste.push_back(c.id);
    for (const auto& c : start.stacks[14]) stock.push_back(c.id);
    for (int s = 0; s < 7; ++s)
        if (!piles[s].empty()) piles[s].back().up = true;

    Result r;
    for (size_t n = 0; n < moves.size(); ++n) {
        const std::string& m = moves[n];
        auto refuse = [&](const std::string& why) {
            r.failure = "move " + std::to_string(n) + " " + m + ": " + why;
            return r;
        };
        if (m == "M:14") {
            if (stock.empty()) {
                if (waste.empty()) return refuse("nothing to draw or recycle");
                // Reversing the waste puts its oldest card at the back of the stock, where it is
                // drawn next. The recycle is a whole move and draws nothing itself.
                stock.assign(waste.rbegin(), waste.rend());
                waste.clear();
            } else {
                // The last draw may be short: with draw 3 and two cards left, two move over.
                for (int k = 0; k < start.draw && !stock.empty(); ++k)
                    waste.push_back(stock.back()), stock.pop_back();
            }
            continue;
        }
        int from = -1, index = -1, to = -1;
        char t = 0, d1 = 0, d2 = 0, colon = 0;
        std::istringstream in(m);
        // A part that is not a number fails the stream, so "T:3-x-9" is refused here.
        if (!(in >> t >> colon >> from >> d1 >> index >> d2 >> to) || t != 'T' || colon != ':' ||
            d1 != '-' || d2 != '-')
            return refuse("unreadable");
        if (to < 0 || to > 10 || from == to) return refuse("bad destination");
        std::vector<Placed> moving;
        if (from == 11) {
            if (index != 0 || waste.empty()) return refuse("no playable waste card");
            moving.push_back({waste.back(), true});
        } else if (from >= 0 && from <= 10) {
            auto& p = piles[from];
            if (index < 0 || index >= static_cast<int>(p.size())) return refuse("no card there");
            if (from >= 7 && index != static_cast<int>(p.size()) - 1)
                return refuse("only a foundation's top card moves");
            // The cards are copied, and the source is cut only once the destination has accepted
            // them.
            for (int i = index; i < static_cast<int>(p.size()); ++i) moving.push_back(p[i]);
            if (!moving.front().up) return refuse("face-down card");
        } else {
            return refuse("bad source");
        }
        int card = moving.front().id;
        auto& dst = piles[to];
        bool ok;
        // A foundation takes one card at a time, an ace first and then the next rank of its suit:
        // the four of hearts (id 16) takes only the five (id 17).
        if (to >= 7) {
            ok = moving.size() == 1 && (dst.empty() ? Rank(card) == 1
                                                    : Suit(dst.back().id) == Suit(card) &&
                                                          Rank(dst.back().id) + 1 == Rank(card));
        } else {
            ok = dst.empty() ? Rank(card) == 13
                             : dst.back().up && Rank(dst.back().id) == Rank(card) + 1 &&
                                   Red(dst.back().id) != Red(card);
        }
        if (!ok) return refuse("destination refuses the card");
        // Source and destination differ by the check above, so cutting the source cannot shorten
        // dst.
        if (from == 11) {
            waste.pop_back();
        } else {
            piles[from].resize(index);
            if (from < 7 && !piles[from].empty()) piles[from].back().up = true;
        }
        for (auto c : moving) dst.push_back({c.id, true});
    }
    // Size is enough for the cards played here, since each had to be the next of its suit.
    for (int f = 7; f <= 10; ++f)
        if (piles[f].size() != 13) {
            r.failure = "the moves end without a win";
            return r;
        }
    r.won = true;
    return r;
}

}  // namespace replay
