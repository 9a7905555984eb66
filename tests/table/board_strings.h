#pragma once
// Positions written as short card strings for tests: "AC 7H #KD" is the ace of clubs, the seven
// of hearts and a face-down king of diamonds, bottom first.

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "table/klondike_rules.h"

namespace boardtext {

inline int CardId(const std::string& s) {
    static const std::string ranks = "A23456789TJQK", suits = "CHSD";
    const auto r = ranks.find(s.at(0));
    const auto u = suits.find(s.at(1));
    if (r == std::string::npos || u == std::string::npos || s.size() != 2)
        throw std::invalid_argument("bad card " + s);
    return static_cast<int>(u * 13 + r);
}

// Calls f(id, faceUp) for each card of the string.
template <class F>
void ForEachCard(const std::string& text, F f) {
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        bool up = true;
        if (text[i] == '#') {
            up = false;
            ++i;
        }
        f(CardId(text.substr(i, 2)), up);
        i += 2;
    }
}

inline Position Make(std::initializer_list<std::pair<int, std::string>> piles) {
    Position p;
    for (const auto& [s, text] : piles)
        ForEachCard(text, [&](int id, bool up) { p.Push(s, id, up); });
    return p;
}

}  // namespace boardtext
