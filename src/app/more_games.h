#pragma once
// The store identities of the maker's other games, shown by the more-games panel.
//
// They are configuration, read from the assets' "services/more_games.json":
//   {"games": [{"key": "spider", "android": "org.example.spider", "ios": "1234567890"}, ...]}
// Each entry fills in the panel's icon of the same key. An Android id must be a package name
// (dot-separated letters, digits and underscores), an iOS id digits only; any other value is
// refused with a warning and that icon opens nothing. A missing, damaged or oversized file leaves
// every icon without a store page.

#include <filesystem>

namespace app {

// Fills the store identities of UIMoreGame's catalogue; answers how many icons received one.
int LoadMoreGamesCatalogue(const std::filesystem::path& assetsDir);

}  // namespace app
