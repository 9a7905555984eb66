#include "engine/sdl_backend.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>

#include "engine/engine.h"

namespace engine {

namespace {

std::atomic<bool> quitSignal{false};

extern "C" void OnQuitSignal(int) { quitSignal = true; }

int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return 0;
    }
}

}  // namespace

void InstallQuitSignals() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool QuitSignalled() { return quitSignal; }

std::unique_ptr<Window> Window::Open(Engine& engine, const Options& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        spdlog::error("window: no video: {}", SDL_GetError());
        return nullptr;
    }
    // Drawing in software, SDL would otherwise make a throw-away OpenGL context to judge whether
    // the window's pixels are better shown through OpenGL; on a machine without a graphics
    // driver that loads Mesa's software rasteriser, which starts a thread per core and keeps
    // them (and tens of MiB) for the whole run. The window's own framebuffer is shown directly.
    if (const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        driver && SDL_strcasecmp(driver, "software") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    std::unique_ptr<Window> w(new Window(engine));
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, options.width, options.height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->window_) {
        spdlog::error("window: cannot open a window: {}", SDL_GetError());
        return nullptr;
    }
    w->sdl_ =
        SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (w->sdl_) {
        w->vsync_ = true;
    } else {
        spdlog::warn("window: no accelerated renderer ({}); drawing in software", SDL_GetError());
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        w->sdl_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!w->sdl_) {
        spdlog::error("window: no renderer at all: {}", SDL_GetError());
        return nullptr;
    }
    w->renderer_ = std::make_unique<Renderer>(w->sdl_, w->fonts_);
    w->renderer_->releasePixelsOnUpload = true;
    // A software renderer draws on the window's own pixels, in the window's format.
    if (SDL_RendererInfo info{};
        SDL_GetRendererInfo(w->sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
        if (SDL_Surface* surface = SDL_GetWindowSurface(w->window_)) {
            w->renderer_->outputFormat = surface->format->format;
            w->windowSurface_ = true;
        }
        spdlog::debug("window: software drawing in {} (window format {})",
                      SDL_GetPixelFormatName(w->renderer_->outputFormat),
                      SDL_GetPixelFormatName(SDL_GetWindowPixelFormat(w->window_)));
    }
    SDL_Window* raw = w->window_;
    engine.GetScreen().titleHandler = [raw](const std::string& title) {
        SDL_SetWindowTitle(raw, title.c_str());
    };
    engine.GetScreen().resizeHandler = [raw](int width, int height) {
        SDL_SetWindowSize(raw, width, height);
    };
    w->SyncScreen();
    // While something moves, saves wait for the loop's next sleep (see WaitForEvent).
    engine.savesWaitForIdle = true;
    w->frameStart_ = SDL_GetPerformanceCounter();
    w->wakeEvent_ = SDL_RegisterEvents(1);
    if (w->wakeEvent_ != static_cast<Uint32>(-1)) {
        engine.SetPostedHandler([type = w->wakeEvent_] {
            SDL_Event wake{};
            wake.type = type;
            SDL_PushEvent(&wake);  // safe from any thread
        });
    }
    return w;
}

Window::~Window() {
    engine_.FlushSaves();
    engine_.savesWaitForIdle = false;
    engine_.SetPostedHandler(nullptr);
    engine_.GetScreen().resizeHandler = nullptr;
    engine_.GetScreen().titleHandler = nullptr;
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::SyncScreen() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    Screen& screen = engine_.GetScreen();
    if (w != screen.width() || h != screen.height()) screen.SetSize(w, h);
    float ddpi = 0, hdpi = 0, vdpi = 0;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) == 0 && ddpi > 0)
        screen.SetDpi(ddpi);
}

Vec2 Window::ToScreenPoint(int x, int y) const {
    return {static_cast<float>(x), static_cast<float>(engine_.GetScreen().height() - y)};
}

void Window::PumpEvents() {
    SDL_Event e;
    Input& input = engine_.GetInput();
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: engine_.Quit(); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_DISPLAY_CHANGED: SyncScreen(); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED: engine_.SetPaused(true); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED: engine_.SetPaused(false); break;
                    case SDL_WINDOWEVENT_CLOSE: engine_.Quit(); break;
                    default: break;
                }
                switch (AfterWindowEvent(e.window.event)) {
                    case Refresh::Changes: break;
                    case Refresh::SendWhole: presentWhole_ = true; break;
                    case Refresh::DrawWhole:
                        presentWhole_ = true;
                        renderer_->ForgetOutput();
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                input.QueuePointerDown(ToScreenPoint(e.button.x, e.button.y),
                                       ButtonIndex(e.button.button));
                break;
            case SDL_MOUSEBUTTONUP:
                input.QueuePointerUp(ToScreenPoint(e.button.x, e.button.y),
                                     ButtonIndex(e.button.button));
                break;
            case SDL_MOUSEMOTION:
                input.QueuePointerMove(ToScreenPoint(e.motion.x, e.motion.y));
                break;
            case SDL_KEYDOWN:
                input.QueueKeyDown(e.key.keysym.sym, e.key.keysym.mod, e.key.repeat != 0);
                break;
            // SDL delivers typed text on the desktop without being asked (text input starts
            // with the video subsystem).
            case SDL_TEXTINPUT: input.QueueText(e.text.text); break;
            // Anything else (a wake-up for a posted call, the window uncovered) only needs the
            // frame the loop runs after every batch of events.
            default: break;
        }
    }
    if (QuitSignalled()) engine_.Quit();
}

void Window::Draw() {
    renderer_->clearColor = clearColor;
    renderer_->Draw(engine_);
}

Window::Refresh Window::AfterWindowEvent(Uint8 event) {
    switch (event) {
        // The window's surface is made anew at another size (and a display of another density
        // may give it another): the pixels drawn on the old one are gone.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: return Refresh::DrawWhole;
        // The display may have dropped what it showed of the window (covered, unmapped, turned
        // into an icon, another window in front); the window's own pixels are intact.
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_TAKE_FOCUS: return Refresh::SendWhole;
        default: return Refresh::Changes;
    }
}

void Window::Present() {
    // Drawing on the window's own pixels, only the boxes the frame changed are sent to the
    // display, unless the display may have lost the window's picture.
    const std::optional<SDL_Rect>& area = renderer_->ChangedArea();
    if (windowSurface_ && !presentWhole_ && area) {
        SDL_RenderFlush(sdl_);
        const std::vector<SDL_Rect>& boxes = renderer_->ChangedBoxes();
        if (!boxes.empty())
            SDL_UpdateWindowSurfaceRects(window_, boxes.data(), static_cast<int>(boxes.size()));
        lastSent_.assign(boxes.begin(), boxes.end());
        sentWhole_ = false;
        return;
    }
    SDL_RenderPresent(sdl_);
    presentWhole_ = false;
    lastSent_.clear();
    sentWhole_ = true;
}

void Window::PaceFrame() {
    int fps = engine_.GetTime().targetFrameRate;
    if (fps <= 0) fps = 60;
    const double frame = 1.0 / fps;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    double elapsed = (SDL_GetPerformanceCounter() - frameStart_) / freq;
    if (elapsed < frame) SDL_Delay(static_cast<Uint32>((frame - elapsed) * 1000.0));
    frameStart_ = SDL_GetPerformanceCounter();
}

bool Window::WaitForEvent(double seconds) {
    // Nothing moves: the saves held back while it did are made now, before the sleep.
    engine_.FlushSaves();
    // The wait is cut into slices: SDL's wait resumes by itself after a signal, and a quit
    // signal must still end the loop soon.
    constexpr double kSliceSeconds = 0.5;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const Uint64 start = SDL_GetPerformanceCounter();
    bool event = false;
    while (!QuitSignalled()) {
        const double left = seconds - (SDL_GetPerformanceCounter() - start) / freq;
        if (left <= 0.0) break;
        const int ms = static_cast<int>(std::ceil(std::min(left, kSliceSeconds) * 1000.0));
        if (SDL_WaitEventTimeout(nullptr, ms) == 1) {  // the event stays queued for PumpEvents
            event = true;
            break;
        }
    }
    frameStart_ = SDL_GetPerformanceCounter();
    return event;
}

bool Window::SaveFramePng(const std::string& file) const { return renderer_->SaveFramePng(file); }

}  // namespace engine
