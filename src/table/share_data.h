#pragma once
// The shared board: the 52 cards, the 15 stacks, the rules and the game-play services that every
// table component reads, the table geometry, and MoveToStack, the one operation through which
// every card move of the game is made (recording, scoring and animating it).

#include <vector>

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

    // Geometry (reference pixels).
    static int referenceScreenWidth;
    static int referenceScreenHeight;
    static int gameTableWidth;
    static int gameTableHeight;
    static bool HasNotch;

    // Shared objects, set by the table's set-up for the whole run.
    static CardGame* currentGame;
    static std::vector<Card*> cards;
    static std::vector<Stack*> stacks;
    static MovingCards* movingCards;
    static IGameLogic* gameLogic;
    static IRecordList* recordList;
    static IGameScore* gameScore;
    static Hint* hint;
    static HintAuto* hintAuto;
    static IAutoComplete* autoComplete;
    static ITableSound* sound;
    static ICardSprites* cardSprites;

    // Screen and table.
    static int ScreenWidth();
    static int ScreenHeight();
    static int GetReferenceScreenWidth();
    static int GetReferenceScreenHeight();
    static int GetMaxReferenceScreenSzie();
    // Insets: left, right, top, bottom of the safe area, in reference pixels.
    static void SetGameTableSize(int orientation, int left, int right, int top, int bottom);
    static int GetGameTableWidth(bool isLandscape);
    static int GetGameTableHeight(bool isLandscape);

    // Settings shortcuts (read from the preference store on every call).
    static int GetSettingDifficulty();
    static bool IsLeftHand();
    static bool IsAutoHint();
    // The draw mode of the game on the table ("GameData_Difficulty", 0 when none was dealt).
    static int GetGameDifficulty();
    static void SetGameDifficulty(int difficulty);

    // Board operations.
    static void UpdateStackSpacing();
    static std::vector<CardData> GetCardDataList();
    static void PlaySound(const char* name);

    // Moves.
    static void MoveToStack(Card* card, Stack* destination, bool anim, float duration);
    static void MoveToStack(Card* card, Stack* destination, int option, bool anim, float duration);
    static void MoveToStack(const std::vector<Card*>& cards,
                            const std::vector<Stack*>& destinations, int option, bool anim,
                            float duration);
    static void MoveToStack(const std::vector<Card*>& cards, Stack* destination, bool anim,
                            float duration);
    static void MoveToStack(const std::vector<Card*>& cards, Stack* destination, int option,
                            bool anim, float duration);

    // Forgets every shared object and cached size (a new table, or between tests).
    static void Clear();
};
