#pragma once
// RateController: the ad library's record of whether the player has rated the app. It owns the
// stored record "RateCtrlSaveDate" (its format is RateCtrlSaveDate's: {"askedRateTime":0,
// "isRated":false}): loaded when the controller is made, saved after every change. The rating
// dialog's hooks (Hooks) read and write through it, so there is one owner of the record while
// the library runs.

#include <functional>
#include <string>

#include "foundation/singleton.h"
#include "ui/ui_rate.h"

namespace KX {

class RateController : public Singleton<RateController> {
public:
    // Opens a store page (the app wires the system's opener; nothing when unset).
    std::function<void(const std::string& url)> openUrl;
    // The app's package name, for the store page of a five-star rating.
    std::string packageName;

    bool rated() const { return record_.isRated; }
    const RateCtrlSaveDate& record() const { return record_; }
    void SetRated(bool value);
    // Any number of stars counts as rated; five also opens the store's review page.
    void Rate(int stars, const std::string& appId);
    void ShowRate(const std::string& appId);

    // The rating dialog's collaborators over this controller; the rest is taken from `base`.
    UIRateHooks Hooks(UIRateHooks base = {});

protected:
    void Init() override;

private:
    RateCtrlSaveDate record_;
};

}  // namespace KX
