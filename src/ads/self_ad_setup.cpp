/*
 * Assembles the self-promotion store from a downloader over the data folder, the caller's package
 * query and a host found among the engine's asset roots.
 */
#include "ads/self_ad_setup.h"

#include <utility>

#include "ads/asset_downloader.h"
#include "engine/engine.h"
#include "engine/resources.h"

namespace KX {

SelfAd* CreateSelfAdStore(const std::filesystem::path& dataDir, std::string ownPackage,
                          std::function<bool(const std::string&)> isPackageInstalled) {
    if (!engine::HasCurrent()) return nullptr;
    AssetDownloader::Options options;
    options.cacheDir = dataDir / kSelfAdCacheFolder;
    // 32 shifted left by 20 bits gives 33554432 bytes, that is 32 MiB.
    options.cacheCapBytes = kSelfAdCacheCapBytes;
    SelfAdHooks hooks;
    hooks.downloader = AssetDownloader::Create(options);
    hooks.ownPackage = std::move(ownPackage);
    hooks.isPackageInstalled = std::move(isPackageInstalled);
    if (const engine::Resources* resources = engine::Current().resources)
        hooks.host = SelfAd::DefaultHost(resources->Roots());
    // An empty host is only logged: the store is still created, since its start can supply an
    // address.
    if (hooks.host.empty())
        KXLog::Warning("[KX.SelfAd] no {} among the assets; self-promotion needs a configured host",
                       SelfAd::kDefaultHostFolder);
    return SelfAd::Create(std::move(hooks));
}

}  // namespace KX
