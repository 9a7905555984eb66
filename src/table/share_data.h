#pragma once
// The board of one table: the 52 cards, the 15 stacks, the rules and the game-play services that
// every table component reads, the table geometry, and MoveToStack, the one operation through
// which every card move of the game is made (recording, scoring and animating it). The table
// scene creates one and hands it to every object it builds; two tables never share one.

#include <functional>
#include <optional>
#include <vector>

#include "engine/math.h"

#include "table/card_and_stack.h"
#include "table/card_data.h"
#include "table/layout_constants.h"
#include "table/table_services.h"

class Card;
class Stack;
class CardGame;
class MovingCards;
class Hint;
class HintAuto;

class ShareData {
public:
    static constexpr int RESOURCE_SCREEN_WIDTH = tablelayout::RESOURCE_SCREEN_WIDTH;
    static constexpr int RESOURCE_SCREEN_HEIGHT = tablelayout::RESOURCE_SCREEN_HEIGHT;
    static constexpr int CARD_WIDTH = tablelayout::CARD_WIDTH;
    static constexpr int CARD_HEIGHT = tablelayout::CARD_HEIGHT;
    static constexpr int TOP_P_HEIGHT = tablelayout::TOP_P_HEIGHT;
    static constexpr int TOP_SCORE_HEIGHT = tablelayout::TOP_SCORE_HEIGHT;
    static constexpr int TOP_L_HEIGHT = tablelayout::TOP_L_HEIGHT;
    static constexpr int MENU_LANDSCAPE_WIDTH = tablelayout::MENU_LANDSCAPE_WIDTH;
    static constexpr int LAYOUT_OFFSET = tablelayout::LAYOUT_OFFSET;
    static constexpr int DIFFICULTY_1 = 1;
    static constexpr int DIFFICULTY_3 = 3;
    static constexpr int OPTION_UNDO = 1;
    static constexpr int OPTION_NO_RECORD = 2;
    static constexpr int OPTION_REVERSED_RECORD = 3;
    static constexpr int OPTION_MAGIC = 4;
    // Move durations: a normal move and the stock draw.
    static constexpr float kMoveSeconds = 0.3f;
    static constexpr float kDrawSeconds = 0.15f;

    ShareData() = default;
    // Cards, stacks and services hold on to their board: it never moves or copies.
    ShareData(const ShareData&) = delete;
    ShareData& operator=(const ShareData&) = delete;

    // Geometry (reference pixels).
    int referenceScreenWidth = 0;
    int referenceScreenHeight = 0;
    int gameTableWidth = 0;
    int gameTableHeight = 0;
    // Reference pixels at the bottom of the screen that the columns keep clear of (a banner).
    int bottomInset = 0;
    bool HasNotch = false;

    // Shared objects, set by the table's set-up for the life of the table (not owned).
    CardGame* currentGame = nullptr;
    std::vector<Card*> cards;
    std::vector<Stack*> stacks;
    MovingCards* movingCards = nullptr;
    IGameLogic* gameLogic = nullptr;
    IRecordList* recordList = nullptr;
    IGameScore* gameScore = nullptr;
    Hint* hint = nullptr;
    HintAuto* hintAuto = nullptr;
    IAutoComplete* autoComplete = nullptr;
    ITableSound* sound = nullptr;
    ICardSprites* cardSprites = nullptr;
    // The interface drawn over the table (the menu bar, the power-up buttons), in world
    // coordinates: the columns squeeze so that no card lies under it. Unset: nothing covers.
    std::function<std::vector<engine::Rect>()> coveringAreas;
    // The top of the highest covering area that starts below `belowY` and overlaps [xMin, xMax]
    // across, in world coordinates; nullopt when none does.
    std::optional<float> CoveredFloor(float xMin, float xMax, float belowY) const;

    // The card or stack with this id; nullptr for an id the board does not hold.
    Card* CardById(int id) const;
    Stack* StackById(int id) const;

    // Screen and table.
    int ScreenWidth() const;
    int ScreenHeight() const;
    int GetReferenceScreenWidth();
    int GetReferenceScreenHeight();
    int GetMaxReferenceScreenSzie();
    // Insets: left, right, top, bottom of the safe area, in reference pixels.
    void SetGameTableSize(int orientation, int left, int right, int top, int bottom);
    int GetGameTableWidth(bool isLandscape) const;
    int GetGameTableHeight(bool isLandscape) const;

    // Settings shortcuts (read from the preference store on every call).
    int GetSettingDifficulty() const;
    bool IsLeftHand() const;
    bool IsAutoHint() const;
    // The draw mode of the game on the table ("GameData_Difficulty", 0 when none was dealt).
    int GetGameDifficulty() const;
    void SetGameDifficulty(int difficulty);

    // Board operations.
    void UpdateStackSpacing();
    // Keeps the columns clear of `inset` reference pixels at the bottom from now on, and
    // re-spaces them.
    void SetBottomInset(int inset, bool isLandscape);
    std::vector<CardData> GetCardDataList() const;
    void PlaySound(const char* name);

    // Moves.
    void MoveToStack(Card* card, Stack* destination, bool anim, float duration);
    void MoveToStack(Card* card, Stack* destination, int option, bool anim, float duration);
    void MoveToStack(const std::vector<Card*>& cards, const std::vector<Stack*>& destinations,
                     int option, bool anim, float duration);
    void MoveToStack(const std::vector<Card*>& cards, Stack* destination, bool anim,
                     float duration);
    void MoveToStack(const std::vector<Card*>& cards, Stack* destination, int option, bool anim,
                     float duration);
};
