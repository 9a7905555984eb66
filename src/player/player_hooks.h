#pragma once
// What player data and the settings need from higher layers, as narrow interfaces. The scene
// hands the real implementations in when it makes the managers (the ad configuration, the
// analytics manager, the resource manager, the backdrop catalogue); each left empty answers its
// harmless default.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Remote configuration values ("inti_after_round"). Not ready until the ad configuration is.
class IRemoteValues {
public:
    virtual ~IRemoteValues() = default;
    virtual bool IsReady() const = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue) const = 0;
};

// The analytics manager's plain event call.
class IAnalyticsEvents {
public:
    virtual ~IAnalyticsEvents() = default;
    virtual void LogEvent(std::string_view name) = 0;
};

// What the settings are made with.
struct PlayerHooks {
    // Not owned; nullptr means "no analytics".
    IAnalyticsEvents* analytics = nullptr;
    // Names of every sprite of the card atlas "Texture/card", in the atlas's order.
    std::function<std::vector<std::string>()> cardSpriteNames;
    // The backdrop ids of the backdrop catalogue, in its order.
    std::function<std::vector<std::string>()> backdropIds;
};
