#pragma once
// SettingManager: the player's choices. Getters read the store on every call (nothing is
// cached); setters write with a flush. The theme setters and the automatic backdrop switch also
// report an analytics event, before writing.

#include <string>
#include <vector>

#include "foundation/singleton.h"
#include "player/player_hooks.h"

class SettingManager : public Singleton<SettingManager> {
public:
    static constexpr const char* kCardBackPrefix = "Card-Back-BG-";
    static constexpr const char* kWinIndicatorKey = "Setting_WinIndicator_1";
    static constexpr const char* kSolverHintKey = "Setting_SolverHint_1";

    // The scene makes it (SettingManager::Create(hooks)) with the providers of the backdrop and
    // card back lists and the analytics it reports to.
    explicit SettingManager(PlayerHooks hooks = {}) : hooks_(std::move(hooks)) {}
    const PlayerHooks& hooks() const { return hooks_; }

    // Default of the automatic backdrop change; set from the remote configuration for new players.
    bool autoBgSwitch = false;
    std::vector<std::string> backdropList;
    std::vector<std::string> cardBackStyleList;
    std::vector<int> cardFrontStyleList{0, 1};
    std::vector<std::string> cardFrontStyleNameList{"Card-Style-01", "Card-Style-02"};
    std::vector<std::string> languageList;

    // The stored id when it is one of backdropList, else the first id (empty when none).
    std::string GetBackdropId() const;
    void SetBackdropId(const std::string& id);
    // The stored name, else the first card back name (empty when none).
    std::string GetCardBackStyleId() const;
    void SetCardBackStyleId(const std::string& name);
    int GetCardFrontStyleId() const;
    void SetCardFrontStyleId(int id);
    // The name at `id`, or the first name when `id` is out of range.
    std::string GetCardFrontStyleName(int id) const;

    int GetDifficulty() const;  // 1 or 3
    void SetDifficulty(int difficulty);
    bool IsAutoHint() const;
    void SetAutoHint(bool on);
    bool IsPlaySound() const;
    void SetSound(bool on);
    bool IsLeftHand() const;
    void SetLeftHand(bool on);
    // The "can this still be won?" mark beside the top bar (on unless turned off).
    bool IsWinIndicator() const;
    void SetWinIndicator(bool on);
    // A requested hint shows the solver's next move of a winning line when one is known (off
    // unless turned on: the rules' own hint otherwise).
    bool IsSolverHint() const;
    void SetSolverHint(bool on);
    bool GetNotification() const;
    void SetNotification(bool on);
    bool IsMagicWanbOpen() const;
    void SetMagicWanbOpen(bool on);
    bool IsAutoBackdrop() const;
    void SetAutoBackdrop(bool on);
    // Always portrait (0), whatever is stored; the setter still stores the choice.
    int GetScreenOrientation() const { return 0; }
    void SetScreenOrientation(int orientation);
    std::string GetLanguage() const;
    void SetLanguage(const std::string& language);

    int GetDeveloperWin() const;
    void SetDeveloperWin(int value);
    int GetDeveloperMoveCard() const;
    void SetDeveloperMoveCard(int value);
    int GetDeveloperPlayCard() const;
    void SetDeveloperPlayCard(int value);

    const std::vector<std::string>& GetBackdropList() const { return backdropList; }
    const std::vector<std::string>& GetCardBackStyleList() const { return cardBackStyleList; }
    const std::vector<int>& GetCardFrontStyleList() const { return cardFrontStyleList; }
    const std::vector<std::string>& GetLanguageList() const { return languageList; }

protected:
    // Fills the backdrop and card back lists from their providers.
    void Init() override;

private:
    void Report(const std::string& event) const;
    PlayerHooks hooks_;
};
