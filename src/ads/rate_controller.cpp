/*
 * Keeps the stored record of whether the app was rated and opens the store page after a five-star
 * rating.
 */
#include "ads/rate_controller.h"

#include "foundation/kx_log.h"

namespace KX {

void RateController::Init() { record_ = RateCtrlSaveDate::Load(); }

void RateController::SetRated(bool value) {
    record_.isRated = value;
    record_.Save();
}

void RateController::Rate(int stars, const std::string& appId) {
    record_.isRated = true;
    // Saved before the store page opens, so leaving the app for that page cannot lose the rating.
    record_.Save();
    if (stars == 5) ShowRate(appId);
    KXLog::Debug("RateController Rate star = {} , appId : {}", stars, appId);
}

void RateController::ShowRate(const std::string& appId) {
    // The desktop stands in for Android: the store page of the app's package.
    if (packageName.empty() || !openUrl) return;
    openUrl("market://details?id=" + packageName);
}

UIRateHooks RateController::Hooks(UIRateHooks base) {
    // The hooks capture this controller, so it must outlive the dialog that uses them.
    base.isRated = [this] { return rated(); };
    base.setRated = [this] { SetRated(true); };
    base.rate = [this](int stars, const std::string& storeId) { Rate(stars, storeId); };
    return base;
}

}  // namespace KX
