#pragma once
// The self-promotion campaign store: the campaign file, its campaigns and their pictures.
//
// SelfAd.Init downloads the campaign file (JSON, JsonSelfAd) as text and turns it, one entry
// per frame, into SelfAdCampaigns whose icons and portrait pictures are fetched into the
// AssetDownloader's cache. An asset is loaded once its file is in the cache; then
// "AD_ASSET_DOWNLOAD_COMPLETED" goes out on Messenger with the asset. Campaigns of apps that
// are installed (or of this app itself) get no pictures and are never offered.
//
// The campaign file is outside input: a file that is not JSON, not an object, or over the
// downloader's text limit is logged and gives no campaigns; an entry of the wrong shape is
// logged and skipped; a file name with a path in it, a link that is not http(s) or a store
// link, a package id with characters no package has, and numbers out of range are refused in
// the same way. Every list is capped (kMaxApps, kMaxIcons, kMaxPictures).

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine.h"
#include "foundation/kx_log.h"
#include "foundation/singleton.h"

namespace KX {

class AssetDownloader;

struct SelfAdAsset {
    std::string id;        // package name of the app it belongs to
    std::string assetUrl;  // the remote address until loaded, then the local file
    int priority = 1;
    bool isLoaded = false;
};
using SelfAdAssetPtr = std::shared_ptr<SelfAdAsset>;

// A campaign's texts in one language; an empty field takes the campaign's own.
struct SelfAdTexts {
    std::string title, desc, action;
    bool operator==(const SelfAdTexts&) const = default;
};
// Translations by language tag ("ru", "zh-Hant", "fil").
using SelfAdTranslations = std::map<std::string, SelfAdTexts>;

class SelfAdCampaign {
public:
    std::vector<SelfAdAssetPtr> assetsPortrait;
    std::vector<SelfAdAssetPtr> assetsLandscape;  // the file has no landscape pictures
    std::vector<SelfAdAssetPtr> assetsIcon;
    std::string id, title, desc, url;
    // The call to action on the interstitial's button.
    std::string action;
    // Whether the pictures carry the texts themselves; when not, the interstitial draws the
    // texts of the player's language over them.
    bool textOnPicture = true;
    SelfAdTranslations texts;
    int priority = 0;
    int reward = 0;
    bool packageInstalled = false;
    // Sticky: true for good once any asset of the list was seen loaded.
    bool portraitLoaded = false, landscapeLoaded = false, iconLoaded = false;

    bool IsIconLoaded();
    bool IsPortraitLoaded();
    bool IsLandscapeLoaded();
    bool IsInterstitialLoaded(bool isPortrait) {
        return isPortrait ? IsPortraitLoaded() : IsLandscapeLoaded();
    }
    // The first loaded icon's file, moved to the end of the icon list; "" when none.
    std::string GetIconUnit();
    // A random loaded picture of that orientation; "" when none.
    std::string GetInterstitial(bool isPortrait);
    // The texts for a language tag: its translation, else that of its first part ("zh" for
    // "zh-Hant"), field by field over the campaign's own texts.
    SelfAdTexts TextsFor(std::string_view language) const;
};
using SelfAdCampaignPtr = std::shared_ptr<SelfAdCampaign>;

// One campaign of the campaign file.
struct JsonSelfAdJsonApp {
    std::string id;
    std::string url;
    int priority = 0;
    std::string title, desc;
    std::string action;
    bool text_on_picture = true;
    // "texts": {"<language tag>": {"title", "desc", "action"}}; an entry of the wrong shape is
    // left out (and named), the campaign kept.
    SelfAdTranslations texts;
    int reward = 0;
    std::vector<std::string> portrait_pic;  // "file[,priority]"
};

// The campaign file.
struct JsonSelfAd {
    std::vector<std::string> icon;  // "file[,priority[,package]]"
    std::vector<JsonSelfAdJsonApp> app;

    // nullopt and *error when the text is not a JSON object. Entries that fail the checks are
    // left out, each named in *skipped.
    static std::optional<JsonSelfAd> FromJson(std::string_view text, std::string* error,
                                              std::vector<std::string>* skipped);
};

// One entry of the form "file,priority[,package]" after its checks.
struct SelfAdFileEntry {
    std::string file;
    int priority = 1;
    std::string package;
};
// nullopt (with *problem) when the file part is empty or not a plain file name, or the
// priority part is not a number in range.
std::optional<SelfAdFileEntry> ParseFileEntry(std::string_view entry, std::string* problem);

// http(s), and the store links "market://" and "itms-apps://", without spaces or control
// characters.
bool IsOpenableLink(std::string_view url);
// Language tags of translations: a letter, then letters, digits and '-', 2 to 35 of them.
bool IsLanguageTag(std::string_view tag);
// Package names: letters, digits, '.', '_' and '-', at most 255 of them.
bool IsPackageId(std::string_view id);
// Folder and file addresses the store downloads from: http(s) and file://.
bool IsDownloadAddress(std::string_view url);

struct SelfAdHooks {
    // The queue the campaign file and pictures are fetched through (required).
    AssetDownloader* downloader = nullptr;
    // This app's own package: its entries are skipped.
    std::string ownPackage;
    // Whether an app is on this device; none is when unset.
    std::function<bool(const std::string& package)> isPackageInstalled;
    // The configuration host's address, ending in '/': the defaults are its
    // "remote_config/conf/normal.conf", "remote_config/icon/" and "remote_config/pic/".
    std::string host;
};

class SelfAd : public Singleton<SelfAd> {
public:
    static constexpr size_t kMaxApps = 64;
    static constexpr size_t kMaxIcons = 128;
    static constexpr size_t kMaxPictures = 16;
    static constexpr size_t kMaxTranslations = 64;
    static constexpr int kContentRetry = 3;
    static constexpr int kFileRetry = 1;

    static constexpr const char* kConfPath = "remote_config/conf/normal.conf";
    static constexpr const char* kIconPath = "remote_config/icon/";
    static constexpr const char* kPicPath = "remote_config/pic/";

    explicit SelfAd(SelfAdHooks hooks);

    // The asset folder that holds the generated default host.
    static constexpr const char* kDefaultHostFolder = "SelfAdHost";
    // "file://<root>/SelfAdHost/" of the first asset root that has that folder; "" when none.
    static std::string DefaultHost(const std::vector<std::filesystem::path>& assetRoots);

    // Once: empty (or refused) addresses take the host's defaults; downloads and processes the
    // campaign file.
    void Init(const std::string& confUrl, const std::string& iconUrl, const std::string& picUrl);

    bool TryGetAdCampaign(const std::string& id, bool isPortrait, SelfAdCampaignPtr* campaign);
    // The first campaign with that orientation loaded, moved to the end of the list.
    SelfAdCampaignPtr GetInterstitial(bool isPortrait);
    // The recommendation rotation: the first id of `ids` whose campaign TryGetAdCampaign
    // offers is moved to the end of `ids` and its campaign answered; nullptr when none.
    SelfAdCampaignPtr NextRecommended(std::vector<std::string>* ids, bool isPortrait);
    // Sticky: true once any campaign had that orientation loaded.
    bool InterstitialReady(bool isPortrait);
    std::vector<SelfAdCampaignPtr> GetAllAds() const { return selfAdUnitList; }
    // Whether the campaign file has been processed to its end.
    bool IsProcessed() const { return processed_; }

    std::vector<SelfAdCampaignPtr> selfAdUnitList;
    bool isInit = false;
    bool isPortraitReady = false;
    bool isLandscapeReady = false;
    std::string mConfUrl, mIconUrl, mPicUrl;

private:
    engine::Routine Process(std::string text);
    SelfAdCampaignPtr BuildCampaign(const JsonSelfAdJsonApp& app,
                                    std::vector<SelfAdAssetPtr> icons);
    void Fetch(const SelfAdAssetPtr& asset);
    std::string Address(const std::string& given, const char* path, const char* what) const;
    bool Installed(const std::string& package) const;

    SelfAdHooks hooks_;
    bool processed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    KXLogger log_{"KX.SelfAd"};

public:
    ~SelfAd() override { *alive_ = false; }
};

}  // namespace KX
