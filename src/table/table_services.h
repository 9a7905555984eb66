#pragma once
// What the card table needs from the game-play services above it (undo list, score, game logic,
// auto-complete, sound, card art). The services implement these and are installed on the table's
// board (ShareData); with none installed the table still plays (nothing is recorded, scored or
// heard).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/sound_res.h"

namespace engine {
struct Sprite;
}

class Card;
class Stack;

enum class GameState : int32_t { UnStart = 0, Started = 1, Playing = 2, Complete = 3 };
enum class GameType : int32_t { Normal = 0, Daily = 1, Winnable = 2 };

// The undo list as the table records into it.
class IRecordList {
public:
    virtual ~IRecordList() = default;
    // A record of `cards` whose origins are the stacks they lie on now.
    virtual void Add(const std::vector<Card*>& cards) = 0;
    virtual void Add(const std::vector<Card*>& cards, const std::vector<Stack*>& origins) = 0;
    // The cards become a new layer in front of the newest record (undone before it).
    virtual void AddToLastEntry(const std::vector<Card*>& cards,
                                const std::vector<Stack*>& origins) = 0;
    // The card was turned face up as a consequence of the newest record.
    virtual void AddFlip(Card* card) = 0;
    // Did one of the `maxRecords` newest records (never the first of the game) take this card
    // off this stack?
    virtual bool MovedRecentlyFrom(int cardId, int stackId, int maxRecords) const = 0;
};

// The score as moves change it.
class IGameScore {
public:
    virtual ~IGameScore() = default;
    // Adds the points of moving each card (from the stack it lies on now) to the destinations.
    virtual void Move(const std::vector<Card*>& cards, const std::vector<Stack*>& destinations) = 0;
    // Takes back the points of the move that put the cards where they lie, from `origins`.
    virtual void Undo(const std::vector<Card*>& cards, const std::vector<Stack*>& origins) = 0;
    // Subtracts a value, not going below 0.
    virtual void ReduceScore(int value) = 0;
};

class IGameLogic {
public:
    virtual ~IGameLogic() = default;
    virtual bool IsWin() const = 0;
    virtual void SetGameState(GameState state) = 0;
};

class IAutoComplete {
public:
    virtual ~IAutoComplete() = default;
    virtual bool IsRunning() const = 0;
    virtual void SetShowAutoButton(bool show) = 0;
};

class ITableSound {
public:
    virtual ~ITableSound() = default;
    // One of the sound effect names ("place_card-wav", ...).
    virtual void Play(std::string_view name) = 0;
};

// Card faces and backs from the card atlas; nullptr for a name the atlas lacks.
class ICardSprites {
public:
    virtual ~ICardSprites() = default;
    virtual std::shared_ptr<engine::Sprite> LoadCardSprite(const std::string& name) = 0;
};
