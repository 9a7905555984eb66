#include "app/app.h"

#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include "app/gallery.h"
#include "engine/audio.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/headless_backend.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "engine/sdl_backend.h"
#include "engine/time.h"
#include "engine/web.h"
#include "foundation/prefs_key.h"
#include "play/game_logic.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr int kWindowWidth = 540;
constexpr int kWindowHeight = 960;
constexpr float kHeadlessFrameSeconds = 1.0f / 60.0f;
constexpr int kGalleryWidth = 720;
constexpr int kGalleryHeight = 1280;

// Work time of each frame (input, game step, drawing, presenting; not the wait for the next
// frame), by phase, for the report that --frame-stats prints at exit. The phases: "start-up"
// and "deal" as the scene names them; after that "play" for frames run one after the other
// while something moves, and "idle" for frames that woke the loop from its sleep (an event, the
// clock's second). Moments worth timing from outside (the window shown, the first frame, the
// deal begun, the table settled) are printed as they happen, in ms since the program began.
class FrameStats {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr const char* kPhases[] = {"start-up", "deal", "play", "idle"};

    explicit FrameStats(bool enabled) : enabled_(enabled), start_(Clock::now()) {}
    void BeginFrame() { frameStart_ = Clock::now(); }
    void EndFrame(const std::string& phase) {
        if (!enabled_) return;
        const auto now = Clock::now();
        Phase& p = phases_[IndexOf(phase)];
        if (p.work.empty()) p.firstMs = Ms(start_, frameStart_);
        p.lastMs = Ms(start_, now);
        p.work.push_back(Ms(frameStart_, now));
        if (!firstFrame_) {
            firstFrame_ = true;
            Mark("first frame drawn");
        }
        if (phase != "start-up") started_ = true;
        if (phase == "deal" && !dealSeen_) {
            dealSeen_ = true;
            Mark("deal began");
        }
    }
    // The loop is about to sleep: the first time after the start-up, the table has settled.
    void Sleeping() {
        if (enabled_ && started_ && !settled_) {
            settled_ = true;
            Mark("settled");
        }
    }
    void Mark(const char* what) {
        if (!enabled_) return;
        std::fprintf(stderr, "frame stats: %s at %.1f ms\n", what, Ms(start_, Clock::now()));
        std::fflush(stderr);
    }
    void Report() {
        if (!enabled_) return;
        std::vector<double> all;
        for (const Phase& p : phases_) all.insert(all.end(), p.work.begin(), p.work.end());
        if (all.empty()) return;
        Print("all", all, phases_[0].firstMs, LastMs());
        for (size_t i = 0; i < std::size(kPhases); ++i)
            if (!phases_[i].work.empty())
                Print(kPhases[i], phases_[i].work, phases_[i].firstMs, phases_[i].lastMs);
    }

private:
    struct Phase {
        std::vector<double> work;
        double firstMs = 0, lastMs = 0;
    };
    static size_t IndexOf(const std::string& phase) {
        for (size_t i = 0; i < std::size(kPhases); ++i)
            if (phase == kPhases[i]) return i;
        return 2;
    }
    double LastMs() const {
        double last = 0;
        for (const Phase& p : phases_) last = std::max(last, p.lastMs);
        return last;
    }
    static void Print(const char* name, std::vector<double> work, double fromMs, double toMs) {
        std::sort(work.begin(), work.end());
        auto at = [&](double q) { return work[static_cast<size_t>(q * (work.size() - 1))]; };
        std::fprintf(stderr,
                     "frame stats: %-8s %6zu frames from %.0f to %.0f ms, work per frame median "
                     "%.2f ms, p95 %.2f ms, worst %.2f ms\n",
                     name, work.size(), fromMs, toMs, at(0.5), at(0.95), work.back());
    }
    static double Ms(Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    }
    bool enabled_;
    Clock::time_point start_, frameStart_;
    Phase phases_[std::size(kPhases)];
    bool firstFrame_ = false, dealSeen_ = false, started_ = false, settled_ = false;
};

}  // namespace

namespace {

// A value option's text may not be empty: an empty path would silently mean the default.
const CLI::Validator kNotEmpty(
    [](const std::string& text) { return text.empty() ? std::string("an empty value") : ""; }, "",
    "NOT_EMPTY");

// The command line's options, bound to `options`.
void Describe(CLI::App& cli, Options& options) {
    cli.name("solitaire");
    cli.description("Klondike solitaire.");
    cli.add_flag("--headless", options.headless, "run without a window (and without sound)");
    cli.add_option("--frames", options.frames, "stop after N frames")
        ->type_name("N")
        ->check(CLI::TypeValidator<int>(""))
        ->check(CLI::Range(0, std::numeric_limits<int>::max()).description("0 or more"));
    cli.add_option("--screenshot", options.screenshot, "write the last frame as PNG")
        ->type_name("FILE.png")
        ->check(kNotEmpty);
    cli.add_option("--data-dir", options.dataDir,
                   "user data folder (default $XDG_DATA_HOME/solitaire)")
        ->type_name("DIR")
        ->check(kNotEmpty);
    cli.add_option("--assets", options.assetsDir,
                   "assets folder (default: beside the program, then the installed or built one)")
        ->type_name("DIR")
        ->check(kNotEmpty);
    cli.add_flag("--frame-stats", options.frameStats, "print frame work times at exit");
    cli.add_option("--demo", options.demo,
                   "play N games by itself through the table's input (the first a daily game), "
                   "then exit")
        ->type_name("N")
        ->check(CLI::TypeValidator<int>(""))
        ->check(CLI::Range(1, 1000).description("1 to 1000"));
    cli.add_option("--deal", options.deal,
                   "start with deal NUMBER in the current draw mode (the number in the title)")
        ->type_name("NUMBER")
        ->check(CLI::TypeValidator<int>(""))
        ->check(CLI::Range(1, static_cast<int>(GameLogic::kMaxDealNumber))
                    .description("1 to " + std::to_string(GameLogic::kMaxDealNumber)));
    cli.add_flag("--version", options.version, "print the version and exit");
    cli.add_flag("--no-ads", options.noAds,
                 "run without the ad layer (no ad configuration, networks or ads)");
    cli.add_option("--gallery", options.gallery,
                   "write a PNG of every screen, portrait and landscape, into DIR and exit")
        ->type_name("DIR")
        ->check(kNotEmpty);
    cli.add_option("--lang", options.galleryLanguage,
                   "the gallery's language: en fr de pt ru es ja zh-Hans zh-Hant ko id fil ms")
        ->type_name("CODE")
        ->check(kNotEmpty);
}

}  // namespace

std::string Usage() {
    CLI::App cli;
    Options options;
    Describe(cli, options);
    return cli.help();
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error) {
    Options options;
    CLI::App cli;
    Describe(cli, options);
    try {
        // CLI11 takes the arguments last first.
        cli.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::CallForHelp&) {
        options.help = true;
    } catch (const CLI::ParseError& e) {
        *error = e.what();
        return std::nullopt;
    }
    return options;
}

fs::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return fs::path(xdg) / "solitaire";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "solitaire";
    return fs::current_path() / "solitaire-data";
}

fs::path FindAssetsDir(const fs::path& programDir, const fs::path& installedRelative,
                       const fs::path& buildAssets) {
    std::vector<fs::path> candidates;
    if (!programDir.empty()) {
        candidates.push_back(programDir / "assets");
        if (!installedRelative.empty())
            candidates.push_back((programDir / installedRelative).lexically_normal());
    }
    if (!buildAssets.empty()) candidates.push_back(buildAssets);
    std::error_code ec;
    for (const fs::path& dir : candidates)
        if (fs::is_directory(dir, ec)) return dir;
    return candidates.empty() ? fs::current_path() / "assets" : candidates.front();
}

fs::path DefaultAssetsDir() {
    std::error_code ec;
    // The running program's own file, whatever the working folder or the name it was started by.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
#ifdef KX_ASSETS_DIR
    const fs::path buildAssets = KX_ASSETS_DIR;
    const fs::path installed = KX_INSTALLED_ASSETS;
#else
    const fs::path buildAssets, installed = "../share/solitaire";
#endif
    return FindAssetsDir(ec ? fs::path() : program.parent_path(), installed, buildAssets);
}

InstanceLock::InstanceLock(const fs::path& dataDir) {
    const fs::path file = dataDir / kFileName;
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        problem_ = "cannot open " + file.string() + ": " + std::strerror(errno);
        return;
    }
    int rc = 0;
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            state_ = State::HeldByAnother;
            char text[32] = {};
            const ssize_t n = ::pread(fd_, text, sizeof text - 1, 0);
            if (n > 0) holder_ = std::strtol(text, nullptr, 10);
        } else {
            problem_ = "cannot lock " + file.string() + ": " + std::strerror(error);
        }
        ::close(fd_);
        fd_ = -1;
        return;
    }
    state_ = State::Held;
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) != 0 ||
        ::pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
        spdlog::warn("cannot write the process id into {}", file.string());
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

namespace {

std::string PhaseOf(const PhaseProbe& probe, bool running) {
    const char* named = probe ? probe() : nullptr;
    if (named && *named) return named;
    return running ? "play" : "idle";
}

}  // namespace

int Run(const Options& options, const SceneBuilder& buildScene, const GalleryRunner& gallery,
        const PhaseProbe& phaseProbe, engine::Color firstColor) {
    FrameStats stats(options.frameStats);
    engine::InstallQuitSignals();

    fs::path dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    // A folder that cannot be used still lets the game run: the store then keeps its settings in
    // memory only and the game says so on screen.
    if (!fs::is_directory(dataDir, ec))
        spdlog::error("cannot use {} as the data folder; nothing of this run will be kept",
                      dataDir.string());
    // Two games on one data folder would overwrite each other's saves.
    const InstanceLock instance(dataDir);
    if (instance.state() == InstanceLock::State::HeldByAnother) {
        const std::string holder =
            instance.holder() > 0 ? " (process " + std::to_string(instance.holder()) + ")" : "";
        std::fprintf(stderr, "solitaire: the game is already running for the data folder %s%s\n",
                     dataDir.string().c_str(), holder.c_str());
        return kExitAlreadyRunning;
    }
    if (instance.state() == InstanceLock::State::Unavailable)
        spdlog::warn("{}; a second game on this data folder will not be stopped",
                     instance.problem());

    fs::path assetsDir = options.assetsDir.empty() ? DefaultAssetsDir() : options.assetsDir;
    if (!fs::is_directory(assetsDir, ec))
        spdlog::warn("assets folder {} not found; pictures, sounds and texts will be missing",
                     assetsDir.string());
    else spdlog::info("assets from {}", assetsDir.string());

    // A headless run makes no sound: the dummy driver keeps the sound code running silently.
    if (options.headless) setenv("SDL_AUDIODRIVER", "dummy", 1);

    engine::ManualClock headlessClock;
    engine::Preferences preferences(dataDir / "prefs.sqlite");
    engine::Resources resources({assetsDir});
    auto audio = engine::Audio::Open();
    engine::Engine engine(options.headless ? &headlessClock : nullptr);
    engine::WebClient web(&engine);  // after the engine: it hands completions to it
    engine.preferences = &preferences;
    engine.resources = &resources;
    engine.audio = audio.get();
    engine.web = &web;

    int status = 0;
    if (!options.gallery.empty()) {
        const std::optional<std::string> language = GalleryLanguage(options.galleryLanguage);
        if (!language) {
            std::fprintf(stderr,
                         "solitaire: no language \"%s\" (the codes are en fr de pt ru es ja "
                         "zh-Hans zh-Hant ko id fil ms)\n",
                         options.galleryLanguage.c_str());
            return 2;
        }
        if (!gallery) {
            std::fprintf(stderr, "solitaire: this build has no gallery\n");
            return 1;
        }
        // The pictures are drawn at the reference size of the screens.
        engine.GetScreen().SetSize(kGalleryWidth, kGalleryHeight);
        preferences.SetString(PrefsKey::Setting_Language, *language);
        buildScene(engine);
        status = gallery(engine, *language);
    } else if (options.headless) {
        engine.GetScreen().SetSize(kWindowWidth, kWindowHeight);
        buildScene(engine);
        // A scripted session runs until it quits by itself.
        const int frames = options.frames >= 0 ? options.frames
                           : options.demo > 0  ? std::numeric_limits<int>::max()
                                               : 1;
        for (int i = 0; i < frames && !engine.QuitRequested() && !engine::QuitSignalled(); ++i) {
            stats.BeginFrame();
            engine.Step(kHeadlessFrameSeconds);
            stats.EndFrame(PhaseOf(phaseProbe, true));
        }
        if (!options.screenshot.empty()) {
            engine::OffscreenRenderer offscreen;
            offscreen.Render(engine);
            if (!offscreen.SaveFramePng(options.screenshot)) status = 1;
        }
    } else {
        auto window = engine::Window::Open(engine, {"Solitaire", kWindowWidth, kWindowHeight});
        if (!window) {
            spdlog::error("no window could be opened (no display?); try --headless");
            return 1;
        }
        // The interface atlas is mostly space between its pictures: only the pictures are kept.
        resources.cutPagesBelow = 0.75;
        // And those not shown yet stay packed until they are.
        resources.packCutPieces = true;
        // Scaled copies of pictures no longer drawn (the loading cover's, a closed dialog's) are
        // let go beyond 2 MiB: a picture shown again is scaled again, once.
        window->renderer().scaledCopyBudget = 2u << 20;
        const engine::Color clear = window->clearColor;
        window->clearColor = firstColor;
        window->Draw();  // nothing but the colour: the scene is not built yet
        window->Present();
        window->clearColor = clear;
        stats.Mark("window shown");
        buildScene(engine);
        // What the scene shows before its first frame (the loading cover) goes up at once.
        window->Draw();
        window->Present();
        stats.Mark("scene built and drawn");
        // Atlases that say how dense they are keep only the pixels this window shows.
        for (const auto& child : engine.Root()->children())
            if (const auto* canvas = child->GetComponent<engine::Canvas>())
                resources.displayScale =
                    std::max(resources.displayScale, static_cast<double>(canvas->scaleFactor()));
        // The atlases the table needs are decoded on worker threads while the cover shows, so
        // that no frame waits for a decode; their pixels reach the frame thread as posted calls.
        resources.DecodeInBackground(
            [&engine](std::function<void()> call) { engine.Post(std::move(call)); });
        int frame = 0;
        bool woken = false;  // this frame ends a sleep
        while (true) {
            stats.BeginFrame();
            window->PumpEvents();
            if (engine.QuitRequested()) break;
            engine.Step();
            window->Draw();
            bool last = options.frames >= 0 && ++frame >= options.frames;
            if (last && !options.screenshot.empty() && !window->SaveFramePng(options.screenshot))
                status = 1;
            window->Present();
            stats.EndFrame(PhaseOf(phaseProbe, !woken));
            if (last || engine.QuitRequested()) break;
            // While something moves the loop runs at the frame rate; when nothing does it
            // sleeps until an event or the next frame something asked for.
            const engine::Engine::FrameDemand demand = engine.Demand();
            woken = !demand.now;
            if (demand.now) {
                window->PaceFrame();
            } else {
                stats.Sleeping();
                window->WaitForEvent(demand.wakeIn);
            }
        }
        resources.StopBackgroundDecoding();  // before the engine it posts to goes
    }
    // Leaving is a pause for the game: whatever it keeps on pause (the game in progress) is
    // stored before the store's last save below.
    engine.SetPaused(true);

    if (!preferences.Save()) status = status == 0 ? 1 : status;
    audio->StopAll();
    stats.Report();
    return status;
}

}  // namespace app
