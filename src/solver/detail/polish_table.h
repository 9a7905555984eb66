#pragma once
// The table the polishing pass replays lines on: fixed arrays, cheap to copy, with plays by card
// identity (Play) made under the game's rules. Small functions of every replayed play are
// defined here so that they inline into the passes (polish.cpp).
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "solver/position.h"

namespace solver::detail {

enum class Dest : std::uint8_t { kFoundation, kOnto, kEmptyColumn };

// One move of a line by card identity. Where the card comes from is looked up when the play is
// made, so a play stays meaningful when the plays before it change.
struct Play {
    Card card = 0;
    Dest dest = Dest::kFoundation;
    Card onto = 0;  // the card it is laid on (kOnto)
    // A talon card goes up the (skip + 1)-th time it shows on the waste.
    std::uint16_t skip = 0;
};

// What one play did, in the notation's terms.
struct Step {
    int taps = 0;
    int from = 0, index = 0, to = 0;
};

// Room for a column of six face-down cards under a run from king to ace with room to spare, and
// for a deal's talon. A table that needs more is left to the line as found; a play that would
// overfill a column is refused.
constexpr int kColumnCapacity = 24;
constexpr int kTalonCapacity = 24;
constexpr std::uint8_t kInTalon = kStock;  // waste and stock cards share one location code

// The table in fixed arrays, cheap to copy: a snapshot is taken before every play of the line.
struct Table {
    struct Column {
        std::array<Card, kColumnCapacity> cards{};
        std::uint8_t size = 0, down = 0;  // `down` face-down cards at the bottom
        bool operator==(const Column& o) const {
            return size == o.size && down == o.down &&
                   std::equal(cards.begin(), cards.begin() + size, o.cards.begin());
        }
    };
    std::array<Column, kTableaux> columns{};
    std::array<std::int8_t, kFoundations> suit{};  // -1 while empty
    std::array<std::uint8_t, kFoundations> height{};
    std::array<Card, kTalonCapacity> stock{};  // the last card is drawn next
    std::array<Card, kTalonCapacity> waste{};  // the last card is the playable one
    std::uint8_t stockSize = 0, wasteSize = 0;
    std::array<std::uint8_t, kCards> where{};  // column, foundation stack id, or kInTalon
    std::array<std::uint8_t, kCards> slot{};   // index in its column, for a column card
    std::uint8_t draw = 1;
    std::uint8_t homed = 0;  // cards on the foundations

    // The table of `start`, or none when a stack is too long for the arrays.
    static std::optional<Table> From(const Position& start);

    bool Won() const { return homed == kCards; }
    // The same cards in the same places (what lies past the end of a stack does not count).
    bool operator==(const Table& o) const {
        return where == o.where && columns == o.columns && suit == o.suit && height == o.height &&
               stockSize == o.stockSize && wasteSize == o.wasteSize &&
               std::equal(stock.begin(), stock.begin() + stockSize, o.stock.begin()) &&
               std::equal(waste.begin(), waste.begin() + wasteSize, o.waste.begin());
    }

    // A stock tap: draw, or turn the waste over when the stock is empty.
    void Tap() {
        if (stockSize == 0) {
            for (int k = 0; k < wasteSize; ++k) stock[k] = waste[wasteSize - 1 - k];
            stockSize = wasteSize;
            wasteSize = 0;
            return;
        }
        int n = std::min<int>(draw, stockSize);
        for (int k = 0; k < n; ++k) waste[wasteSize++] = stock[--stockSize];
    }

    // Taps until `card` is the playable waste card for the (skip + 1)-th time; the number of taps,
    // or -1 (talon unchanged) when the turns of the stock never bring it up that often.
    int BringUp(Card card, int skip) {
        const int total = stockSize + wasteSize;
        const int cycle = (total + draw - 1) / draw + 1;
        const int limit = (stockSize + draw - 1) / draw + 1 + (skip + 1) * cycle + 1;
        const auto savedStock = stock;
        const auto savedWaste = waste;
        const std::uint8_t savedStockSize = stockSize, savedWasteSize = wasteSize;
        int seen = 0;
        for (int taps = 0;; ++taps) {
            if (wasteSize && waste[wasteSize - 1] == card) {
                if (seen == skip) return taps;
                ++seen;
            }
            if (taps >= limit || total == 0) break;
            Tap();
        }
        stock = savedStock, waste = savedWaste;
        stockSize = savedStockSize, wasteSize = savedWasteSize;
        return -1;
    }

    // Where a play takes its card from and where it puts it.
    struct Route {
        int from = 0, index = 0, count = 1, to = -1;
    };

    // The route of a play if the rules allow it here, without making it. A talon card counts as
    // playable; whether the turns of the stock bring it up is seen when the play is made.
    bool Resolve(const Play& play, Route& route) const {
        const Card c = play.card;
        const int from = where[c];
        int index = 0, count = 1;
        if (from < kTableaux) {
            const Column& col = columns[from];
            index = slot[c];
            if (index < col.down) return false;
            count = col.size - index;
        } else if (from < kFirstFoundation + kFoundations) {
            const int f = from - kFirstFoundation;
            if (height[f] != RankOf(c)) return false;
            index = height[f] - 1;
        }
        int to = -1;
        switch (play.dest) {
            case Dest::kFoundation: {
                if (count != 1 ||
                    (from >= kFirstFoundation && from < kFirstFoundation + kFoundations))
                    return false;
                if (RankOf(c) == 1) {
                    for (int f = 0; f < kFoundations && to < 0; ++f)
                        if (suit[f] < 0) to = f;
                } else {
                    for (int f = 0; f < kFoundations && to < 0; ++f)
                        if (suit[f] == SuitOf(c) && height[f] + 1 == RankOf(c)) to = f;
                }
                if (to < 0) return false;
                to += kFirstFoundation;
                break;
            }
            case Dest::kOnto: {
                const int d = where[play.onto];
                if (d >= kTableaux || d == from) return false;
                const Column& col = columns[d];
                if (col.size == 0 || col.cards[col.size - 1] != play.onto) return false;
                if (RankOf(play.onto) != RankOf(c) + 1 || IsRed(play.onto) == IsRed(c))
                    return false;
                to = d;
                break;
            }
            case Dest::kEmptyColumn: {
                if (RankOf(c) != 13) return false;
                // The lowest free stack, as for an ace: free stacks are alike, and the game drops a card
                // on the first stack in id order that takes it.
                for (int d = 0; d < kTableaux && to < 0; ++d)
                    if (d != from && columns[d].size == 0) to = d;
                if (to < 0) return false;
                break;
            }
        }
        route = {from, index, count, to};
        return true;
    }

    bool Allows(const Play& play) const {
        Route route;
        return Resolve(play, route);
    }

    // Makes one play if the rules allow it; on refusal the table is unchanged.
    bool Apply(const Play& play, Step* step) {
        Route route;
        if (!Resolve(play, route)) return false;
        const Card c = play.card;
        const auto [from, index, count, to] = route;
        int taps = 0;
        if (from == kInTalon) {
            taps = BringUp(c, play.skip);
            if (taps < 0) return false;
        }
        // Take the cards off their stack and lay them on the destination.
        if (to < kTableaux) {
            Column& dst = columns[to];
            if (dst.size + count > kColumnCapacity) return false;
            if (from < kTableaux) {
                Column& src = columns[from];
                for (int k = index; k < src.size; ++k) {
                    slot[src.cards[k]] = dst.size;
                    dst.cards[dst.size++] = src.cards[k];
                    where[src.cards[k]] = static_cast<std::uint8_t>(to);
                }
            } else {
                slot[c] = dst.size;
                dst.cards[dst.size++] = c;
                where[c] = static_cast<std::uint8_t>(to);
            }
        } else {
            const int f = to - kFirstFoundation;
            suit[f] = static_cast<std::int8_t>(SuitOf(c));
            ++height[f];
            ++homed;
            where[c] = static_cast<std::uint8_t>(to);
        }
        if (from < kTableaux) {
            Column& col = columns[from];
            col.size = static_cast<std::uint8_t>(index);
            if (col.size > 0 && col.down >= col.size)
                col.down = static_cast<std::uint8_t>(col.size - 1);
            if (col.size == 0) col.down = 0;
        } else if (from == kInTalon) {
            --wasteSize;
        } else {
            const int f = from - kFirstFoundation;
            if (--height[f] == 0) suit[f] = -1;
            --homed;
        }
        if (step) *step = {taps, from == kInTalon ? kWastePlayable : from, index, to};
        return true;
    }
};

// Reads a line into plays, replaying it under ApplyMove. A waste play remembers how often its card
// showed on the waste since the previous waste play without being taken, so that the plays alone
// reproduce the line's own turns of the stock. Empty when the line breaks a rule or does not win.
std::optional<std::vector<Play>> ReadLine(const Position& start,
                                          const std::vector<std::string>& moves);

}  // namespace solver::detail
