/*
 * Holds the text keys by which the game's parts, and the ad library, name the messages they send.
 * A sender and a receiver meet only when both pass the same text, so both should take it from a
 * constant here instead of typing it out. GameLogic, for example, posts Game_StateChange with an
 * int and Game_ShowAutoComplete with a bool, and a receiver has to expect the type that its sender
 * posts. Nothing here runs or holds changing state.
 */
#pragma once
// The names of the game's messages on EventManager. A message's name is its only key; each
// constant holds its own name. The data a message carries (if any) is noted beside it.

struct MsgType {
    // Each constant is a pointer to text, so == between two of them compares addresses; compare
    // the characters when a name may come from another literal.
    static constexpr const char* Game_Card_Move = "Game_Card_Move";
    static constexpr const char* Game_Undo = "Game_Undo";
    static constexpr const char* Game_CardBackStyleChange = "Game_CardBackStyleChange";
    static constexpr const char* Game_CardFrontStyleChange = "Game_CardFrontStyleChange";
    // GameLogic::SetGameState posts this only when the state differs from the one before, and
    // after storing the new one.
    static constexpr const char* Game_StateChange = "Game_StateChange";  // int: game state
    // GameLogic::CheckForAutoCompleteButton posts this at each check, with false as well as true,
    // so a receiver can get the same value twice in a row.
    static constexpr const char* Game_ShowAutoComplete = "Game_ShowAutoComplete";  // bool
    static constexpr const char* Game_AutoComplete = "Game_AutoComplete";
    static constexpr const char* Game_Deal_Complete = "Game_Deal_Complete";
    static constexpr const char* UI_Menu_NewGame = "UI_Menu_NewGame";
    static constexpr const char* UI_Menu_NewWinableGame = "UI_Menu_NewWinableGame";
    static constexpr const char* UI_Menu_Undo = "UI_Menu_Undo";
    static constexpr const char* UI_Menu_Redo = "UI_Menu_Redo";
    static constexpr const char* UI_Menu_DealNumber = "UI_Menu_DealNumber";  // int: deal number
    static constexpr const char* UI_Menu_Replay = "UI_Menu_Replay";
    static constexpr const char* UI_Menu_Hit = "UI_Menu_Hit";
    static constexpr const char* UI_Menu_DailyGame =
        "UI_Menu_DailyGame";  // engine::CivilTime, 00:00
    static constexpr const char* UI_Setting_Orientation_Changed =
        "UI_Setting_Orientation_Changed";  // int
    static constexpr const char* UI_Setting_LeftHand_Changed = "UI_Setting_LeftHand_Changed";
    static constexpr const char* UI_Setting_AutoHint_Changed = "UI_Setting_AutoHint_Changed";
    static constexpr const char* UI_Backdrop_Changed = "UI_Backdrop_Changed";  // bool: cross-fade
    static constexpr const char* UI_Daily_Open = "UI_Daily_Open";
    static constexpr const char* UI_RestrictedDeal_Tip = "UI_RestrictedDeal_Tip";
    static constexpr const char* UI_Menu_State = "UI_Menu_State";  // bool: menu bar shown
    static constexpr const char* UI_MagicWand_Refresh = "UI_MagicWand_Refresh";
    static constexpr const char* UI_MagicWand_Use = "UI_MagicWand_Use";
    static constexpr const char* UI_Shuffle_Use = "UI_Shuffle_Use";

    // Kept by hand in the order of the declarations above: a constant added there is missing here
    // until it is listed too. The length comes from the initialiser, so a range-based loop follows
    // additions by itself.
    static constexpr const char* All[] = {
        Game_Card_Move,
        Game_Undo,
        Game_CardBackStyleChange,
        Game_CardFrontStyleChange,
        Game_StateChange,
        Game_ShowAutoComplete,
        Game_AutoComplete,
        Game_Deal_Complete,
        UI_Menu_NewGame,
        UI_Menu_NewWinableGame,
        UI_Menu_Undo,
        UI_Menu_Redo,
        UI_Menu_DealNumber,
        UI_Menu_Replay,
        UI_Menu_Hit,
        UI_Menu_DailyGame,
        UI_Setting_Orientation_Changed,
        UI_Setting_LeftHand_Changed,
        UI_Setting_AutoHint_Changed,
        UI_Backdrop_Changed,
        UI_Daily_Open,
        UI_RestrictedDeal_Tip,
        UI_Menu_State,
        UI_MagicWand_Refresh,
        UI_MagicWand_Use,
        UI_Shuffle_Use,
    };
};

// The ad library's notices on Messenger.
namespace KX {
// Unlike MsgType, this struct has no array of its names, so code that needs them all has to name
// each one.
struct MessengerNames {
    static constexpr const char* MESSAGE_ADCONFIG_READY = "MESSAGE_ADCONFIG_READY";
    static constexpr const char* MESSAGE_ADSDK_ADITEMS_READY = "MESSAGE_ADSDK_ADITEMS_READY";
    static constexpr const char* MESSAGE_ADSDK_EVENT = "MESSAGE_ADSDK_EVENT";
    static constexpr const char* MESSAGE_ADSDK_ERROR_EVENT = "MESSAGE_ADSDK_ERROR_EVENT";
    static constexpr const char* MESSAGE_REWARDED_VIDEO_COMPLETE =
        "MESSAGE_REWARDED_VIDEO_COMPLETE";
    static constexpr const char* AD_ASSET_DOWNLOAD_COMPLETED = "AD_ASSET_DOWNLOAD_COMPLETED";
    static constexpr const char* Msg_AdIronSrc_InitSuccess = "Msg_AdIronSrc_InitSuccess";
    static constexpr const char* Msg_AdIronSrc_ImpressionSuccess =
        "Msg_AdIronSrc_ImpressionSuccess";
    static constexpr const char* MESSAGE_ANALYTICS_INIT = "MESSAGE_ANALYTICS_INIT";
};
}  // namespace KX
