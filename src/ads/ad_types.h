#pragma once
// The small value types of the ad library shared by the orchestration and the ad objects.

#include <cstdint>

namespace KX {

enum class AdBannerPosition : int32_t { Top = 0, Bottom = 1, Custom = 2 };

// Broadcast with "MESSAGE_ADSDK_ERROR_EVENT".
enum class AdSdkError : int32_t {
    undefine = 0,
    fetch_remoteconfig_error = 1,
    interstitial_show_nofill = 2,
    rewardvideo_show_nofill = 3,
    rewardinti_show_nofill = 4,
};

}  // namespace KX
