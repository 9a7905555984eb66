#include "app/game_scene.h"

#include "app/ad_layer.h"
#include "app/online_services.h"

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

TableScene BuildGameScene(engine::Engine& engine, const std::filesystem::path& dataDir) {
    static PlayerWinningDealRule winningDealRule;
    BackdropLoader::SetPersistentDataPath(dataDir);
    OnlineServices* online = OnlineServices::Make(engine, dataDir);
    TableSceneOptions options;
    options.dealSource = LevelManager::DealSource();
    options.winningDealRule = &winningDealRule;
    options.enableNotifications = OnlineServices::EnableNotifications;
    options.ads = PrepareAdLayer();
    TableScene scene = BuildTableScene(options);
    StartAdLayer(scene, dataDir);
    online->Start();
    return scene;
}

}  // namespace app
