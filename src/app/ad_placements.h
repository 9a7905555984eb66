#pragma once
// Where the game asks for ads, and the start-up of the ad library, as the app wires them.
//
// AddAdPlacements fills in the table's ad hooks beyond the rewarded videos and the rating: the
// paced interstitial of the options and theme screens with their remote opening counts, the
// options dialog's gift icon, the back key's self-promotion view, and the more-games panel's
// store links. AdBootstrap gives the ad bootstrap (KX::AdLogicManager) its steps: the Firebase
// check, the analytics sinks, the configuration providers and the reminders.

#include "ads/ad_logic_manager.h"
#include "play/table_scene.h"

class DataRemoteConfig;

namespace app {

class AdConfigSetup;
class GameAnalytics;
class OnlineServices;

// `remoteValues` (may be null: the opening counts stay 0) must outlive the scene.
void AddAdPlacements(TableAdHooks& ads, const DataRemoteConfig* remoteValues);

// The objects given must outlive the scene; `config` may be null (the configuration is then
// started by someone else), as may `online` (no reminders).
KX::AdLogicServices AdBootstrap(GameAnalytics& analytics, AdConfigSetup* config,
                                OnlineServices* online);

// The bootstrap's Init as the game's start-up makes it: the ad canvas, no delay, the player's
// notification setting, the reminders started, the banner shown by itself.
void InitAdLogic(engine::Node* adCanvas);

}  // namespace app
