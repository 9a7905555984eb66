// Spent keys: a key spent by a listener as it arrives is left out of the frame's keys, and only
// that one key, in that one frame.

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "engine/headless.h"
#include "ui/ui_focus.h"

namespace {

using Keys = std::vector<std::pair<SDL_Keycode, uint16_t>>;

Keys Codes(const std::vector<engine::KeyEvent>& keys) {
    Keys codes;
    for (const engine::KeyEvent& k : keys) codes.emplace_back(k.key, k.mod);
    return codes;
}

TEST(SpentKeys, OnlyTheKeySpentAsItArrivedIsLeftOutOfItsFrame) {
    engine::HeadlessEngine head(320, 480);
    engine::Input& input = head->GetInput();
    // Spends the Enter keys without Shift, as a box that takes them would.
    bool spending = true;
    input.onKeyDown.AddListener([&](const engine::KeyEvent& k) {
        if (spending && k.key == SDLK_RETURN && !(k.mod & KMOD_SHIFT)) SpendArrivingKey(input);
    });
    struct Frame {
        const char* what;
        Keys keys;
        bool spending;
        Keys left;
    };
    const Frame frames[] = {
        {"Enter among other keys",
         {{SDLK_TAB, 0}, {SDLK_RETURN, 0}, {SDLK_SPACE, 0}},
         true,
         {{SDLK_TAB, 0}, {SDLK_SPACE, 0}}},
        {"two Enters, one with Shift",
         {{SDLK_RETURN, KMOD_SHIFT}, {SDLK_RETURN, 0}},
         true,
         {{SDLK_RETURN, KMOD_SHIFT}}},
        // The marks of the frames before do not reach this one (an Enter where the last one
        // was spent).
        {"the next frame's Enter, not spent",
         {{SDLK_TAB, 0}, {SDLK_RETURN, 0}},
         false,
         {{SDLK_TAB, 0}, {SDLK_RETURN, 0}}},
        {"no key", {}, true, {}},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        spending = f.spending;
        for (const auto& [key, mod] : f.keys) input.QueueKeyDown(key, mod);
        head.Run(1);
        EXPECT_EQ(Codes(UnspentKeys(input)), f.left);
        EXPECT_EQ(input.KeysDownThisFrame().size(), f.keys.size()) << "the input keeps them all";
    }
}

}  // namespace
