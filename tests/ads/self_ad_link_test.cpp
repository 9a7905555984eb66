// Links open through xdg-open started without a shell: a stand-in xdg-open on PATH records the
// arguments it was given.

#include "ads/self_ad_link.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "ads/self_ad.h"
#include "common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Puts a stand-in xdg-open first on PATH for the life of the object.
class FakeXdgOpen {
public:
    // The script writes one argument per line to a side file and renames it only when finished, so
    // whoever sees the record finds it complete.
    FakeXdgOpen() {
        const fs::path script = dir_ / "xdg-open";
        {
            // The inner block closes the stream before anything runs the script; Linux refuses to
            // execute a file that is still open for writing.
            std::ofstream out(script);
            out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                       (dir_ / "args.part").string() + "\"\nmv \"" + (dir_ / "args.part").string() +
                       "\" \"" + Record().string() + "\"\n";
        }
        fs::permissions(script, fs::perms::owner_all);
        const char* path = getenv("PATH");
        oldPath_ = path ? path : "";
        // The old value stays behind the new folder because the script itself finds mv through
        // PATH.
        setenv("PATH", (dir_.path().string() + ":" + oldPath_).c_str(), 1);
    }
    ~FakeXdgOpen() { setenv("PATH", oldPath_.c_str(), 1); }

    fs::path Record() const { return dir_ / "args"; }
    // The arguments of the one call, waiting (guarded) for the child to write them.
    std::string Arguments() const {
        // After ten seconds without a record the result is an empty string, so the comparison
        // fails instead of the test hanging.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(Record()) && std::chrono::steady_clock::now() < guard)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(Record());
        return {std::istreambuf_iterator<char>(in), {}};
    }
    const kxtest::TempDir& dir() const { return dir_; }

private:
    kxtest::TempDir dir_{"kx-xdg-open"};
    std::string oldPath_;
};

TEST(SelfAdLink, TheLinkReachesXdgOpenAsOneArgumentThatNoShellReads) {
    FakeXdgOpen xdg;
    const std::string witness = (xdg.dir() / "pwned").string();
    // The semicolon, the $( ) and the backquotes are each a way to make a shell run touch on the
    // witness file. ${IFS} stands in for the blank, since a link with a real one is refused.
    const std::string url = "https://play.example.org/store?id=a;touch${IFS}" + witness +
                            "&b=$(touch${IFS}" + witness + ")'\"`touch${IFS}" + witness + "`";
    ASSERT_TRUE(KX::OpenSelfAdLink(url));
    // One line back means one argument: a link split in two would come back as two lines.
    EXPECT_EQ(xdg.Arguments(), url + "\n");
    EXPECT_FALSE(fs::exists(witness));
}

TEST(SelfAdLink, OnlyHttpAndStoreLinksAreOpened) {
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://play.google.com/store/apps/details?id=io.kxgames.spider", true},
        {"http://example.org/", true},
        {"market://details?id=io.kxgames.spider", true},
        {"itms-apps://itunes.apple.com/app/id1", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--version", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(KX::IsOpenableLink(c.url), c.opened);
        if (!c.opened) {
            FakeXdgOpen xdg;
            EXPECT_FALSE(KX::OpenSelfAdLink(c.url));
            EXPECT_FALSE(fs::exists(xdg.Record()));
        }
    }
}

}  // namespace
