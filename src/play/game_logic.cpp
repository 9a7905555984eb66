/*
 * Runs a game from the choice of its cards to its win, and stores and restores it. NewGame and
 * NewNumberedGame fill randoms, the deal's card order, and Redeal then clears the table, puts
 * those cards on the deal stack and lets the current CardGame deal them. ReplayGame calls Redeal
 * with randoms untouched, which brings back the same deal. State changes go through SetGameState,
 * which tells listeners on the event bus. Save and Restore copy the board, score, records and deal
 * to and from a SavedGame, matching cards and stacks by position.
 */
#include "play/game_logic.h"

#include <chrono>
#include <string>

#include "foundation/event_manager.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/msg_type.h"
#include "foundation/prefs_key.h"
#include "play/game_save_data.h"
#include "play/game_score.h"
#include "play/record_list.h"
#include "table/card.h"
#include "table/card_game.h"
#include "table/moving_cards.h"
#include "table/share_data.h"
#include "table/stack.h"

namespace {

const char* TypeName(GameType t) {
    switch (t) {
        case GameType::Normal: return "Normal";
        case GameType::Daily: return "Daily";
        case GameType::Winnable: return "Winnable";
    }
    return "Unknown";
}

// Null before the manager is made and once the engine is quitting, so callers test it before they
// post.
EventManager* Bus() { return EventManager::Instance(); }

}  // namespace

// The board is held by reference and must outlive this object. Score and records may be null;
// their uses below are guarded.
GameLogic::GameLogic(ShareData& board, GameScore* score, RecordList* records)
    : board_(board), score_(score), records_(records) {}

// ---- choosing and dealing

void GameLogic::NewGame(GameType gameType, const engine::CivilTime& when) {
    // Tested before anything is assigned, so a refused call leaves the running game and its deal
    // data as they were.
    if (board_.currentGame && board_.currentGame->IsAutoPlay()) return;
    gType = gameType;
    date = when;
    diffculty = board_.GetSettingDifficulty();
    board_.SetGameDifficulty(diffculty);

    std::optional<LevelDeal> deal;
    bool needRandom = false;
    if (gameType == GameType::Normal || gameType == GameType::Winnable) {
        if (dealSource) deal = dealSource->Next(diffculty);
        // A Normal game takes a library deal even when it will be shuffled; in that case the deal
        // only has to be complete, and its cards are replaced below.
        needRandom = ShouldRandomLevelCardIds(gameType, diffculty);
        if (winningDealRule) winningDealRule->SetRandomDeal(needRandom);
    } else if (gameType == GameType::Daily) {
        if (dealSource) deal = dealSource->Daily(diffculty, when);
    }

    std::vector<CardData> chosen =
        deal && !deal->cardIds.empty() ? GetCardDatas(deal->cardIds) : std::vector<CardData>{};
    // 0 stands for a deal without a number, which is what an unshuffled library deal keeps.
    dealNumber = 0;
    // GetCardDatas drops ids the table doesn't know, so a 52-card deal with one unknown id arrives
    // here as 51 and is replaced by a shuffled deal.
    if (chosen.size() == static_cast<size_t>(cardid::kDeckSize)) {
        randoms = std::move(chosen);
        if (needRandom) {
            // A shuffled deal is a numbered one: the deck in card order, shuffled by its number.
            deal->code = kShuffledLevelCode;
            dealNumber = FreshDealNumber();
            randoms = GetCardDatas(DealOrder(dealNumber));
        }
        levelCode = deal->code;
        KXLog::Info("NewGame level code:{} ,needRandom: {} ,gameType: {}", levelCode,
                    needRandom ? "True" : "False", TypeName(gType));
    } else {
        if (deal && !deal->cardIds.empty())
            KXLog::Warning("Library deal {} holds {} usable cards instead of 52", deal->code,
                           chosen.size());
        KXLog::Info("NewGame randoms! level not found");
        // A shuffled deal was never proven winnable, so it is not played as a winnable game.
        if (gType == GameType::Winnable) {
            KXLog::Warning(
                "No winnable deal in the library; a random deal is played as a normal "
                "game");
            // Changed before the analytics calls, so the game is also reported as a normal one.
            gType = GameType::Normal;
        }
        dealNumber = FreshDealNumber();
        randoms = GetCardDatas(DealOrder(dealNumber));
    }
    if (dealNumber) KXLog::Info("NewGame deal number {}", dealNumber);

    Redeal();

    if (analytics) {
        analytics->LevelStart(diffculty, levelCode, gType);
        analytics->PlayerStepLevelStart();
        if (gType == GameType::Daily) analytics->DailyGameStart(date);
        else analytics->FreeGameStart();
    }
}

// Daily and Winnable deals are never shuffled, since they must stay as the library gave them. A
// Normal deal is shuffled unless the rule says this one should be winnable; with no rule set it is
// always shuffled.
bool GameLogic::ShouldRandomLevelCardIds(GameType gameType, int difficulty) {
    if (gameType != GameType::Normal) return false;
    const bool winning = winningDealRule && winningDealRule->IsWinningDeal(difficulty);
    return !winning;
}

// Deals the order that belongs to the given number, without asking the library. Both refusals come
// before any field changes, so a false result means that the current game goes on untouched.
bool GameLogic::NewNumberedGame(uint32_t number, const engine::CivilTime& when) {
    if (number < 1 || number > kMaxDealNumber) {
        KXLog::Warning("Deal number {} is not between 1 and {}; nothing is dealt", number,
                       kMaxDealNumber);
        return false;
    }
    if (board_.currentGame && board_.currentGame->IsAutoPlay()) return false;
    gType = GameType::Normal;
    date = when;
    diffculty = board_.GetSettingDifficulty();
    board_.SetGameDifficulty(diffculty);
    randoms = GetCardDatas(DealOrder(number));
    dealNumber = number;
    levelCode = kShuffledLevelCode;
    KXLog::Info("NewGame deal number {} (asked for), draw {}", number, diffculty);
    Redeal();
    if (analytics) {
        analytics->LevelStart(diffculty, levelCode, gType);
        analytics->PlayerStepLevelStart();
        analytics->FreeGameStart();
    }
    return true;
}

uint32_t GameLogic::FreshDealNumber() {
    // splitmix64's finaliser spreads the clock's low bits over the whole number.
    uint64_t z =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) +
        0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    // The remainder runs from 0 to kMaxDealNumber - 1; adding 1 keeps 0 free to mean "no number"
    // and stays within the range NewNumberedGame accepts.
    return static_cast<uint32_t>(z % kMaxDealNumber) + 1;
}

uint32_t GameLogic::DrawBelow(std::mt19937& rng, uint32_t bound) {
    // The largest multiple of bound that fits in 2^32; draws at or above it are thrown away, so
    // every remainder is equally likely.
    const uint64_t range = uint64_t{1} << 32;
    // For a bound of 52, 2^32 leaves a remainder of 48, so the limit is 4294967248 and the top 48
    // values are drawn again. The bound must not be 0; Randomize passes at least 1.
    const uint64_t limit = range - range % bound;
    uint64_t x = rng();
    while (x >= limit) x = rng();
    return static_cast<uint32_t>(x % bound);
}

// The result depends on the number alone: the deck starts in id order and the generator is seeded
// with nothing else. Changing the starting order, the way of drawing or the neighbour rule in
// Randomize would give existing numbers different deals.
std::vector<int> GameLogic::DealOrder(uint32_t number) {
    std::vector<CardData> deck;
    for (int id = 0; id < cardid::kDeckSize; ++id) deck.push_back(cardid::Data(id));
    // The standard fixes the output sequence of mt19937 but not that of its distributions or
    // std::shuffle, which is why the draws are made by DrawBelow.
    std::mt19937 rng(number);
    Randomize(deck, rng);
    std::vector<int> ids;
    ids.reserve(deck.size());
    for (const CardData& d : deck) ids.push_back(d.id);
    return ids;
}

// The returned number leads back to the same order only from the same starting order; it matches
// DealOrder when the array comes in by card id.
uint32_t GameLogic::Randomize(std::vector<CardData>& array) {
    const uint32_t number = FreshDealNumber();
    std::mt19937 rng(number);
    Randomize(array, rng);
    return number;
}

// A Fisher-Yates shuffle from the last slot down, which also tries to keep neighbours different. A
// candidate that shares its rank or color with the card already fixed above it is drawn again, up
// to kNeighbourDraws draws in all; the last draw stands even if it still matches, so the loop
// ends.
void GameLogic::Randomize(std::vector<CardData>& array, std::mt19937& rng) {
    const int n = static_cast<int>(array.size());
    if (n == 0) return;
    auto draw = [&](int hi) {
        return static_cast<int>(DrawBelow(rng, static_cast<uint32_t>(hi) + 1));
    };
    std::swap(array[n - 1], array[draw(n - 1)]);
    for (int i = n - 2; i >= 1; --i) {
        // The reference stays valid through the swap below, which only touches slots up to i.
        const CardData& fixed = array[i + 1];
        int b = draw(i);
        for (int draws = 1; draws < kNeighbourDraws &&
                            (array[b].rank == fixed.rank || array[b].color == fixed.color);
             ++draws)
            b = draw(i);
        std::swap(array[i], array[b]);
    }
}

// Keeps the order of the ids and skips unknown ones, so the result can be shorter than the input.
std::vector<CardData> GameLogic::GetCardDatas(const std::vector<int>& cardIds) const {
    std::vector<CardData> out;
    out.reserve(cardIds.size());
    for (int id : cardIds) {
        const Card* card = board_.CardById(id);
        if (!card) {
            KXLog::Warning("Card id {} does not exist and is left out of the deal", id);
            continue;
        }
        out.push_back(card->GetData());
    }
    return out;
}

std::vector<int> GameLogic::GetRandomCardIds() const {
    std::vector<int> ids;
    ids.reserve(randoms.size());
    for (const CardData& d : randoms) ids.push_back(d.id);
    return ids;
}

void GameLogic::Reset() {
    isWin = false;
    useMagicWand = 0;
    useShuffle = 0;
    if (score_) score_->Reset();
    if (records_) records_->Reset();
    if (board_.movingCards) board_.movingCards->Reset();
    for (Stack* s : board_.stacks)
        if (s) s->Reset();
    CardGame* game = board_.currentGame;
    Stack* deal = game ? game->GetDealStack() : nullptr;
    // Without a current game or a deal stack, the score, records and stacks are already cleared
    // but no card is placed.
    if (!deal) return;
    for (const CardData& d : randoms) {
        // The card id serves as the index, so board_.cards has to be ordered by id.
        Card* c = board_.cards[d.id];
        c->StopMoving();
        deal->AddCard(c);
        c->Flip(false, false);
        deal->UpdateSpacing();
    }
    game->SetMovingCard(false);
    // Index 0 ends first in its parent's drawing order, so the bottom card is drawn first.
    for (int i = deal->GetSize() - 1; i >= 0; --i) {
        engine::Node* n = deal->GetCard(i)->node();
        n->SetActive(true);
        n->SetAsFirstSibling();
    }
}

// Reset comes first because it clears isWin, which would otherwise keep the auto-complete button
// hidden in the check at the end. randoms must already hold the deal.
void GameLogic::Redeal() {
    Reset();
    SetGameState(GameState::Started);
    if (board_.currentGame) board_.currentGame->DealNewGame();
    if (EventManager* bus = Bus()) engine::StartRoutine(PlayDealAudio(board_), bus->node());
    CheckForAutoCompleteButton();
}

// The routine works on the board it is given and uses no GameLogic member, since it runs on the
// event bus's node. The board has to last until the final wait is over.
engine::Routine GameLogic::PlayDealAudio(ShareData& board) {
    co_await engine::Wait(kDealSoundDelay);
    for (int i = 0; i < kDealSoundCount; ++i) {
        board.PlaySound(SoundRes::new_deal);
        co_await engine::Wait(kDealSoundInterval);
    }
}

void GameLogic::ReplayGame() {
    // Started is not accepted: a fresh deal can be replayed only once TestIfWon has moved it to
    // Playing. A won game can be replayed too.
    if (state != GameState::Playing && state != GameState::Complete) return;
    if (board_.currentGame && board_.currentGame->IsAutoPlay()) return;
    if (randoms.empty()) return;
    Redeal();
    if (analytics) {
        analytics->LevelReplay(diffculty, levelCode, gType);
        if (gType == GameType::Daily) analytics->DailyGameStart(date);
        else analytics->FreeGameStart();
    }
}

// ---- state

void GameLogic::SetGameState(GameState newState) {
    // TestIfWon asks for Playing at each check that finds no win; this test keeps those calls from
    // posting the same state again.
    if (newState == state) return;
    state = newState;
    if (EventManager* bus = Bus())
        bus->PostMessageData(MsgType::Game_StateChange, static_cast<int>(newState));
}

void GameLogic::TestIfWon() {
    // isWin lets the win steps below run once per deal; Reset clears it for the next one.
    if (isWin) return;
    CardGame* game = board_.currentGame;
    if (!game || !game->WinTest()) {
        SetGameState(GameState::Playing);
        return;
    }
    isWin = true;
    // Added before the analytics call, so the score reported with the win includes the extra.
    if (score_) score_->AddExtraScore();
    SetGameState(GameState::Complete);
    KXPlayerPrefs::SaveInt(PrefsKey::GameData_State, static_cast<int>(GameState::Complete));
    if (records_) records_->Reset();
    game->OnGameEnd();
    if (analytics)
        analytics->LevelComplete(diffculty, levelCode, gType, score_ ? score_->GetScore() : 0);
}

void GameLogic::CheckForAutoCompleteButton() {
    CardGame* game = board_.currentGame;
    const bool running = board_.autoComplete && board_.autoComplete->IsRunning();
    // The order of the tests matters: AutoCompleteStartTest is called only when there is a game,
    // it isn't playing itself and it isn't won yet.
    const bool show =
        game && !game->IsAutoPlay() && !isWin && game->AutoCompleteStartTest() && !running;
    if (show && analytics) analytics->FunnelStep(9);
    if (board_.autoComplete) board_.autoComplete->SetShowAutoButton(show);
    if (EventManager* bus = Bus()) bus->PostMessageData(MsgType::Game_ShowAutoComplete, show);
}

// ---- the stored game

void GameLogic::LoadLatelyGame() {
    const int stored = KXPlayerPrefs::GetInt(PrefsKey::GameData_State, 0);
    GameState result = GameState::UnStart;
    storedGameRefused = false;
    if (stored == 1 || stored == 2) {
        // Only a whole game goes back on the table: a damaged one would leave cards missing or
        // invisible "in play", and would be stored back as it is.
        std::optional<SavedGame> g = saveStore ? saveStore->LoadGame() : std::nullopt;
        // With no game loaded the damage text is not empty, so the && below never reaches *g. A
        // stored state of 1 with a damaged game thus ends as UnStart with storedGameRefused set.
        const std::string damage = g ? SavedGameDamage(*g) : std::string("nothing usable stored");
        if (damage.empty() && Restore(*g)) {
            result = static_cast<GameState>(stored);
        } else {
            storedGameRefused = true;
            KXLog::Warning(
                "Stored game state {} comes with a saved game that cannot be restored "
                "({}); a new deal replaces it",
                stored, damage);
        }
        CheckForAutoCompleteButton();
    }
    SetGameState(result);
}

// Answers false when there is no store or it gives no game. The game state is left as it was.
bool GameLogic::Load() {
    if (!saveStore) return false;
    std::optional<SavedGame> g = saveStore->LoadGame();
    return g && Restore(*g);
}

bool GameLogic::Restore(const SavedGame& saved) {
    const SavedGame* g = &saved;
    int64_t t = 0;
    try {
        size_t used = 0;
        t = std::stoll(g->time, &used);
        // Text left over after the digits makes the whole time count as 0: "125" gives 125, but
        // "12s" stops after two of three characters. Empty or too large text throws and also ends
        // as 0.
        if (used != g->time.size()) t = 0;
    } catch (const std::exception&) {
        t = 0;
    }
    if (score_) score_->Init(g->score, g->step, t);
    // Entries match cards by index, so a list of another length is skipped whole instead of being
    // applied in part. The stacks below follow the same rule.
    if (!g->cardState.empty() && g->cardState.size() == board_.cards.size())
        for (size_t i = 0; i < g->cardState.size(); ++i) board_.cards[i]->Load(g->cardState[i]);
    if (!g->stacks.empty() && g->stacks.size() == board_.stacks.size())
        for (size_t i = 0; i < g->stacks.size(); ++i) board_.stacks[i]->Load(g->stacks[i]);
    if (records_) {
        records_->Load(g->records);
        records_->LoadRedo(g->redo);
    }
    isWin = g->win;
    date = g->date;
    gType = g->type;
    levelCode = g->levelCode;
    dealNumber = g->dealNumber;
    randoms = GetCardDatas(g->randomCards);
    // Save puts no difficulty into the SavedGame, so it comes from its own preference entry, or 0
    // when there is none.
    diffculty = KXPlayerPrefs::GetInt(PrefsKey::GameData_Difficulty, 0);
    return true;
}

void GameLogic::Save() {
    // Outside play only the state is stored, and no SaveGame call is made, so the game data in the
    // store is not replaced.
    if (!IsGamePlayStete() || !saveStore) {
        KXPlayerPrefs::SaveInt(PrefsKey::GameData_State, static_cast<int>(state));
        return;
    }
    // The state goes to the store with the game, in the game's one flush.
    KXPlayerPrefs::SetInt(PrefsKey::GameData_State, static_cast<int>(state));
    SavedGame g;
    // Written in board order, which Restore relies on; reordering the stacks or cards would put
    // stored entries on the wrong ones.
    for (const Stack* s : board_.stacks) g.stacks.push_back(s->GetSaveData());
    for (const Card* c : board_.cards) g.cardState.push_back(c->GetSaveState());
    g.randomCards = GetRandomCardIds();
    if (records_) {
        g.records = records_->GetSaveData();
        g.redo = records_->GetRedoSaveData();
    }
    g.win = isWin;
    if (score_) {
        g.score = score_->GetScore();
        g.step = score_->GetStep();
        g.time = std::to_string(score_->GetTime());
    }
    g.date = date;
    g.type = gType;
    g.levelCode = levelCode;
    g.dealNumber = dealNumber;
    saveStore->SaveGame(g);
}
