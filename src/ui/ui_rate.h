#pragma once
// The rating request: RateManager decides when to ask, UIRate asks with five stars.
//
// The request is made once per installation: showing the dialog already counts as rated with
// the ad library's rate controller, so a player who closes it without rating is not asked
// again. A star tap selects that star and every one before it, hands the count to the rate
// controller (which opens the store's review page for five) and closes the dialog. Closing
// waits 0.2 s, plays the box's closing clip, waits 0.5 s, hides the view and then runs the
// callback the dialog was shown with.

#include <functional>
#include <string>
#include <vector>

#include "engine/routine.h"
#include "foundation/singleton.h"
#include "ui/ui_more_game.h"
#include "ui/ui_popup.h"

namespace engine {
class Button;
}

// The ad library's rate controller and the analytics report, handed to the rate manager and the
// dialog when the scene makes them.
struct UIRateHooks {
    UIStorePlatform platform = UIStorePlatform::Other;
    // The store identifier sent with a rating on iOS (empty elsewhere).
    std::string iOSStoreId;
    std::function<bool()> isRated;
    std::function<void()> setRated;
    // Records a rating of 1 to 5 stars with the store identifier.
    std::function<void(int stars, const std::string& storeId)> rate;
    std::function<void(int stars)> reportStars;
    // A text of the remote configuration ("rate_switch"); empty when unknown.
    std::function<std::string(const std::string& key)> remoteString;
};

// The rating state (whether the app was rated), kept as one JSON record under "RateCtrlSaveDate"
// in the preference store: {"askedRateTime":0,"isRated":false}. The ad library's rate
// controller will own it; until then the scene hands these hooks to the rate manager.
struct RateCtrlSaveDate {
    static constexpr const char* kKey = "RateCtrlSaveDate";
    int askedRateTime = 0;
    bool isRated = false;

    // The stored record; a fresh one when none is stored or the stored text is unreadable.
    static RateCtrlSaveDate Load();
    // Stores the record, flushed.
    void Save() const;
    // isRated, setRated and rate over the stored record; the other hooks are taken from `base`.
    // A rating of any number of stars counts as rated (a store page for a review is the ad
    // library's to open).
    static UIRateHooks Hooks(UIRateHooks base = {});
};

class RateManager : public Singleton<RateManager> {
public:
    explicit RateManager(UIRateHooks rateHooks = {}) : hooks(std::move(rateHooks)) {}
    UIRateHooks hooks;

    bool on = false;
    int showAfterWin = 2;

    // Reads "rate_switch" ("<on>_<wins>"); parts that do not parse leave their value alone.
    void ReadSwitch(const std::string& value);
    // Whether to ask now, with the total wins of both draw modes. `on` is not consulted.
    bool ShowRate(int totalWins) const;

protected:
    void Init() override;
};

class UIRate : public UIPopUp {
public:
    static constexpr const char* kAssetName = "UIRate";
    static constexpr int kStarCount = 5;
    static constexpr float kCloseDelay = 0.2f;

    std::vector<engine::Button*> stars;
    std::function<void()> closeCallback;
    UIAnimation* uiAnimation = nullptr;
    engine::Node* messageBoxTrans = nullptr;
    engine::Node* rateTip = nullptr;
    engine::Node* rateiOSBlank = nullptr;
    engine::Button* closeButton = nullptr;
    bool hadRate = false;
    UIRateHooks hooks;

    // Shows the dialog; `callback` runs once it has closed. Nothing without a UI manager.
    static UIRate* Show(std::function<void()> callback);
    static engine::Node* Create(engine::Node* parent, UIRateHooks collaborators = {});
    static bool RegisterPrefab(UIRateHooks collaborators = {});

    void Init() override;
    void Refresh() override;
    void Active() override;
    void Hide() override;
    void OnStarChanged(engine::Button* star);
    void OnRateCloseClick() { Hide(); }
    // The number of selected stars.
    int SelectedStars() const;

private:
    engine::Routine CloseRoutine();
    void SelectStars(int count);
    engine::RoutineHandle closing_;
};
