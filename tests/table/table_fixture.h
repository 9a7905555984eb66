#pragma once
// A headless Klondike table: a manual-clock engine, an in-memory preference store, the 15 stacks
// and 52 cards laid out for a portrait 720x1280 screen, and helpers to stack a position and to
// run frames until every animation has landed.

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

class TableFixture : public ::testing::Test {
protected:
    explicit TableFixture(int width = 720, int height = 1280) : headless_(width, height) {}

    void SetUp() override {
        ShareData::Clear();
        headless_->preferences = &prefs_;
        KXPlayerPrefs::Bind(&prefs_);
        table_ = headless_->CreateNode("GameTable");
        game_ = std::make_unique<Klondike>();
        ShareData::currentGame = game_.get();
        game_->InitCardAndStack(table_);
        engine::Node* moveParent = headless_->CreateNode("GameMoveCardParent");
        moveParent->tag = "GameMoveCardParent";
        moving_ = std::make_unique<MovingCards>(moveParent);
        ShareData::movingCards = moving_.get();
        ShareData::SetGameTableSize(0, 0, 0, 0, 0);
        tablesetup::SetupLayout(*game_, false, true);
        for (Card* c : ShareData::cards) c->node()->SetActive(true);
    }

    void TearDown() override {
        ShareData::Clear();
        KXPlayerPrefs::Bind(nullptr);
    }

    Stack* S(int id) const { return ShareData::stacks[id]; }
    Card* C(int id) const { return ShareData::cards[id]; }

    // Runs frames until no card is moving (at most `seconds` of game time).
    void Settle(double seconds = 3.0) {
        const double end = headless_.clock().Seconds() + seconds;
        headless_.Run(1);
        while (headless_.clock().Seconds() < end) {
            bool moving = false;
            for (Card* c : ShareData::cards) moving = moving || !c->IsIdel();
            if (!moving && !game_->IsMovingCard()) break;
            headless_.Run(1);
        }
    }

    // Empties every stack and puts cards on stacks without animation, by id, bottom first; a
    // negative id means the card -id-1 face down. Face-up otherwise (waste and stock adjust).
    void Place(int stack, std::initializer_list<int> ids) {
        for (int raw : ids) {
            const int id = raw < 0 ? -raw - 1 : raw;
            Card* c = C(id);
            c->RemoveFromCurrentStack();
            S(stack)->AddCard(c);
            if (!game_->MainStacksContain(stack) && !game_->DiscardStacksContain(stack))
                c->Flip(raw >= 0, false);
        }
        S(stack)->UpdateSpacing();
    }
    void ClearTable() {
        for (Stack* s : ShareData::stacks) {
            for (Card* c : s->cardList) c->stack = nullptr;
            s->Reset();
        }
    }

    // "7H 8C" style ids.
    static int Id(const std::string& s) {
        static const std::string ranks = "A23456789TJQK", suits = "CHSD";
        return static_cast<int>(suits.find(s[1]) * 13 + ranks.find(s[0]));
    }

    std::vector<int> Ids(int stack) const { return S(stack)->GetSaveData(); }

    engine::HeadlessEngine headless_;
    engine::Preferences prefs_;
    engine::Node* table_ = nullptr;
    std::unique_ptr<Klondike> game_;
    std::unique_ptr<MovingCards> moving_;
};
