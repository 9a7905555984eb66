// Building the searched state from a position, and finishing a won one.
#include "solver/detail/state.h"

namespace solver::detail {

State::State(const Position& position, bool prune, bool restricted, std::uint64_t seed)
    : draw_(position.draw), prune_(prune), restricted_(restricted), seed_(seed) {
    for (int col = 0; col < kTableaux; ++col) {
        Column& c = cols_[col];
        for (const PlacedCard& pc : position.stacks[col]) {
            c.c[c.n++] = pc.id;
            if (!pc.up) c.down = c.n;
        }
        if (c.n > 0 && c.down == c.n) --c.down;  // an uncovered top turns up by itself
    }
    std::vector<Card> waste = WasteCards(position);
    for (Card c : waste) talon_[tn_++] = c;
    const auto& stock = position.stacks[kStock];
    for (auto it = stock.rbegin(); it != stock.rend(); ++it) talon_[tn_++] = it->id;
    tp_ = static_cast<std::uint8_t>(waste.size());
    for (int i = 0; i < tn_; ++i) talonMask_ |= 1ULL << talon_[i];
    for (int f = kFirstFoundation; f < kFirstFoundation + kFoundations; ++f)
        if (!position.stacks[f].empty())
            found_[SuitOf(position.stacks[f][0].id)] =
                static_cast<std::uint8_t>(position.stacks[f].size());
    for (int col = 0; col < kTableaux; ++col) Touch(col);
}

void State::Finish() {
    // Column cards first (they need no tap), then the talon card that the fewest taps bring up:
    // the lowest card off the foundations is always one of them, so this never gets stuck, and
    // taking talon cards in the order the taps reach them saves recycling the waste for each.
    for (;;) {
        Move bm{};
        int taps = -1;
        for (int col = 0; col < kTableaux && taps < 0; ++col) {
            const Column& a = cols_[col];
            if (a.n == 0) continue;
            Card c = a.c[a.n - 1];
            if (found_[SuitOf(c)] == RankOf(c) - 1) {
                bm = {kTabFound, static_cast<std::uint8_t>(col), 0, 0, 0};
                taps = 0;
            }
        }
        if (taps < 0) {
            Reach reach[kMaxTalon];
            int rn = ReachableWithin(reach, kAnyRecycles);
            for (int k = 0; k < rn; ++k) {
                Card c = talon_[reach[k].index];
                if (found_[SuitOf(c)] == RankOf(c) - 1 && (taps < 0 || reach[k].taps < taps)) {
                    bm = {kTalonFound, 0, reach[k].index, 0, 0};
                    taps = reach[k].taps;
                }
            }
        }
        if (taps < 0) return;
        Make(bm, taps);
    }
}

}  // namespace solver::detail
