/*
 * Maps each player choice to one key of the preferences store, with a fallback for a key that was
 * never written. Init copies the backdrop and card back names from the hooks; their first entries
 * serve as the defaults, so it has to run before those two getters are useful. Values are written
 * unchecked, and where a check exists it happens on reading, which leaves the stored value as it
 * was.
 */
#include "player/setting_manager.h"

#include <algorithm>

#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/prefs_key.h"
#include "player/player_hooks.h"

// Without analytics the event is dropped and the calling setter still writes its value.
void SettingManager::Report(const std::string& event) const {
    if (hooks_.analytics) hooks_.analytics->LogEvent(event);
}

// Appends without clearing, so a second run would list every name twice. The providers' order
// matters because the first entry becomes the default.
void SettingManager::Init() {
    if (hooks_.backdropIds) {
        const auto ids = hooks_.backdropIds();
        backdropList.insert(backdropList.end(), ids.begin(), ids.end());
    }
    if (hooks_.cardSpriteNames) {
        for (const std::string& name : hooks_.cardSpriteNames()) {
            // Keeps names that start with the prefix and stores them whole: "Card-Back-BG-01"
            // stays, "Card-Front-01" does not. A name shorter than the prefix compares unequal and
            // is left out.
            if (name.compare(0, std::char_traits<char>::length(kCardBackPrefix), kCardBackPrefix) ==
                0) {
                cardBackStyleList.push_back(name);
            }
        }
    }
    // An empty list is tolerated: the getters then fall back to an empty string, which their
    // callers have to handle.
    if (backdropList.empty()) KXLog::Warning("SettingManager: no backdrops known");
    if (cardBackStyleList.empty()) KXLog::Warning("SettingManager: no card backs known");
}

std::string SettingManager::GetBackdropId() const {
    const std::string fallback = backdropList.empty() ? std::string() : backdropList.front();
    const std::string id = KXPlayerPrefs::GetString(PrefsKey::Setting_Backdrop, fallback);
    // A stored id that is not in the list is passed over but not erased, so it counts again if a
    // later list contains it. With an empty list even a stored id gives an empty string.
    return std::find(backdropList.begin(), backdropList.end(), id) != backdropList.end() ? id
                                                                                         : fallback;
}

// An id outside backdropList is still reported and written, but GetBackdropId will answer the
// first backdrop instead.
void SettingManager::SetBackdropId(const std::string& id) {
    Report("Theme:Backdrop:" + id);
    KXPlayerPrefs::SaveString(PrefsKey::Setting_Backdrop, id);
}

// Unlike GetBackdropId, this returns a stored name without looking it up in the list; the first
// card back only stands in for a missing key.
std::string SettingManager::GetCardBackStyleId() const {
    const std::string fallback =
        cardBackStyleList.empty() ? std::string() : cardBackStyleList.front();
    return KXPlayerPrefs::GetString(PrefsKey::Setting_CardBackStyle, fallback);
}

void SettingManager::SetCardBackStyleId(const std::string& name) {
    Report("Theme:CardBack:" + name);
    KXPlayerPrefs::SaveString(PrefsKey::Setting_CardBackStyle, name);
}

// The number comes back without a range check; GetCardFrontStyleName is what copes with one that
// has no name.
int SettingManager::GetCardFrontStyleId() const {
    return KXPlayerPrefs::GetInt(PrefsKey::Setting_CardFrontStyle, 0);
}

void SettingManager::SetCardFrontStyleId(int id) {
    Report("Theme:CardFront:" + std::to_string(id));
    KXPlayerPrefs::SaveInt(PrefsKey::Setting_CardFrontStyle, id);
}

// With the two initial names, 1 gives "Card-Style-02", while 2 or -1 gives "Card-Style-01". The
// list must never be emptied, as front() on an empty vector is undefined.
std::string SettingManager::GetCardFrontStyleName(int id) const {
    if (id >= 0 && id < static_cast<int>(cardFrontStyleNameList.size()))
        return cardFrontStyleNameList[id];
    return cardFrontStyleNameList.front();
}

int SettingManager::GetDifficulty() const {
    const int difficulty = KXPlayerPrefs::GetInt(PrefsKey::Setting_Difficulty, 1);
    // A stored 2, for instance, reads as 1 and logs a warning on every call until SetDifficulty
    // writes 1 or 3.
    if (difficulty == 1 || difficulty == 3) return difficulty;
    KXLog::Warning("SettingManager: stored draw mode {} is neither 1 nor 3; read as 1", difficulty);
    return 1;
}

void SettingManager::SetDifficulty(int difficulty) {
    KXPlayerPrefs::SaveInt(PrefsKey::Setting_Difficulty, difficulty);
}

bool SettingManager::IsAutoHint() const {
    return KXPlayerPrefs::GetBool(PrefsKey::Setting_AutoHint_1, false);
}
void SettingManager::SetAutoHint(bool on) {
    KXPlayerPrefs::SaveBool(PrefsKey::Setting_AutoHint_1, on);
}
bool SettingManager::IsPlaySound() const {
    return KXPlayerPrefs::GetBool(PrefsKey::Setting_Sound_1, true);
}
void SettingManager::SetSound(bool on) { KXPlayerPrefs::SaveBool(PrefsKey::Setting_Sound_1, on); }
bool SettingManager::IsLeftHand() const {
    return KXPlayerPrefs::GetBool(PrefsKey::Setting_LeftHand_1, false);
}
void SettingManager::SetLeftHand(bool on) {
    KXPlayerPrefs::SaveBool(PrefsKey::Setting_LeftHand_1, on);
}
// This key and the solver hint's are constants of the class rather than PrefsKey entries. Changing
// their text would lose the choices already stored.
bool SettingManager::IsWinIndicator() const {
    return KXPlayerPrefs::GetBool(kWinIndicatorKey, true);
}
void SettingManager::SetWinIndicator(bool on) { KXPlayerPrefs::SaveBool(kWinIndicatorKey, on); }
bool SettingManager::IsSolverHint() const { return KXPlayerPrefs::GetBool(kSolverHintKey, false); }
void SettingManager::SetSolverHint(bool on) { KXPlayerPrefs::SaveBool(kSolverHintKey, on); }
bool SettingManager::GetNotification() const {
    return KXPlayerPrefs::GetBool(PrefsKey::Setting_Notification, true);
}
void SettingManager::SetNotification(bool on) {
    KXPlayerPrefs::SaveBool(PrefsKey::Setting_Notification, on);
}
bool SettingManager::IsMagicWanbOpen() const {
    return KXPlayerPrefs::GetBool(PrefsKey::Setting_MagicWand, true);
}
void SettingManager::SetMagicWanbOpen(bool on) {
    KXPlayerPrefs::SaveBool(PrefsKey::Setting_MagicWand, on);
}
// autoBgSwitch counts only while no choice is stored, and a change to it shows on the next call.
// After SetAutoBackdrop has written either value, it no longer matters.
bool SettingManager::IsAutoBackdrop() const {
    return KXPlayerPrefs::GetBool(PrefsKey::Setting_AutoBackdrop, autoBgSwitch);
}
void SettingManager::SetAutoBackdrop(bool on) {
    Report(on ? "AutoBackdrop_On" : "AutoBackdrop_Off");
    KXPlayerPrefs::SaveBool(PrefsKey::Setting_AutoBackdrop, on);
}
void SettingManager::SetScreenOrientation(int orientation) {
    KXPlayerPrefs::SaveInt(PrefsKey::Setting_Orientation, orientation);
}
// An unset language comes back as an empty string, and a stored one is not compared with
// languageList.
std::string SettingManager::GetLanguage() const {
    return KXPlayerPrefs::GetString(PrefsKey::Setting_Language, "");
}
void SettingManager::SetLanguage(const std::string& language) {
    KXPlayerPrefs::SaveString(PrefsKey::Setting_Language, language);
}

// The three developer values are plain integers that read as 1 when unset; neither getters nor
// setters limit their range.
int SettingManager::GetDeveloperWin() const {
    return KXPlayerPrefs::GetInt(PrefsKey::Setting_DeveloperWin, 1);
}
void SettingManager::SetDeveloperWin(int value) {
    KXPlayerPrefs::SaveInt(PrefsKey::Setting_DeveloperWin, value);
}
int SettingManager::GetDeveloperMoveCard() const {
    return KXPlayerPrefs::GetInt(PrefsKey::Setting_DeveloperMoveCard, 1);
}
void SettingManager::SetDeveloperMoveCard(int value) {
    KXPlayerPrefs::SaveInt(PrefsKey::Setting_DeveloperMoveCard, value);
}
int SettingManager::GetDeveloperPlayCard() const {
    return KXPlayerPrefs::GetInt(PrefsKey::Setting_DeveloperPlayCard, 1);
}
void SettingManager::SetDeveloperPlayCard(int value) {
    KXPlayerPrefs::SaveInt(PrefsKey::Setting_DeveloperPlayCard, value);
}
