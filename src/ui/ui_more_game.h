#pragma once
// UIMoreGame: a panel of icons that open other games' store pages.
//
// Each icon (UIMoreGameIcon) carries an Android package name, an iOS store id and an analytics
// key. A click opens the store page that fits the platform (Android: the details page of the
// package, iOS: the page of the store id); without an id for the platform nothing opens. The
// click is reported with the icon's key when it has one. The icon `queenGO` is hidden on iOS.

#include <functional>
#include <string>
#include <vector>

#include "ui/ui_popup.h"

namespace engine {
class Button;
}

enum class UIStorePlatform : int { Other = 0, Android = 1, IOS = 2 };

struct UIMoreGameHooks {
    UIStorePlatform platform = UIStorePlatform::Other;
    // Opens a store address with the system.
    std::function<void(const std::string& url)> openUrl;
    // The icon click for analytics, with the icon's key.
    std::function<void(const std::string& key)> reportClick;
};

class UIMoreGameIcon : public engine::Component {
public:
    engine::Button* btnIcon = nullptr;
    std::string androidId;
    std::string iOSAppId;
    std::string key;
    // The panel the icon belongs to: its hooks open the store and report the click.
    const UIMoreGameHooks* hooks = nullptr;

    // The store address a click opens on `platform`; empty when none.
    std::string StoreUrl(UIStorePlatform platform) const;
    void OnClick();
};

class UIMoreGame : public UIPopUp {
public:
    static constexpr const char* kAssetName = "UIMoreGame";
    UIMoreGameHooks hooks;

    // One icon of the panel: its title, the game's own app icon in the interface atlas, and its
    // store identities.
    struct Entry {
        std::string key;
        std::string title;
        std::string icon;
        std::string androidId;
        std::string iOSAppId;
    };
    // The icons the panel is built with; the build may fill in the store identities. The
    // first entry is the one hidden on iOS.
    static inline std::vector<Entry> catalogue = {
        {"queen", "Queen Solitaire", "Game-Queen", "", ""},
        {"spider", "Spider", "Game-Spider", "", ""},
        {"freecell", "FreeCell", "Game-FreeCell", "", ""},
    };

    engine::Button* cancelButton = nullptr;
    UIAnimation* uiAnimation = nullptr;
    engine::Node* messageBoxTrans = nullptr;
    engine::Node* queenGO = nullptr;

    static engine::Node* Create(engine::Node* parent, UIMoreGameHooks collaborators = {});
    static bool RegisterPrefab(UIMoreGameHooks collaborators = {});

    void Init() override;
    void Refresh() override;
};
