#pragma once
// The desktop window: an SDL window and renderer standing in for the device screen.
//
// The window's size, density and shape feed the engine's Screen; mouse and keyboard become
// Input events (points converted to y up); losing focus or being minimised pauses the engine,
// getting it back resumes it; closing the window, or SIGINT/SIGTERM, asks the engine to quit.
// The renderer is accelerated with vsync when the system offers one, otherwise software.

#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/fonts.h"
#include "engine/renderer.h"

namespace engine {

class Engine;

class Window {
public:
    struct Options {
        std::string title = "Solitaire";
        int width = 540;
        int height = 960;
    };

    // nullptr (logged) when no window can be opened, e.g. without a display.
    static std::unique_ptr<Window> Open(Engine& engine, const Options& options);
    static std::unique_ptr<Window> Open(Engine& engine) { return Open(engine, Options{}); }
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Hands the events waiting since the last call to the engine.
    void PumpEvents();
    // Draws the engine's scene into the back buffer (call Present() to show it).
    void Draw();
    void Present();
    // Waits out the rest of the frame when vsync did not already pace it.
    void PaceFrame();
    // Makes the saves held back while something moved, then sleeps until an event arrives
    // (input, the window shown again, a call posted to the engine) or `seconds` have passed
    // (infinity: no limit). Answers whether an event came.
    bool WaitForEvent(double seconds);
    // The back buffer as PNG (call between Draw() and Present()).
    bool SaveFramePng(const std::string& file) const;

    // What the last Present sent to the display: the whole window, or these boxes of it.
    bool SentWhole() const { return sentWhole_; }
    const std::vector<SDL_Rect>& SentBoxes() const { return lastSent_; }
    // What a window event asks of the next frame: only its changes sent as usual, the whole
    // window sent (the display may have lost its picture), or the whole window drawn and sent
    // (the window's own pixels are lost too).
    enum class Refresh { Changes, SendWhole, DrawWhole };
    static Refresh AfterWindowEvent(Uint8 event);

    Renderer& renderer() { return *renderer_; }
    SDL_Window* sdlWindow() const { return window_; }
    Color clearColor = Color::Black();

private:
    explicit Window(Engine& engine) : engine_(engine) {}
    void SyncScreen();
    Vec2 ToScreenPoint(int x, int y) const;

    Engine& engine_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    Fonts fonts_;
    std::unique_ptr<Renderer> renderer_;
    bool vsync_ = false;
    // Software drawing on the window's surface: a frame can show just the part it changed.
    bool windowSurface_ = false;
    bool presentWhole_ = true;
    bool sentWhole_ = false;
    std::vector<SDL_Rect> lastSent_;
    Uint64 frameStart_ = 0;
    // The event type a posted call pushes to wake the loop.
    Uint32 wakeEvent_ = 0;
};

// SIGINT and SIGTERM set a flag instead of ending the process, so the frame loop can quit
// cleanly (and the game can save). Safe to call more than once.
void InstallQuitSignals();
bool QuitSignalled();

}  // namespace engine
