/*
 * Gives the preference store's keys one spelling, shared by the code that writes a value and the
 * code that reads it back. The texts outlive a run: after a key's text is changed, a value stored
 * under the old text is no longer found, and a read such as GetInt(key, 0) answers its default.
 * Renaming only the constant does no such harm, but breaks the rule that name and key agree. Two
 * constants with the same text would share one entry, so each text must stay unique.
 */
#pragma once
// The names of the game's keys in the preference store, grouped by prefix. A constant's name is
// its key, except Player_Daily_TotoalCrown ("allTimeCrown").

struct PrefsKey {
    // The saved game.
    static constexpr const char* GameData_Stacks = "GameData_Stacks";
    static constexpr const char* GameData_CardState = "GameData_CardState";
    static constexpr const char* GameData_RandomCards = "GameData_RandomCards";
    static constexpr const char* GameData_Records = "GameData_Records";
    static constexpr const char* GameData_Redo = "GameData_Redo";
    static constexpr const char* GameData_Win = "GameData_Win";
    static constexpr const char* GameData_Score = "GameData_Score";
    static constexpr const char* GameData_Step = "GameData_Step";
    static constexpr const char* GameData_Time = "GameData_Time";
    static constexpr const char* GameData_Date = "GameData_Date";
    // An int made from GameState. GameLogic::LoadLatelyGame reads it first and asks for the saved
    // game only when it is 1 or 2; a missing entry reads as 0, which means no game to restore.
    static constexpr const char* GameData_State = "GameData_State";
    // GameLogic::Restore takes the difficulty from this entry, not from the SavedGame it is given,
    // so the two have to be stored in step.
    static constexpr const char* GameData_Difficulty = "GameData_Difficulty";
    static constexpr const char* GameData_Type = "GameData_Type";
    static constexpr const char* GameData_LevelCode = "GameData_LevelCode";
    // GameLogic numbers its shuffled deals from 1 and uses 0 for a deal without a number.
    static constexpr const char* GameData_DealNumber = "GameData_DealNumber";

    // Player progress.
    static constexpr const char* Player_Daily_TotoalCrown = "allTimeCrown";
    static constexpr const char* Player_Statistics = "Player_Statistics";
    static constexpr const char* Player_GameToday = "Player_GameToday";
    static constexpr const char* Player_PlayTime = "Player_PlayTime";
    static constexpr const char* Player_ContinuousRandomDeal = "Player_ContinuousRandomDeal";
    static constexpr const char* Player_IsRandomDeal = "Player_IsRandomDeal";
    static constexpr const char* Player_MagicWandCount = "Player_MagicWandCount";
    static constexpr const char* Player_ShuffleCount = "Player_ShuffleCount";
    static constexpr const char* Player_FirstWin = "Player_FirstWin";
    static constexpr const char* Player_FirstStart = "Player_FirstStart";
    static constexpr const char* Player_OpenTheme = "Player_OpenTheme";
    static constexpr const char* Player_OpenOption = "Player_OpenOption";

    // Settings.
    static constexpr const char* Setting_Backdrop = "Setting_Backdrop";
    static constexpr const char* Setting_CardBackStyle = "Setting_CardBackStyle";
    static constexpr const char* Setting_CardFrontStyle = "Setting_CardFrontStyle";
    // The _1 belongs to the stored text as well as to the name; dropping it would address a
    // different entry.
    static constexpr const char* Setting_AutoHint_1 = "Setting_AutoHint_1";
    static constexpr const char* Setting_Difficulty = "Setting_Difficulty";
    static constexpr const char* Setting_Sound_1 = "Setting_Sound_1";
    static constexpr const char* Setting_LeftHand_1 = "Setting_LeftHand_1";
    static constexpr const char* Setting_Language = "Setting_Language";
    static constexpr const char* Setting_Orientation = "Setting_Orientation";
    static constexpr const char* Setting_MagicWand = "Setting_MagicWand";
    static constexpr const char* Setting_Notification = "Setting_Notification";
    static constexpr const char* Setting_AutoBackdrop = "Setting_AutoBackdrop";

    // Declared; nothing writes them.
    static constexpr const char* Player_Daily_Month = "Player_Daily_Month";
    static constexpr const char* Player_Guide = "Player_Guide";
    static constexpr const char* Setting_Music_1 = "Setting_Music_1";
    static constexpr const char* Setting_SkinWinAnim_1 = "Setting_SkinWinAnim_1";
    static constexpr const char* Setting_TipAutoBackdrop = "Setting_TipAutoBackdrop";
    static constexpr const char* First_App_Start = "First_App_Start";
    static constexpr const char* First_App_Start_Time = "First_App_Start_Time";
    static constexpr const char* SecondDay_Start = "SecondDay_Start";

    // Developer options (integers, default 1).
    static constexpr const char* Setting_DeveloperWin = "Setting_DeveloperWin";
    static constexpr const char* Setting_DeveloperMoveCard = "Setting_DeveloperMoveCard";
    static constexpr const char* Setting_DeveloperPlayCard = "Setting_DeveloperPlayCard";
};
