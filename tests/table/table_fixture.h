#pragma once
// A headless Klondike table: a manual-clock engine, an in-memory preference store, one table on
// its own board with the 15 stacks and 52 cards laid out for a portrait 720x1280 screen, and
// helpers to stack a position and to run frames until every animation has landed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/headless.h"
#include "engine/preferences.h"
#include "foundation/kx_player_prefs.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/klondike.h"
#include "table/moving_cards.h"
#include "table/share_data.h"
#include "table/stack.h"
#include "table/table_setup.h"

// One Klondike table on its own board under the engine's scene: its node, the rules with their
// 52 cards and 15 stacks, the picked-up group, laid out for a portrait screen with every card
// shown.
struct TestTable {
    explicit TestTable(engine::HeadlessEngine& headless, const std::string& name = "GameTable") {
        node = headless->CreateNode(name);
        game = std::make_unique<Klondike>(board);
        board.currentGame = game.get();
        game->InitCardAndStack(node);
        engine::Node* moveParent = headless->CreateNode(name + "MoveCardParent");
        moveParent->tag = "GameMoveCardParent";
        moving = std::make_unique<MovingCards>(board, moveParent);
        board.movingCards = moving.get();
        board.SetGameTableSize(0, 0, 0, 0, 0);
        tablesetup::SetupLayout(*game, false, true);
        for (Card* c : board.cards) c->node()->SetActive(true);
    }
    Stack* S(int id) const { return board.stacks[id]; }
    Card* C(int id) const { return board.cards[id]; }
    // Puts cards on a stack without animation, by id, bottom first; a negative id means the card
    // -id-1 face down. Face-up otherwise (waste and stock adjust).
    void Place(int stack, std::initializer_list<int> ids) {
        for (int raw : ids) {
            const int id = raw < 0 ? -raw - 1 : raw;
            Card* c = C(id);
            c->RemoveFromCurrentStack();
            S(stack)->AddCard(c);
            if (!game->MainStacksContain(stack) && !game->DiscardStacksContain(stack))
                c->Flip(raw >= 0, false);
        }
        S(stack)->UpdateSpacing();
    }
    // Empties every stack.
    void ClearTable() {
        for (Stack* s : board.stacks) {
            for (Card* c : s->cardList) c->stack = nullptr;
            s->Reset();
        }
    }
    // Is a card still travelling or a move still completing?
    bool Busy() const {
        for (const Card* c : board.cards)
            if (!c->IsIdel()) return true;
        return game->IsMovingCard();
    }

    ShareData board;
    engine::Node* node = nullptr;
    std::unique_ptr<Klondike> game;
    std::unique_ptr<MovingCards> moving;
};

class TableFixture : public ::testing::Test {
protected:
    explicit TableFixture(int width = 720, int height = 1280) : headless_(width, height) {}

    void SetUp() override {
        headless_->preferences = &prefs_;
        KXPlayerPrefs::Bind(&prefs_);
        t_ = std::make_unique<TestTable>(headless_);
        board_ = &t_->board;
        table_ = t_->node;
        game_ = t_->game.get();
        moving_ = t_->moving.get();
    }

    void TearDown() override { KXPlayerPrefs::Bind(nullptr); }

    Stack* S(int id) const { return t_->S(id); }
    Card* C(int id) const { return t_->C(id); }

    // Runs frames until no card is moving (at most `seconds` of game time).
    void Settle(double seconds = 3.0) {
        const double end = headless_.clock().Seconds() + seconds;
        headless_.Run(1);
        while (headless_.clock().Seconds() < end && t_->Busy()) headless_.Run(1);
    }

    void Place(int stack, std::initializer_list<int> ids) { t_->Place(stack, ids); }
    void ClearTable() { t_->ClearTable(); }

    // "7H 8C" style ids.
    static int Id(const std::string& s) {
        static const std::string ranks = "A23456789TJQK", suits = "CHSD";
        return static_cast<int>(suits.find(s[1]) * 13 + ranks.find(s[0]));
    }

    std::vector<int> Ids(int stack) const { return S(stack)->GetSaveData(); }

    engine::HeadlessEngine headless_;
    engine::Preferences prefs_;
    std::unique_ptr<TestTable> t_;
    ShareData* board_ = nullptr;
    engine::Node* table_ = nullptr;
    Klondike* game_ = nullptr;
    MovingCards* moving_ = nullptr;
};
