// The window backend on SDL's dummy video driver (set for every test): events pushed into SDL's
// queue come out as engine input, pauses and quits.

#include "engine/sdl_backend.h"

#include <gtest/gtest.h>

#include "common/temp_dir.h"

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/headless.h"
#include "engine/preferences.h"

namespace {

class PlatformWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Always the dummy display, whatever the test runner passes on; it has no graphics card,
        // and probing for one loads GL libraries that leak.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        window_ = engine::Window::Open(headless_.engine(), {"Solitaire", 540, 960});
        ASSERT_NE(window_, nullptr);
    }
    void Push(const SDL_Event& e) {
        SDL_Event copy = e;
        ASSERT_EQ(SDL_PushEvent(&copy), 1);
    }
    void PushWindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(window_->sdlWindow());
        Push(e);
    }
    void PushButton(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        e.button.windowID = SDL_GetWindowID(window_->sdlWindow());
        Push(e);
    }
    engine::HeadlessEngine headless_;
    std::unique_ptr<engine::Window> window_;
};

TEST_F(PlatformWindow, WindowSizeBecomesTheScreen) {
    EXPECT_EQ(headless_->GetScreen().width(), 540);
    EXPECT_EQ(headless_->GetScreen().height(), 960);
    EXPECT_GT(headless_->GetScreen().dpi(), 0.0f);
    // Asking for landscape resizes the window through the backend.
    headless_->GetScreen().RequestOrientation(engine::ScreenOrientation::LandscapeLeft);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_->sdlWindow(), &w, &h);
    EXPECT_GT(w, h);
}

TEST_F(PlatformWindow, MouseBecomesPointerInputWithYUp) {
    PushButton(SDL_MOUSEBUTTONDOWN, 10, 20);
    window_->PumpEvents();
    headless_.Run(1);
    EXPECT_TRUE(headless_->GetInput().IsPointerDown());
    EXPECT_EQ(headless_->GetInput().PointerPosition(), (engine::Vec2{10, 940}));

    PushButton(SDL_MOUSEBUTTONUP, 30, 900);
    window_->PumpEvents();
    headless_.Run(1);
    EXPECT_FALSE(headless_->GetInput().IsPointerDown());
    EXPECT_EQ(headless_->GetInput().PointerPosition(), (engine::Vec2{30, 60}));
}

TEST_F(PlatformWindow, EscapeKeyIsTheBackKey) {
    int backs = 0;
    headless_->GetInput().onBack.AddListener([&] { ++backs; });
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    e.key.windowID = SDL_GetWindowID(window_->sdlWindow());
    Push(e);
    window_->PumpEvents();
    headless_.Run(1);
    EXPECT_EQ(backs, 1);
}

TEST_F(PlatformWindow, FocusPausesAndCloseQuits) {
    struct Case {
        Uint8 event;
        bool paused;
    };
    const Case cases[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, true},
        {SDL_WINDOWEVENT_FOCUS_GAINED, false},
        {SDL_WINDOWEVENT_MINIMIZED, true},
        {SDL_WINDOWEVENT_RESTORED, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.event));
        PushWindowEvent(c.event);
        window_->PumpEvents();
        EXPECT_EQ(headless_->IsPaused(), c.paused);
    }
    EXPECT_FALSE(headless_->QuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    window_->PumpEvents();
    EXPECT_TRUE(headless_->QuitRequested());
}

// After an event that may have cost the display the window's picture, the next frame sends the
// whole window, not just what it changed; after one that replaces the window's own pixels (a
// new surface), it also draws them all. Other events leave the frame to send its changes.
TEST_F(PlatformWindow, EventsThatLoseThePictureSendTheWholeWindow) {
    using Refresh = engine::Window::Refresh;
    engine::Canvas* canvas = headless_->CreateCanvas("Canvas", {540, 960}, 0.0f);
    engine::Node* card = headless_->CreateNode("card", canvas->node());
    card->sizeDelta = {60, 90};
    card->AddComponent<engine::Image>()->color = engine::Color{1, 0, 0, 1};
    auto frame = [&] {
        card->anchoredPosition += engine::Vec2{3, -2};
        window_->PumpEvents();
        headless_.Run(1);
        window_->Draw();
        window_->Present();
    };
    frame();
    frame();
    ASSERT_FALSE(window_->SentWhole());
    struct Case {
        Uint8 event;
        Refresh refresh;
    };
    const Case cases[] = {
        {SDL_WINDOWEVENT_EXPOSED, Refresh::SendWhole},
        {SDL_WINDOWEVENT_SHOWN, Refresh::SendWhole},
        {SDL_WINDOWEVENT_FOCUS_GAINED, Refresh::SendWhole},
        {SDL_WINDOWEVENT_RESTORED, Refresh::SendWhole},
        {SDL_WINDOWEVENT_MAXIMIZED, Refresh::SendWhole},
        {SDL_WINDOWEVENT_TAKE_FOCUS, Refresh::SendWhole},
        {SDL_WINDOWEVENT_SIZE_CHANGED, Refresh::DrawWhole},
        {SDL_WINDOWEVENT_RESIZED, Refresh::DrawWhole},
        {SDL_WINDOWEVENT_DISPLAY_CHANGED, Refresh::DrawWhole},
        {SDL_WINDOWEVENT_MOVED, Refresh::Changes},
        {SDL_WINDOWEVENT_ENTER, Refresh::Changes},
        {SDL_WINDOWEVENT_FOCUS_LOST, Refresh::Changes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.event));
        EXPECT_EQ(engine::Window::AfterWindowEvent(c.event), c.refresh);
        PushWindowEvent(c.event);
        frame();
        EXPECT_EQ(window_->SentWhole(), c.refresh != Refresh::Changes);
        // Drawn in full, the renderer cannot say what changed.
        EXPECT_EQ(window_->renderer().ChangedArea().has_value(), c.refresh != Refresh::DrawWhole);
        if (c.refresh == Refresh::Changes) {
            EXPECT_FALSE(window_->SentBoxes().empty());
        }
        // The frame after goes back to sending its changes only.
        frame();
        EXPECT_FALSE(window_->SentWhole());
        headless_->SetPaused(false);
    }
}

// With a window, the saves asked for while something moves wait for the loop's next sleep, or
// at most a few seconds; those of a frame after which nothing moves are made as it ends.
TEST_F(PlatformWindow, SavesWaitWhileSomethingMovesUntilTheLoopSleeps) {
    kxtest::TempDir dir{"kx-window-saves"};
    engine::Preferences prefs(dir / "prefs.sqlite");
    headless_->preferences = &prefs;
    auto onDisk = [&](const char* key) {
        engine::Preferences other(dir / "prefs.sqlite");
        return other.GetInt(key, -1);
    };
    auto saveInNextFrame = [&](const char* key, int value) {
        headless_->Post([&prefs, key, value] {
            prefs.SetInt(key, value);
            prefs.Save();
        });
    };
    headless_->RequestFramesFor(1.0);
    saveInNextFrame("moving", 1);
    headless_.Run(3);
    EXPECT_EQ(onDisk("moving"), -1);
    window_->WaitForEvent(0);
    EXPECT_EQ(onDisk("moving"), 1);

    headless_.RunFor(1.1);  // nothing moves any more
    saveInNextFrame("still", 2);
    headless_.Run(1);
    EXPECT_EQ(onDisk("still"), 2);

    headless_->RequestFramesFor(10.0);
    saveInNextFrame("long", 3);
    headless_.Run(1);
    EXPECT_EQ(onDisk("long"), -1);
    headless_.RunFor(engine::Engine::kMostSaveWait + 0.1);
    EXPECT_EQ(onDisk("long"), 3);
    headless_->preferences = nullptr;
}

TEST_F(PlatformWindow, DrawsIntoTheBackBuffer) {
    engine::Canvas* canvas = headless_->CreateCanvas("Canvas", {720, 1280}, 0.5f);
    engine::Node* bg = headless_->CreateNode("bg", canvas->node());
    bg->anchorMin = {0, 0};
    bg->anchorMax = {1, 1};
    bg->sizeDelta = {0, 0};
    bg->AddComponent<engine::Image>()->color = engine::Color{0, 0, 1, 1};
    headless_.Run(1);
    window_->Draw();
    auto pixels = window_->renderer().ReadPixels();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->w, 540);
    const auto* p = static_cast<const Uint8*>(pixels->pixels) + 480 * pixels->pitch + 270 * 4;
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 255);
    window_->Present();
}

}  // namespace
