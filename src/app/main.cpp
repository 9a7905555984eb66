#include <cstdio>

#include "app/app.h"
#include "app/game_scene.h"
#include "kx_version.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = app::ParseOptions(args, &error);
    if (!options) {
        std::fprintf(stderr, "solitaire: %s\nRun with --help for more information.\n",
                     error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(app::Usage().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("solitaire %s%s%s\n", KX_VERSION, *KX_COMMIT ? " commit " : "", KX_COMMIT);
        return 0;
    }
    const std::filesystem::path dataDir =
        options->dataDir.empty() ? app::DefaultDataDir() : options->dataDir;
    return app::Run(*options,
                    [&dataDir](engine::Engine& engine) { app::BuildGameScene(engine, dataDir); });
}
