// Building the polishing table from a position, and reading a line into plays.
#include "solver/detail/polish_table.h"

#include "solver/rules.h"

namespace solver::detail {

// Fills the table from a normalized copy, leaving start untouched. The fill loops below do no
// bounds checks, so columns or a talon too large for the fixed arrays are refused first with
// nullopt.
std::optional<Table> Table::From(const Position& start) {
    Position p = start;
    Normalize(p);
    for (int c = 0; c < kTableaux; ++c)
        if (p.stacks[c].size() > kColumnCapacity) return std::nullopt;
    if (WasteCards(p).size() + p.stacks[kStock].size() > kTalonCapacity) return std::nullopt;
    Table t;
    t.draw = static_cast<std::uint8_t>(std::clamp(p.draw, 1, kCards));
    for (int c = 0; c < kTableaux; ++c) {
        Column& col = t.columns[c];
        for (const PlacedCard& pc : p.stacks[c]) {
            // down equals size only while every card so far was face down, so it counts the
            // leading face-down cards. For "#KC #5H QD JS" it stops at 2 while size goes on to 4.
            if (!pc.up && col.down == col.size) ++col.down;
            t.slot[pc.id] = col.size;
            col.cards[col.size++] = pc.id;
            // where takes three kinds of value: a column 0 to 6 here, a foundation's stack id 7 to
            // 10, or kInTalon for waste and stock alike. slot is filled in for column cards only.
            t.where[pc.id] = static_cast<std::uint8_t>(c);
        }
    }
    for (int f = 0; f < kFoundations; ++f) {
        const auto& s = p.stacks[kFirstFoundation + f];
        // A foundation's suit is read from its bottom card; -1 marks an empty one, which has no
        // suit yet.
        t.suit[f] = static_cast<std::int8_t>(s.empty() ? -1 : SuitOf(s.front().id));
        t.height[f] = static_cast<std::uint8_t>(s.size());
        t.homed = static_cast<std::uint8_t>(t.homed + s.size());
        for (const PlacedCard& pc : s)
            t.where[pc.id] = static_cast<std::uint8_t>(kFirstFoundation + f);
    }
    for (Card c : WasteCards(p)) t.waste[t.wasteSize++] = c, t.where[c] = kInTalon;
    for (const PlacedCard& pc : p.stacks[kStock])
        t.stock[t.stockSize++] = pc.id, t.where[pc.id] = kInTalon;
    return t;
}

// Replays the moves on a copy and notes each one by card identity. An unreadable or illegal move,
// or an end without a win, gives nullopt; moves after the win are ignored.
std::optional<std::vector<Play>> ReadLine(const Position& start,
                                          const std::vector<std::string>& moves) {
    Position p = start;
    Normalize(p);
    std::vector<Play> plays;
    std::vector<Card> shown;  // playable waste cards seen since the last waste play
    auto top = [&p]() -> int {
        const auto& s = p.stacks[kWastePlayable];
        return s.empty() ? -1 : s.back().id;
    };
    if (top() >= 0) shown.push_back(static_cast<Card>(top()));
    for (const std::string& text : moves) {
        if (IsWon(p)) break;
        auto m = ParseMove(text);
        if (!m) return std::nullopt;
        if (m->tap) {
            if (!ApplyMove(p, *m)) return std::nullopt;
            if (top() >= 0) shown.push_back(static_cast<Card>(top()));
            continue;
        }
        if (m->from < 0 || m->from >= kStacks || m->index < 0 ||
            m->index >= static_cast<int>(p.stacks[m->from].size()) || m->to < 0 || m->to >= kStacks)
            return std::nullopt;
        Play play;
        // The card and its destination must be read before ApplyMove changes the stacks, hence the
        // range checks above.
        play.card = p.stacks[m->from][m->index].id;
        if (m->to >= kFirstFoundation) {
            play.dest = Dest::kFoundation;
        } else if (p.stacks[m->to].empty()) {
            play.dest = Dest::kEmptyColumn;
        } else {
            play.dest = Dest::kOnto;
            play.onto = p.stacks[m->to].back().id;
        }
        const bool fromWaste = m->from == kWastePlayable;
        const bool betweenFoundations = m->from >= kFirstFoundation &&
                                        m->from < kFirstFoundation + kFoundations &&
                                        m->to >= kFirstFoundation;
        // Earlier showings of the card since the last waste play become skip. If 5H, 9C and 5H
        // showed and 5H is then played, the count is 2 and skip is 1.
        if (fromWaste)
            play.skip =
                static_cast<std::uint16_t>(std::count(shown.begin(), shown.end(), play.card) - 1);
        if (!ApplyMove(p, *m)) return std::nullopt;
        // An ace carried from one empty foundation to another changes nothing the plays describe.
        if (!betweenFoundations) plays.push_back(play);
        if (fromWaste) {
            // Counting restarts at each waste play, and the card it uncovers counts as shown
            // without a tap.
            shown.clear();
            if (top() >= 0) shown.push_back(static_cast<Card>(top()));
        }
    }
    if (!IsWon(p)) return std::nullopt;
    return plays;
}

}  // namespace solver::detail
