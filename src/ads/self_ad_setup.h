#pragma once
// The run's self-promotion store as the app makes it: the download queue over the data folder's
// "ad_cache" (kCacheCapBytes at most) and the campaign store whose default host is the
// generated one among the engine's asset folders (SelfAd::DefaultHost). The configuration's
// "own_opts" may name another host when the "own" ad object starts the store.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "ads/self_ad.h"

namespace KX {

constexpr const char* kSelfAdCacheFolder = "ad_cache";
constexpr uint64_t kSelfAdCacheCapBytes = 32ull << 20;

// Needs an engine; its resources give the asset folders (none: no default host, and the store
// only loads from a configured one). `isPackageInstalled` unset: no app of the maker is.
SelfAd* CreateSelfAdStore(const std::filesystem::path& dataDir, std::string ownPackage,
                          std::function<bool(const std::string&)> isPackageInstalled = {});

}  // namespace KX
