#pragma once
// The ad layer of the game: the ad library (AdSdk, its network adapters, the app-open ads and
// the rating controller) over the local ad network, whose house ads the game draws itself.
//
// PrepareAdLayer runs before the table scene is built and answers what the table asks of the
// ad layer (rewarded videos for the power-up offer, the rating state and the rating switch);
// StartAdLayer runs once the scene exists. The ad library starts its networks once the ad
// configuration is ready.

#include <filesystem>

#include "ads/ad_logic_manager.h"
#include "play/table_scene.h"

namespace app {

TableAdHooks PrepareAdLayer();

// The network reads its settings from `networkSettings`, by default the assets'
// "services/ad_network.json", and keeps its record of requests in `dataDir`
// ("ad_network.jsonl"). The ad bootstrap (KX::AdLogicManager) is made with `bootstrap`'s steps
// and the network and campaign store made here; its Init, on the ad canvas answered here,
// starts the ad library.
engine::Node* StartAdLayer(const TableScene& scene, const std::filesystem::path& dataDir,
                           const std::filesystem::path& networkSettings = {},
                           KX::AdLogicServices bootstrap = {});

}  // namespace app
