#pragma once
// Hands the ad library's notices to analytics: every ad life-cycle event ("MESSAGE_ADSDK_EVENT",
// by its name and the network object's name), the library's errors and each impression of the
// ironSource adapter, through the bridge.

class GameAnalyticsBridge;

// Registers the three listeners on the notice bus (they live as long as the bus's names; the
// bridge must outlive them). Needs an engine.
void ListenToAdLibrary(GameAnalyticsBridge& bridge);

// The name of an ad library error ("interstitial_show_nofill"); "undefine" for an unknown one.
const char* AdSdkErrorName(int error);
