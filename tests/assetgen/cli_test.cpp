// The assetgen program's command line, run as the build runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

// The exit status of `assetgen args` (-1 when it did not exit normally).
int RunAssetgen(const std::string& args) {
    const int status =
        std::system((std::string(KX_ASSETGEN_BIN) + " " + args + " > /dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AssetgenCli, MalformedCommandLinesExitWithStatusTwo) {
    struct Case {
        const char* args;
        int status;
    };
    // None of these reaches the drawing, so none writes anything: the out folder is never made.
    const Case cases[] = {
        {"--out /nonexistent/kx --jobs 0", 2},
        {"--out /nonexistent/kx --jobs 257", 2},
        {"--out /nonexistent/kx --jobs -3", 2},
        {"--out /nonexistent/kx --jobs four", 2},
        {"--out /nonexistent/kx --jobs 2.5", 2},
        {"--out /nonexistent/kx --jobs 99999999999", 2},
        {"--out /nonexistent/kx --jobs", 2},
        {"--out", 2},
        {"--contact-sheet", 2},
        {"--out /nonexistent/kx --frobnicate", 2},
        {"--out /nonexistent/kx stray", 2},
        {"", 2},          // nothing to do
        {"--jobs 4", 2},  // still nothing to do
        {"--help", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(RunAssetgen(c.args), c.status);
    }
}

}  // namespace
