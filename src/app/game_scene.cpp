#include "app/game_scene.h"

#include "play/level_manager.h"
#include "play/table_scene.h"
#include "player/player_manager.h"
#include "presentation/backdrop_loader.h"

namespace app {

bool PlayerWinningDealRule::IsWinningDeal(int) {
    // The rule is the same for both draw modes.
    return DataGameOpts::IsWinningDeal();
}

void PlayerWinningDealRule::SetRandomDeal(bool random) {
    if (PlayerManager* player = PlayerManager::Instance()) player->SetRandomDeal(random);
}

void BuildGameScene(engine::Engine&, const std::filesystem::path& dataDir) {
    static PlayerWinningDealRule winningDealRule;
    BackdropLoader::SetPersistentDataPath(dataDir);
    TableSceneOptions options;
    options.dealSource = LevelManager::DealSource();
    options.winningDealRule = &winningDealRule;
    BuildTableScene(options);
}

}  // namespace app
