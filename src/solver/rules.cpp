/*
 * Plays, checks and lists moves on a Position. Text goes through ParseMove, which looks only at
 * the form; whether the move is legal is decided against the position in ApplyMove. ApplyMove and
 * LegalMoves both normalize first and both ask Accepts about the destination, so a listed move has
 * the indices that ApplyMove expects. A change to one of the two usually needs the same change in
 * the other.
 */
#include "solver/rules.h"

#include <algorithm>
#include <charconv>

namespace solver {
namespace {

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// The whole text must be a number: "12x" stops before the end, while empty or overflowing text
// sets ec, and all three give nullopt.
std::optional<int> ToInt(std::string_view s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<ParsedMove> ParseMove(std::string_view text) {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos)
        return std::nullopt;
    std::string_view kind = text.substr(0, colon), rest = text.substr(colon + 1);
    ParsedMove m;
    if (kind == "M") {
        auto v = ToInt(rest);
        // The number after "M:" must be the stock's own index, so a tap of another stack is
        // unreadable.
        if (!v || *v != kStock) return std::nullopt;
        m.tap = true;
        return m;
    }
    if (kind != "T") return std::nullopt;
    size_t a = rest.find('-');
    // The second dash is searched for only after a first one was found. For "T:3-12-6", a is 1 and
    // b is 4, so the fields are "3", "12" and "6". A minus sign can survive only in the last
    // field, and ApplyMove refuses that by range.
    size_t b = a == std::string_view::npos ? a : rest.find('-', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    auto f = ToInt(rest.substr(0, a)), i = ToInt(rest.substr(a + 1, b - a - 1)),
         t = ToInt(rest.substr(b + 1));
    if (!f || !i || !t) return std::nullopt;
    m.from = *f, m.index = *i, m.to = *t;
    return m;
}

// The index is written out here but compared with kStock in ParseMove, so the two must change
// together.
std::string FormatTap() { return "M:14"; }
std::string FormatMove(int from, int index, int to) {
    return "T:" + std::to_string(from) + "-" + std::to_string(index) + "-" + std::to_string(to);
}

// Only the lowest moving card is compared with the destination; the cards above it count only
// through movingCount, which matters for foundations alone.
bool Accepts(const Position& position, int to, int card, int movingCount) {
    if (to < 0 || to >= kFirstFoundation + kFoundations) return false;
    const auto& dest = position.stacks[to];
    if (to >= kFirstFoundation) {
        if (movingCount != 1) return false;
        if (dest.empty()) return RankOf(card) == 1;
        int top = dest.back().id;
        return SuitOf(top) == SuitOf(card) && RankOf(top) + 1 == RankOf(card);
    }
    if (dest.empty()) return RankOf(card) == 13;
    const PlacedCard& top = dest.back();
    return top.up && RankOf(top.id) == RankOf(card) + 1 && IsRed(top.id) != IsRed(card);
}

void Normalize(Position& position) {
    for (int col = 0; col < kTableaux; ++col)
        if (!position.stacks[col].empty()) position.stacks[col].back().up = true;
    auto& s11 = position.stacks[kWastePlayable];
    auto& s12 = position.stacks[kWasteMiddle];
    auto& s13 = position.stacks[kWasteOlder];
    // When slot 12 holds a card here, slot 11 must be empty, so the push never puts a second card
    // on slot 11. After the playable card leaves, 12 moves to 11 and then the top of 13 moves to
    // 12; the reverse order would move the wrong card.
    if (!(s11.size() && s12.size())) {
        if (!s12.empty()) s11.push_back(s12.back()), s12.pop_back();
        if (!s13.empty()) s12.push_back(s13.back()), s13.pop_back();
    }
    // A position handed in with an empty slot 11 can need a second step to settle.
    if (s11.empty() && !s12.empty()) s11.push_back(s12.back()), s12.pop_back();
}

bool ApplyMove(Position& position, std::string_view move, std::string* error) {
    auto m = ParseMove(move);
    if (!m) return Fail(error, "unreadable move");
    return ApplyMove(position, *m, error);
}

bool ApplyMove(Position& position, const ParsedMove& m, std::string* error) {
    Normalize(position);
    auto& stock = position.stacks[kStock];
    if (m.tap) {
        if (stock.empty()) {
            std::vector<Card> waste = WasteCards(position);
            if (waste.empty()) return Fail(error, "stock and waste are empty");
            SetWaste(position, {});
            // Pushing from the newest to the oldest leaves the oldest at the back, where cards are
            // drawn. Waste 5, 9, 2 (oldest first) becomes stock 2, 9, 5, and 5 is drawn next.
            // Recycling draws nothing itself; that takes another tap.
            for (auto it = waste.rbegin(); it != waste.rend(); ++it) stock.push_back({*it, false});
            ++position.passes;
            return true;
        }
        std::vector<Card> waste = WasteCards(position);
        // A short stock gives what it has: two cards left in draw three means two are drawn.
        int n = std::min<int>(position.draw, static_cast<int>(stock.size()));
        for (int k = 0; k < n; ++k) waste.push_back(stock.back().id), stock.pop_back();
        SetWaste(position, waste);
        return true;
    }
    if (m.from < 0 || m.from >= kStacks || m.to < 0 || m.to >= kStacks)
        return Fail(error, "no such stack");
    // Past this check src and dst are different vectors, which the insert below relies on, since a
    // vector may not insert a range of itself.
    if (m.from == m.to) return Fail(error, "a move needs two different stacks");
    auto& src = position.stacks[m.from];
    if (m.index < 0 || m.index >= static_cast<int>(src.size()))
        return Fail(error, "no card at that index");
    if (m.from == kStock) return Fail(error, "stock cards are only drawn");
    if (m.from >= kWastePlayable && m.from != kWastePlayable)
        return Fail(error, "only the newest waste card can be played");
    // Taken before the erase, because src shrinks: index 4 of a seven-card column moves three
    // cards.
    const int count = static_cast<int>(src.size()) - m.index;
    if (m.from >= kFirstFoundation && count != 1)
        return Fail(error, "only the top card of a foundation or the waste moves");
    if (!src[m.index].up) return Fail(error, "face-down card");
    if (!Accepts(position, m.to, src[m.index].id, count))
        return Fail(error, "the destination does not take that card");
    auto& dst = position.stacks[m.to];
    dst.insert(dst.end(), src.begin() + m.index, src.end());
    src.erase(src.begin() + m.index, src.end());
    for (int i = static_cast<int>(dst.size()) - count; i < static_cast<int>(dst.size()); ++i)
        dst[i].up = true;
    // The move may have uncovered a face-down card or emptied slot 11, and both are settled before
    // the caller sees the position.
    Normalize(position);
    return true;
}

std::vector<std::string> LegalMoves(const Position& start) {
    Position p = start;
    Normalize(p);
    std::vector<std::string> out;
    if (!p.stacks[kStock].empty() || !WasteCards(p).empty()) out.push_back(FormatTap());
    for (int from = 0; from < kStacks; ++from) {
        if (from == kStock || from == kWasteMiddle || from == kWasteOlder) continue;
        const auto& s = p.stacks[from];
        // Columns offer each face-up card as the start of a run, the other stacks only their top.
        // An empty stack gives -1, which max raises to 0, so the loop does not run.
        int first = from < kFirstFoundation ? 0 : static_cast<int>(s.size()) - 1;
        for (int i = std::max(first, 0); i < static_cast<int>(s.size()); ++i) {
            if (!s[i].up) continue;
            int count = static_cast<int>(s.size()) - i;
            for (int to = 0; to < kFirstFoundation + kFoundations; ++to)
                if (to != from && Accepts(p, to, s[i].id, count))
                    out.push_back(FormatMove(from, i, to));
        }
    }
    return out;
}

// Counts cards only; that each foundation holds one suit in order comes from Accepts.
bool IsWon(const Position& position) {
    for (int f = kFirstFoundation; f < kFirstFoundation + kFoundations; ++f)
        if (position.stacks[f].size() != 13) return false;
    return true;
}

}  // namespace solver
