#pragma once
// What the host game tells the reminder notifications about its player: whether they allow
// notifications, and a text to use instead of the built-in ones (empty: the built-in ones).

#include <functional>
#include <string>

namespace KX {

struct KXNotificationSetting {
    bool on = true;
    std::string nofictionText;
};

// Asked every time the notifications need the player's setting.
using NotificationSettingCallback = std::function<KXNotificationSetting()>;

}  // namespace KX
