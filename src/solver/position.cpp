/*
 * Converts cards and whole positions between text, deal orders and stack arrays, and checks that a
 * position is well formed. Parse reads the text stack by stack, gathers the waste for SetWaste to
 * spread over its slots, puts unnamed low cards on foundations and hands the result to Validate;
 * FromDeal checks its input itself and builds the stacks directly. ToString writes the form Parse
 * reads, without the draw mode or the pass count. Parse and FromDeal report failure as nullopt
 * plus a message through an optional pointer, while Validate returns the message itself.
 */
#include "solver/position.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace solver {
namespace {

// A character's place is its rank minus one, and in kSuits its suit number, so both orders must
// match the card id formula.
constexpr char kRanks[] = "A23456789TJQK";
constexpr char kSuits[] = "CHSD";

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The returned views point into text, which must outlive them. Runs of spaces yield no empty
// words, so callers may read a word's first character.
std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

}  // namespace

std::string CardName(int card) {
    if (card < 0 || card >= kCards) return "??";
    return {kRanks[RankOf(card) - 1], kSuits[SuitOf(card)]};
}

// For "10h" the leading 1 is dropped and the 0 becomes T, leaving "Th"; that is suit 1, rank 10,
// card id 22.
std::optional<Card> ParseCard(std::string_view text) {
    std::string t(text);
    if (t.size() == 3 && t[0] == '1' && t[1] == '0') t.erase(0, 1), t[0] = 'T';
    if (t.size() != 2) return std::nullopt;
    char r = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    char s = static_cast<char>(std::toupper(static_cast<unsigned char>(t[1])));
    // The searches end at 13 and 4 so that the arrays' terminating zero can't match as a rank or
    // suit.
    const char* rp = std::find(kRanks, kRanks + 13, r);
    const char* sp = std::find(kSuits, kSuits + 4, s);
    if (rp == kRanks + 13 || sp == kSuits + 4) return std::nullopt;
    return MakeCard(static_cast<int>(sp - kSuits), static_cast<int>(rp - kRanks) + 1);
}

std::vector<Card> WasteCards(const Position& position) {
    std::vector<Card> out;
    for (int slot : {kWasteOlder, kWasteMiddle, kWastePlayable})
        for (const PlacedCard& c : position.stacks[slot]) out.push_back(c.id);
    return out;
}

void SetWaste(Position& position, std::span<const Card> oldestFirst) {
    for (int slot : {kWasteOlder, kWasteMiddle, kWastePlayable}) position.stacks[slot].clear();
    const size_t n = oldestFirst.size();
    for (size_t i = 0; i < n; ++i) {
        // The slot depends on the distance from the newest card. Of four cards, the first two go
        // to the older slot, the third to the middle and the fourth to the playable one; a single
        // card goes to the playable slot.
        int slot = i + 1 == n ? kWastePlayable : (i + 2 == n ? kWasteMiddle : kWasteOlder);
        position.stacks[slot].push_back({oldestFirst[i], true});
    }
}

std::optional<Position> Position::FromDeal(std::span<const int> order, int draw,
                                           std::string* error) {
    if (order.size() != kCards) {
        SetError(error, "a deal needs 52 card ids, got " + std::to_string(order.size()));
        return std::nullopt;
    }
    // With exactly 52 ids, all in range and none repeated, every card must be present, so no
    // separate check for missing ones is needed.
    std::array<bool, kCards> seen{};
    for (int id : order) {
        if (id < 0 || id >= kCards || seen[id]) {
            SetError(error, "a deal must name every card id 0..51 once (bad or repeated id " +
                                std::to_string(id) + ")");
            return std::nullopt;
        }
        seen[id] = true;
    }
    Position p;
    p.draw = draw;
    int top = kCards - 1;
    // The rows take 7 + 6 + ... + 1 = 28 cards, order[51] down to order[24]. That leaves top at
    // 23, so the stock gets order[0] to order[23] with order[23] drawn first.
    for (int row = 0; row < kTableaux; ++row)
        for (int col = row; col < kTableaux; ++col)
            p.stacks[col].push_back({static_cast<Card>(order[top--]), false});
    for (int col = 0; col < kTableaux; ++col) p.stacks[col].back().up = true;
    for (int i = 0; i <= top; ++i) p.stacks[kStock].push_back({static_cast<Card>(order[i]), false});
    return p;
}

// Reads stacks in any order; naming one again adds to it. Empty text names no card, so all 52 go
// to the foundations and the result is a won position.
std::optional<Position> Position::Parse(std::string_view text, int draw, std::string* error) {
    Position p;
    p.draw = draw;
    std::array<bool, kCards> seen{};
    std::vector<Card> waste;
    bool foundationGiven = false;
    size_t start = 0;
    // The comparison includes text.size() so that the last piece is read without a closing
    // separator; start then moves past the end and stops the loop.
    while (start <= text.size()) {
        size_t end = text.find_first_of(";\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            if (!SplitWords(line).empty()) {
                SetError(error, "missing ':' in \"" + std::string(line) + "\"");
                return std::nullopt;
            }
            continue;
        }
        auto nameWords = SplitWords(line.substr(0, colon));
        if (nameWords.size() != 1) {
            SetError(error, "bad stack name in \"" + std::string(line) + "\"");
            return std::nullopt;
        }
        std::string name(nameWords[0]);
        int stack = -1;
        bool isWaste = false;
        if (name == "w") {
            isWaste = true;
        } else if (name == "s") {
            stack = kStock;
        } else if (name.size() >= 2 && (name[0] == 't' || name[0] == 'f')) {
            int n = std::atoi(name.c_str() + 1);
            if (name[0] == 't' && n >= 0 && n < kTableaux) stack = n;
            // The number is the stack id, 7 to 10, not a count from zero. Even an empty "f7:" sets
            // foundationGiven and so changes where unnamed cards go.
            if (name[0] == 'f' && n >= kFirstFoundation && n < kFirstFoundation + kFoundations)
                stack = n, foundationGiven = true;
        }
        if (stack < 0 && !isWaste) {
            SetError(error, "unknown stack \"" + name + "\"");
            return std::nullopt;
        }
        for (std::string_view word : SplitWords(line.substr(colon + 1))) {
            bool down = false;
            // A lone '#' leaves an empty word, which ParseCard refuses.
            if (word.front() == '#') down = true, word.remove_prefix(1);
            auto card = ParseCard(word);
            if (!card) {
                SetError(error, "bad card \"" + std::string(word) + "\"");
                return std::nullopt;
            }
            // seen rejects repeats here and later tells which cards the text left out.
            if (seen[*card]) {
                SetError(error, "card " + CardName(*card) + " named twice");
                return std::nullopt;
            }
            seen[*card] = true;
            if (isWaste) {
                // Waste cards wait here because their slots depend on how many there are in total.
                waste.push_back(*card);
            } else {
                // The '#' mark matters only in columns and foundations: stock cards are always
                // stored face down, and SetWaste stores waste cards face up.
                bool up = stack == kStock ? false : !down;
                p.stacks[stack].push_back({*card, up});
            }
        }
    }
    SetWaste(p, waste);
    // Unnamed cards: the lowest ranks of each suit go onto that suit's foundation.
    for (int suit = 0; suit < 4; ++suit) {
        // rank becomes the lowest named rank of the suit, or 14 if none is named. With 3H named,
        // AH and 2H go up, but a gap above it, such as 5H unnamed, is an error.
        int rank = 1;
        while (rank <= 13 && !seen[MakeCard(suit, rank)]) ++rank;
        for (int r = rank; r <= 13; ++r) {
            if (!seen[MakeCard(suit, r)]) {
                SetError(error, "card " + CardName(MakeCard(suit, r)) + " is missing");
                return std::nullopt;
            }
        }
        if (rank == 1) continue;
        int target = kFirstFoundation + suit;
        if (foundationGiven) {
            // Once the text names a foundation, a suit's usual place may be taken, so its unnamed
            // cards go to the first empty one. With "f7: AH", an unnamed AC goes to 8.
            target = -1;
            for (int f = kFirstFoundation; f < kFirstFoundation + kFoundations; ++f)
                if (p.stacks[f].empty() && target < 0) target = f;
            if (target < 0) {
                SetError(error, "no free foundation for the unnamed cards");
                return std::nullopt;
            }
        } else if (!p.stacks[target].empty()) {
            SetError(error, "foundation clash");
            return std::nullopt;
        }
        for (int r = 1; r < rank; ++r) p.stacks[target].push_back({MakeCard(suit, r), true});
    }
    // Column sequences, foundation order and the draw mode haven't been checked up to here, so p
    // is returned only if Validate finds no problem.
    std::string problem = Validate(p);
    if (!problem.empty()) {
        SetError(error, problem);
        return std::nullopt;
    }
    return p;
}

std::string Position::ToString() const {
    std::ostringstream out;
    for (int s = 0; s < kStacks; ++s) {
        if (s == kWasteMiddle || s == kWasteOlder) continue;
        // The whole waste is written at slot 11, oldest first, which is why 12 and 13 are skipped
        // above.
        if (s == kWastePlayable) {
            out << "w:";
            for (Card c : WasteCards(*this)) out << ' ' << CardName(c);
            out << '\n';
            continue;
        }
        if (s == kStock) out << "s:";
        else out << (s < kFirstFoundation ? 't' : 'f') << s << ':';
        // Stock cards are written without '#' because Parse turns them face down anyway.
        for (const PlacedCard& c : stacks[s])
            out << ' ' << (c.up || s == kStock ? "" : "#") << CardName(c.id);
        out << '\n';
    }
    return out.str();
}

// Returns the first problem found. Ids are range-checked before they index count, and the later
// checks rely on each card occurring once.
std::string Validate(const Position& position) {
    if (position.draw != 1 && position.draw != 3) return "draw mode must be 1 or 3";
    std::array<int, kCards> count{};
    for (const auto& stack : position.stacks)
        for (const PlacedCard& c : stack) {
            if (c.id >= kCards) return "card id out of range";
            ++count[c.id];
        }
    for (int id = 0; id < kCards; ++id)
        if (count[id] != 1)
            return "card " + CardName(id) + (count[id] ? " appears more than once" : " is missing");
    for (int col = 0; col < kTableaux; ++col) {
        const auto& s = position.stacks[col];
        bool upSeen = false;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i].up) {
                upSeen = true;
                // Only neighbours that are both face up must fit: JS on QD passes with 12 = 11 + 1
                // and opposite colours. The lowest face-up card may lie on any face-down one.
                if (i > 0 && s[i - 1].up) {
                    int a = s[i - 1].id, b = s[i].id;
                    if (RankOf(a) != RankOf(b) + 1 || IsRed(a) == IsRed(b))
                        return "column " + std::to_string(col) + ": " + CardName(b) +
                               " does not fit on " + CardName(a);
                }
            } else if (upSeen) {
                return "column " + std::to_string(col) + ": face-down card above a face-up one";
            } else if (i >= 31) {
                // Every card below is face down too, so index 31 is the 32nd such card.
                return "column " + std::to_string(col) + ": more than 31 face-down cards";
            }
        }
    }
    for (int f = kFirstFoundation; f < kFirstFoundation + kFoundations; ++f) {
        const auto& s = position.stacks[f];
        // The suit comes from the bottom card, so a foundation may hold any suit, and an empty one
        // passes. Two can't share a suit, since both would need its single ace.
        for (size_t i = 0; i < s.size(); ++i)
            if (RankOf(s[i].id) != static_cast<int>(i) + 1 || SuitOf(s[i].id) != SuitOf(s[0].id))
                return "foundation " + std::to_string(f) + " is not built up by suit from the ace";
    }
    if (position.stacks[kWastePlayable].size() > 1 || position.stacks[kWasteMiddle].size() > 1)
        return "waste slots 11 and 12 hold at most one card each";
    return {};
}

}  // namespace solver
