#pragma once
// One place on the table holding an ordered pile of cards (bottom first): a tableau column, a
// foundation, a waste slot or the stock. It lays its cards out, squeezes a fan that would run off
// the screen, keeps the shadows right, plays the landing effect and saves its content as ids.

#include <functional>
#include <vector>

#include "engine/components.h"
#include "engine/node.h"
#include "engine/routine.h"
#include "table/klondike_rules.h"

class Card;
class ShareData;

class Stack : public engine::Component {
public:
    using Type = StackType;
    enum class SpacingDirection : int32_t { NONE = 0, UP = 1, LEFT = 2, RIGHT = 3, DOWN = 4 };
    enum class ShadowStyle : int32_t { NONE = 0, BOTTOM = 1, ALL = 2 };

    // Spacings of the current layout, for all stacks.
    static float defaultSpacing;
    static float defaultFaceDownSpacing;
    // Face-up spacing of a fan at card scale 1, and the squeeze limits.
    static constexpr float kDownSpacing = 46.0f;
    static constexpr float kSqueezeStep = 10.0f;
    static constexpr float kMinSqueezedSpacing = 15.0f;
    static constexpr float kLandingSoundDelay = 0.2f;
    // Card-atlas pictures of the empty places.
    static constexpr const char* kTableauSprite = "Stack-Tableau";
    static constexpr const char* kFoundationSprite = "Stack-Foundation";
    static constexpr const char* kMainSprite = "Stack-Main";

    // A new stack of `board` under `parent`.
    static Stack* Create(ShareData& board, engine::Node* parent);
    explicit Stack(ShareData& board) : board_(board) {}
    static float CalculateDownSpacing(float cardScale);

    int Id() const { return id; }
    void SetId(int newId);

    void SetStyle(Type t);
    void SetTouchable(bool active);
    Type GetStackType() const { return type; }
    void SetBgImageScale(engine::Vec2 s);
    void ApplyDefaultSpacing();
    void SetSpacingDirection(SpacingDirection direction);
    void SetSpacingMax(bool isLandscape);
    void UpdateSpacing();
    // Squeezes the fan to its limit (spacingMax), then further while it would reach under the
    // interface over the table (CoveredLimit). True when it squeezed.
    bool FixCardSpacing();
    // How far down from its position the fan may reach before it meets the interface over the
    // table, in the stack's own units; infinity when nothing covers the column.
    float CoveredLimit() const;
    // The least spacings a squeeze to the covering interface goes down to.
    static constexpr float kMinCoveredSpacing = 12.0f;
    static constexpr float kMinCoveredFaceDownSpacing = 4.0f;
    // Room kept between the fan's last card and the interface below it.
    static constexpr float kCoverMargin = 4.0f;
    float GetCardsHeight(float fixSpacing, float fixFaceDownSpacing) const;
    float GetCurrentCardsHeight() const;
    void UpdateShadows();

    void AddCard(Card* card);
    void AddCardWithAnim(Card* card, std::function<void()> callback, float duration);
    void UpdateFilpState(Card* card) const;
    void RemoveCard(Card* card);
    void ReplaceCard(int index, Card* card, bool isUp);
    void Reset();

    int GetSize() const { return static_cast<int>(cardList.size()); }
    bool IsEmpty() const { return cardList.empty(); }
    Card* GetTopCard() const { return cardList.empty() ? nullptr : cardList.back(); }
    Card* GetCard(int index) const;
    Card* GetCardFromTop(int index) const;
    int GetIndexOfCard(const Card* card) const;
    int GetFirstUpCardPos() const;
    Card* GetFirstUpCard() const;
    float GetSpacing() const { return spacing; }
    void FlipTopCardUp();
    bool IsStackCardMoving() const;
    engine::Vec3 GetHintCardPosition() const;
    void PlayOnSiteAnimation(int sound, float seconds);
    void MoveBackWithAnim(std::function<void()> callback, float duration);

    std::vector<int> GetSaveData() const;
    void Load(const std::vector<int>& cardIds);

    // The node the cards are parented to.
    engine::Node* CardContainer() const { return cardContainer_; }
    // Index of the last particle effect played (-1 if none yet), to observe the landing effect.
    int LastParticlePlayed() const { return lastParticle_; }

    int id = -1;
    Type type = Type::NONE;
    std::vector<Card*> cardList;
    float spacing = 0;
    float faceDwonSpacing = 0;
    float spacingMax = 0;
    SpacingDirection spacingDirection = SpacingDirection::NONE;
    ShadowStyle shadowStyle = ShadowStyle::NONE;
    engine::Node* bgGo = nullptr;
    engine::Node* tableauStyle = nullptr;
    engine::Node* foundationStyle = nullptr;
    engine::Node* mainStyle = nullptr;
    std::vector<engine::Node*> particleLists;

private:
    // The y of card `index` in a fan laid out with the current spacings.
    float FanY(int index) const;
    engine::Routine OnSiteRoutine(int k, int sound, float seconds);

    ShareData& board_;
    engine::Node* cardContainer_ = nullptr;
    engine::Image* touchImage_ = nullptr;
    int lastParticle_ = -1;
};
