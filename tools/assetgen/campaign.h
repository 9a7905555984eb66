// The self-promotion campaign the game shows by default: a configuration host folder
// ("SelfAdHost/") with the campaign file "remote_config/conf/normal.conf", app icons under
// "remote_config/icon/" and portrait pictures under "remote_config/pic/", all drawn here.
#pragma once

#include "paint.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace assetgen {

constexpr int kCampaignIconSize = 192;
constexpr int kCampaignPictureWidth = 720;
constexpr int kCampaignPictureHeight = 1280;

// One promoted app of the maker. Its pictures carry no texts: the campaign file gives the
// title, the tagline and the call to action, with translations, and the game draws them.
struct CampaignApp {
    std::string id;     // package name
    std::string title;  // drawn on its icon
    std::string tagline;
    uint32_t color;  // 0xRRGGBB of its artwork
    int suit;        // the suit its artwork shows (1 clubs .. 4 diamonds)
    // The tagline by language tag.
    std::vector<std::pair<std::string, std::string>> taglines;
};
const std::vector<CampaignApp>& CampaignApps();
// The call to action on the pictures' button: in English, and by language tag.
extern const char* const kCampaignAction;
const std::vector<std::pair<std::string, std::string>>& CampaignActions();

Surface RenderCampaignIcon(const CampaignApp& app, int size);
Surface RenderCampaignPicture(const CampaignApp& app, int width, int height);
// The campaign file's text for the apps (JSON).
std::string CampaignJson();

// Writes the host folder under outDir/SelfAdHost; false (with a message) on failure.
bool WriteCampaign(const std::filesystem::path& outDir);

}  // namespace assetgen
