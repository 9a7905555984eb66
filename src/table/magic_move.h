#pragma once
// The magic wand: the search for the one card it pulls out (preferably a hidden tableau card that
// fits a foundation) and the wand object that flies to the card and swings before the card moves.

#include <functional>
#include <optional>
#include <vector>

#include "engine/components.h"
#include "engine/math.h"
#include "engine/node.h"
#include "table/card_and_stack.h"
#include "table/klondike_rules.h"

namespace magicmove {

// Every (card, foundation) pair the wand may use: the face-down cards of the columns (column by
// column, bottom up) that some foundation accepts, each with the first accepting foundation; only
// when none qualifies, every card of the waste slots and the stock (11, 12, 13, 14, bottom up).
// Without face-down tableau cards there is nothing to find.
template <BoardView B>
std::vector<CardAndStack> Candidates(const B& b) {
    using namespace klondike;
    std::vector<CardAndStack> out;
    auto tryCards = [&](const std::vector<int>& ids) {
        for (int id : ids)
            for (int f = kFirstFoundation; f <= kLastFoundation; ++f)
                if (CardTest(b, f, id, true)) {
                    out.emplace_back(id, f);
                    break;
                }
    };
    std::vector<int> hidden;
    for (int s = 0; s <= kLastTableau; ++s)
        for (int i = 0, n = b.Size(s); i < n; ++i)
            if (!b.Up(s, i)) hidden.push_back(b.Id(s, i));
    if (hidden.empty()) return out;
    tryCards(hidden);
    if (!out.empty()) return out;
    std::vector<int> main;
    for (int s = kWaste1; s <= kStock; ++s)
        for (int i = 0, n = b.Size(s); i < n; ++i) main.push_back(b.Id(s, i));
    tryCards(main);
    return out;
}

// The candidate of the lowest rank, the first found among equal ranks.
std::optional<CardAndStack> Lowest(const std::vector<CardAndStack>& candidates);

template <BoardView B>
std::optional<CardAndStack> FindMagicMove(const B& b) {
    return Lowest(Candidates(b));
}

}  // namespace magicmove

// The wand object (built under the hint container on first use and kept). It flies to a card,
// swings three times and disappears, then runs the callback: 0.5 + 0.5 + 0.5 + 0.3 + 0.5 = 2.3 s.
class MagicMove : public engine::Component {
public:
    static constexpr float kFlySeconds = 0.5f;
    static constexpr float kSwingSeconds = 0.5f;
    static constexpr float kLastSwingSeconds = 0.3f;
    static constexpr float kHoldSeconds = 0.5f;
    static constexpr float kSwing1 = -10.0f, kSwing2 = 10.0f, kSwing3 = -25.0f;

    static MagicMove* Create(engine::Node* parent, engine::Vec3 position);
    // A target with z = -1 mirrors the wand picture (the wand works from the right).
    void MoveTo(engine::Vec3 target, std::function<void()> callback);
    void Hide();
    bool IsMirrored() const { return mirrored_; }

    engine::Node* rectTransform = nullptr;
    engine::Node* magicImageRectTrans = nullptr;

private:
    std::shared_ptr<engine::Tween> sequence_;
    bool mirrored_ = false;
};
