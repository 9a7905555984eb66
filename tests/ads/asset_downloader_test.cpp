// The download queue over a real loopback server: one download per address, retries, pictures
// that arrive cut off or broken, the cache folder and its size cap.

#include "ads/asset_downloader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "selfad_fixture.h"

namespace selfadtest {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every file in the cache folder (none may be elsewhere).
std::vector<std::string> CacheFiles(const Stage& stage) {
    std::vector<std::string> names;
    // With the error code, a cache folder that was never created gives an empty list instead of an
    // exception, which the tests with no delivered file rely on.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(stage.downloader->CacheDir(), ec))
        names.push_back(e.path().filename().string());
    return names;
}

// The digest is also the name of the file in the cache folder, so a change to it would leave files
// that are already cached unreachable under their addresses.
TEST(AssetDownloader, HashKeyIsTheMd5OfTheAddressInLowerCaseHex) {
    EXPECT_EQ(KX::AssetDownloader::HashKey(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(KX::AssetDownloader::HashKey("http://127.0.0.1/remote_config/icon/a.png"),
              "b47ffd67bed80a31b9e8428059625af1");
}

TEST(AssetDownloader, PictureChecksAcceptOnlyWholePicturesWithinTheLimits) {
    // The length of 11 is needed because the header holds zero bytes. Without it the string would
    // stop after the first four bytes.
    const std::string png = Picture();
    // SOI, a baseline frame header of 16 x 8, then the end-of-image marker.
    const std::string jpegHead = std::string("\xff\xd8\xff\xc0\x00\x11\x08\x00\x08\x00\x10", 11);
    const struct {
        const char* name;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"whole PNG", png, true},
        {"PNG without its last byte", png.substr(0, png.size() - 1), false},
        {"PNG cut in the middle", png.substr(0, png.size() / 2), false},
        {"PNG cut inside its header", png.substr(0, 20), false},
        {"PNG claiming 60000 x 60000", kxtest::ClaimingPng(60000, 60000), false},
        {"JPEG ending with its marker", jpegHead + std::string(16, '\0') + "\xff\xd9", true},
        {"JPEG cut off", jpegHead + std::string(16, '\0'), false},
        {"a web page", "<html><body>not found</body></html>", false},
        {"nothing", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // CheckPicture returns the reason for a refusal, and an empty string means that the
        // picture is accepted. The reason is printed when a row fails.
        const std::string problem = KX::AssetDownloader::CheckPicture(c.bytes);
        EXPECT_EQ(problem.empty(), c.accepted) << problem;
    }
}

TEST(AssetDownloader, TwoRequestsForOneAddressMakeOneDownloadAndTwoCallbacks) {
    HostServer server;
    const std::string picture = Picture();
    server.Serve("/remote_config/pic/a.png", picture);
    Stage stage;
    std::vector<std::string> paths;
    const std::string url = server.Url("/remote_config/pic/a.png");
    // Both requests are made before Settle. The single hit then shows that the second one shares
    // the first download, while each callback still runs once and gets the same path.
    stage.downloader->DownloadFile(url, [&](const std::string& p) { paths.push_back(p); });
    stage.downloader->DownloadFile(url, [&](const std::string& p) { paths.push_back(p); });
    ASSERT_TRUE(stage.Settle());

    EXPECT_EQ(server.Hits("/remote_config/pic/a.png"), 1);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], paths[1]);
    EXPECT_EQ(paths[0],
              (stage.downloader->CacheDir() / KX::AssetDownloader::HashKey(url)).string());
    EXPECT_EQ(ReadFile(paths[0]), picture);
    EXPECT_TRUE(stage.downloader->IsAssetCached(url));
    EXPECT_EQ(stage.downloader->GetCachedAssetFilePath(url), paths[0]);
}

// A picture gets two attempts at most, whether the failure lies in the status, the connection or
// the content. The hits column therefore reads 1 when the first reply is good and 2 otherwise.
TEST(AssetDownloader, ABadAnswerIsRetriedOnceThenDroppedAndNeverWritten) {
    const std::string picture = Picture();
    const std::string cut = picture.substr(0, picture.size() - 7);
    const Reply whole{200, picture};
    // The third field breaks the reply off after half of the picture's bytes, so this fails as a
    // transfer, unlike the truncated reply below.
    const Reply dropped{200, picture, static_cast<long>(picture.size() / 2)};
    const Reply truncated{200, cut};  // sent whole, but the picture in it is not
    // A list with one reply serves for every attempt, since the server repeats its last reply.
    // That is how the "every time" rows fail twice.
    const struct {
        const char* name;
        std::vector<Reply> replies;
        int hits;
        bool delivered;
    } cases[] = {
        {"whole picture", {whole}, 1, true},
        {"connection dropped mid-file, then whole", {dropped, whole}, 2, true},
        {"connection dropped every time", {dropped}, 2, false},
        {"cut-off picture, then whole", {truncated, whole}, 2, true},
        {"cut-off picture every time", {truncated}, 2, false},
        {"server error, then whole", {Reply{500, "oops"}, whole}, 2, true},
        {"missing", {Reply{404, ""}}, 2, false},
        {"a web page instead of a picture", {Reply{200, "<html>moved</html>"}}, 2, false},
        {"a picture claiming 60000 x 60000",
         {Reply{200, kxtest::ClaimingPng(60000, 60000)}},
         2,
         false},
        {"a file over the size limit", {Reply{200, picture + std::string(5000, 'x')}}, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostServer server;
        server.Serve("/remote_config/icon/i.png", c.replies);
        // The 32 MiB cache cap plays no part here. The 4096 byte file limit does: the oversized
        // row appends 5000 bytes to the picture, which exceeds the limit whatever the picture's
        // own size, while the plain picture has to stay below it.
        Stage stage(32ull << 20, /*maxFile=*/4096);
        int calls = 0;
        std::string path;
        const std::string url = server.Url("/remote_config/icon/i.png");
        stage.downloader->DownloadFile(url, [&](const std::string& p) {
            ++calls;
            path = p;
        });
        ASSERT_TRUE(stage.Settle());
        EXPECT_EQ(server.Hits("/remote_config/icon/i.png"), c.hits);
        // The callback does not run at all after a failure, so a caller cannot wait for it to
        // learn that a download was given up.
        EXPECT_EQ(calls, c.delivered ? 1 : 0);
        EXPECT_EQ(stage.downloader->IsAssetCached(url), c.delivered);
        if (c.delivered) {
            EXPECT_EQ(ReadFile(path), picture);
        }
        // Nothing half-written stays behind, and nothing else is written.
        EXPECT_EQ(CacheFiles(stage).size(), c.delivered ? 1u : 0u);
        // An address leaves taskDict after the last failed attempt just as it does after a
        // delivery.
        EXPECT_TRUE(stage.downloader->taskDict.empty());
    }
}

TEST(AssetDownloader, TextIsDeliveredAndRetriedThreeTimesBeforeItIsGivenUp) {
    HostServer server;
    server.Serve("/remote_config/conf/normal.conf", "{\"app\": []}");
    Stage stage;
    // The optional tells a callback that never ran from one that delivered an empty text.
    std::optional<std::string> text;
    stage.downloader->DownloadContent(server.Url("/remote_config/conf/normal.conf"),
                                      [&](const std::string& t) { text = t; });
    int missingCalls = 0;
    stage.downloader->DownloadContent(server.Url("/remote_config/conf/missing.conf"),
                                      [&](const std::string&) { ++missingCalls; });
    ASSERT_TRUE(stage.Settle());
    EXPECT_EQ(text, "{\"app\": []}");
    EXPECT_EQ(missingCalls, 0);
    // The first attempt and three retries make four requests, against two for a picture.
    EXPECT_EQ(server.Hits("/remote_config/conf/missing.conf"), 4);
    EXPECT_TRUE(CacheFiles(stage).empty()) << "text is never written to the cache";
}

// The pictures arrive as p0 to p4, and p0 is used again after each later one. When p3 arrives, p1
// is the oldest in use and goes. When p4 arrives, p2 goes. That leaves p0, p3 and p4.
TEST(AssetDownloader, TheCacheStaysUnderItsCapDroppingTheLeastRecentlyUsedFirst) {
    HostServer server;
    std::vector<std::string> urls;
    for (int i = 0; i < 5; ++i) {
        const std::string path = "/remote_config/pic/p" + std::to_string(i) + ".png";
        server.Serve(path, Picture(8 + i, 8));
        urls.push_back(server.Url(path));
    }
    // This is the size of p4, the widest picture at 12 x 8. Three times this size leaves room for
    // three files but not for four.
    const uint64_t size = Picture(12, 8).size();
    Stage stage(/*cacheCap=*/3 * size);
    for (int i = 0; i < 5; ++i) {
        stage.downloader->DownloadFile(urls[i], [](const std::string&) {});
        ASSERT_TRUE(stage.Settle());
        // The first picture is shown again and again, so it is the one kept.
        if (i >= 1) {
            // IsAssetCached is more than a query: asking counts as a use and renews the file's
            // place in the order. Without this call p0 would be the first to be dropped.
            EXPECT_TRUE(stage.downloader->IsAssetCached(urls[0])) << i;
        }
        // The cap has to hold after every download, not just at the end.
        EXPECT_LE(stage.downloader->CacheBytes(), 3 * size) << i;
    }
    EXPECT_TRUE(stage.downloader->IsAssetCached(urls[4]));
    EXPECT_TRUE(stage.downloader->IsAssetCached(urls[3]));
    EXPECT_FALSE(stage.downloader->IsAssetCached(urls[1]));
    EXPECT_FALSE(stage.downloader->IsAssetCached(urls[2]));
}

TEST(AssetDownloader, ADamagedCachedFileIsRemovedAndNotServed) {
    Stage stage;
    // No server runs in this test. Both lookups have to answer from the file on disk alone.
    const std::string url = "http://127.0.0.1:1/remote_config/pic/x.png";
    // Nothing has been downloaded yet, so the folder is made by hand. The stream below would not
    // create it.
    fs::create_directories(stage.downloader->CacheDir());
    const std::string picture = Picture();
    {
        // The stream lives in its own block so that it is closed, and its bytes are written out,
        // before the file is checked.
        std::ofstream out(stage.downloader->CachePath(url), std::ios::binary);
        out << picture.substr(0, picture.size() - 3);
    }
    EXPECT_FALSE(stage.downloader->IsAssetCached(url));
    EXPECT_EQ(stage.downloader->GetCachedAssetFilePath(url), "");
    // The lookup itself deletes the damaged file, so that it takes no room in the cache and a
    // later request can fetch the picture anew.
    EXPECT_FALSE(fs::exists(stage.downloader->CachePath(url)));
}

}  // namespace
}  // namespace selfadtest
