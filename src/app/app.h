#pragma once
// The program around the game: the command line, the platform services, the window (or an
// offscreen target) and the frame loop.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {
class Engine;
}

namespace app {

struct Options {
    bool headless = false;
    int frames = -1;                  // -1: until the window closes (headless: 1 frame)
    std::string screenshot;           // PNG of the last frame, when set
    std::filesystem::path dataDir;    // empty: the default user data folder
    std::filesystem::path assetsDir;  // empty: the build's assets folder
    bool help = false;
    bool version = false;  // print the version and exit
    // Prints to stderr the moments the window is shown, the first frame drawn, the deal begun
    // and the table settled as they happen, and at exit the work time per frame (median, 95th
    // percentile, worst) of the whole run and of each phase (start-up, deal, play, idle).
    bool frameStats = false;
    // --gallery DIR: writes a picture of every screen there instead of playing (headless).
    std::filesystem::path gallery;
    // --lang CODE: the gallery's language ("en", "ru", "ja", "ko", ... or a language name).
    std::string galleryLanguage = "en";
    // Plays this many games by itself and exits (see app/demo.h); 0: a normal run.
    int demo = 0;
    // --no-ads: the game without its ad layer (no ad configuration, networks or overlays), to
    // measure what the ad layer costs.
    bool noAds = false;
    // --deal NUMBER: starts with that numbered deal in the current draw mode; 0: as usual.
    int deal = 0;
};

// Parses argv; nullopt and a message in *error when an option is unknown or malformed.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);
std::string Usage();

// $XDG_DATA_HOME/solitaire, else ~/.local/share/solitaire.
std::filesystem::path DefaultDataDir();
// The first assets folder found: "assets" beside the program, then the installed assets
// relative to the program's folder ("../share/solitaire"), then the build tree's assets; the
// first of them when none exists.
std::filesystem::path DefaultAssetsDir();
// The same search from a given program folder; an empty path skips its candidate.
std::filesystem::path FindAssetsDir(const std::filesystem::path& programDir,
                                    const std::filesystem::path& installedRelative,
                                    const std::filesystem::path& buildAssets);

// The exit status of a start refused because another game runs for the same data folder.
constexpr int kExitAlreadyRunning = 3;

// One game per data folder: an exclusive lock (flock) on the file "solitaire.lock" in the folder,
// held for the object's life. The kernel releases it when the process ends, however it ends, so
// a game that was killed never blocks the next start. The holder writes its process id into the
// file for the message of a refused start.
class InstanceLock {
public:
    enum class State {
        Held,           // this process holds the folder
        HeldByAnother,  // another game holds it
        Unavailable,    // the lock file cannot be made (e.g. a read-only folder)
    };
    static constexpr const char* kFileName = "solitaire.lock";

    explicit InstanceLock(const std::filesystem::path& dataDir);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    // HeldByAnother: the holder's process id as it wrote it (0 when unreadable).
    long holder() const { return holder_; }
    // Unavailable: why.
    const std::string& problem() const { return problem_; }

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
    long holder_ = 0;
    std::string problem_;
};

// Builds the scene once the engine and its services are installed.
using SceneBuilder = std::function<void(engine::Engine&)>;

// The gallery run on the built scene, in the language named; answers the exit status.
using GalleryRunner = std::function<int(engine::Engine&, const std::string& language)>;

// Names the phase the game is in for --frame-stats: "start-up" or "deal"; nullptr or "" when
// it is neither (a frame then counts as "play" or, when it woke the loop from a sleep, "idle").
using PhaseProbe = std::function<const char*()>;

// Runs the program; answers the process exit status. With options.gallery set, the scene is
// built headless and `gallery` runs on it instead of the frame loop. `firstColor` fills the
// window the moment it opens, until the scene's first picture is drawn (the loading cover's
// colour, so that the window is never shown black).
int Run(const Options& options, const SceneBuilder& buildScene, const GalleryRunner& gallery = {},
        const PhaseProbe& phase = {}, engine::Color firstColor = engine::Color::Black());

}  // namespace app
