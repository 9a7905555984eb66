#pragma once
// What the table needs of the ad library's configuration, which sits above it: whether it is
// ready, and its values by key (the defaults answer until it is). The app implements it over
// the configuration and hands it to the scene; without one the built-in values stay in force.

#include <string>
#include <string_view>

#include "player/player_hooks.h"

class IRemoteConfig : public IRemoteValues {
public:
    virtual bool GetBool(std::string_view key, bool defaultValue) const = 0;
};
