#pragma once
// Auto-complete: once the game is won in all but form, the cards fly to the foundations one by
// one (drawing from the stock when nothing fits) until every foundation is full.

#include "engine/node.h"
#include "engine/routine.h"
#include "table/table_services.h"

class ITablePlay;
class ShareData;

class AutoComplete : public IAutoComplete {
public:
    // Seconds between two cards, and the flight of one card.
    static constexpr float kInterval = 0.1f;
    static constexpr float kFlightSeconds = 0.1f;

    // Plays the game on `board`; `play` answers for the score's steps, the win test and
    // analytics; `owner` owns the routine.
    AutoComplete(ShareData& board, ITablePlay* play, engine::Node* owner)
        : board_(board), play_(play), owner_(owner) {}

    void Start();
    void AutoStart();
    engine::Routine DoAutoAction();
    bool IsRunning() const override { return isRunning; }
    bool IsShowAutoButton() const { return showAutoButton; }
    void SetShowAutoButton(bool show) override { showAutoButton = show; }

    bool isRunning = false;
    bool showAutoButton = false;

private:
    // One step: a card to a foundation (true), or a stock tap.
    bool MoveOneCard();
    ShareData& board_;
    ITablePlay* play_;
    engine::Node* owner_;
};
