#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/demo.h"
#include "app/gallery.h"
#include "app/game_scene.h"
#include "kx_version.h"
#include "play/game_manager.h"

namespace {

// The gallery plays in a data folder of its own, so the player's progress is never touched.
std::filesystem::path MakeGalleryDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "solitaire-gallery-XXXXXX");
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    // Pictures are decoded into blocks of megabytes that live briefly (a page before it is
    // reduced, pixels before they are uploaded). A fixed threshold keeps every such block in a
    // mapping of its own, given back to the system when freed; glibc's moving threshold would
    // otherwise serve later ones from the heap, which keeps what it once held.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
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
    std::filesystem::path galleryData;
    if (!options->gallery.empty() && options->dataDir.empty()) {
        galleryData = MakeGalleryDataDir();
        if (galleryData.empty()) {
            std::fprintf(stderr, "solitaire: cannot make a data folder for the gallery\n");
            return 1;
        }
        options->dataDir = galleryData;
    }
    const std::filesystem::path dataDir =
        options->dataDir.empty() ? app::DefaultDataDir() : options->dataDir;
    TableScene scene;
    // A scripted session that never reports its end has failed.
    int demoStatus = options->demo > 0 ? 1 : 0;
    const int status = app::Run(
        *options,
        [&](engine::Engine& engine) {
            scene = app::BuildGameScene(engine, dataDir, !options->noAds);
            if (options->deal > 0 && scene.manager)
                scene.manager->startDealNumber = static_cast<uint32_t>(options->deal);
            if (options->demo > 0) app::StartDemo(scene, options->demo, &demoStatus);
        },
        [&](engine::Engine& engine, const std::string& language) {
            return app::WriteGallery(engine, scene, {options->gallery, language});
        },
        app::GamePhase, app::CoverColor());
    if (!galleryData.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(galleryData, ec);
    }
    return status != 0 ? status : demoStatus;
}
