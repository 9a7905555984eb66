#pragma once
// The program around the game: the command line, the platform services, the window (or an
// offscreen target) and the frame loop.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    // Prints, at exit, the time to the first frame and the work time per frame (median, 95th
    // percentile, worst), to stderr.
    bool frameStats = false;
};

// Parses argv; nullopt and a message in *error when an option is unknown or malformed.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);
std::string Usage();

// $XDG_DATA_HOME/solitaire, else ~/.local/share/solitaire.
std::filesystem::path DefaultDataDir();
std::filesystem::path DefaultAssetsDir();

// Builds the scene once the engine and its services are installed.
using SceneBuilder = std::function<void(engine::Engine&)>;

// Runs the program; answers the process exit status.
int Run(const Options& options, const SceneBuilder& buildScene);

}  // namespace app
