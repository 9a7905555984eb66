#pragma once
// The game's table scene with the real services behind it: the library of winnable deals, the
// player-data rule that decides when a winnable deal is due, and the app's data folder for
// downloaded backdrops.

#include <filesystem>

#include "engine/math.h"
#include "play/game_services.h"
#include "play/table_scene.h"

namespace engine {
class Engine;
}

namespace app {

// The winnable-deal rule of player data: the first plays and a share of later ones come from
// the library; a run of shuffled deals is capped.
class PlayerWinningDealRule : public IWinningDealRule {
public:
    bool IsWinningDeal(int difficulty) override;
    void SetRandomDeal(bool random) override;
};

// The game's phase for the frame statistics: "start-up" while the loading cover shows,
// "deal" while a deal is dealt, nullptr otherwise.
const char* GamePhase();

// The loading cover's colour, the window's first.
engine::Color CoverColor();

// Builds the table scene on `engine` (its services installed); `dataDir` is the user data folder.
// Without `withAds` the ad layer is left out: no ad configuration, ad library or ad network (the
// table's remotely tuned values keep their built-in ones).
TableScene BuildGameScene(engine::Engine& engine, const std::filesystem::path& dataDir,
                          bool withAds = true);

}  // namespace app
