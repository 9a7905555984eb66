// The campaign store against a loopback configuration host: campaigns and their pictures,
// installed apps, rotation, the cache across runs, and damaged or hostile campaign files.

#include "ads/self_ad.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/kx_log.h"
#include "foundation/kx_utils.h"
#include "foundation/messenger.h"
#include "foundation/msg_type.h"
#include "selfad_fixture.h"

namespace selfadtest {
namespace {

using nlohmann::json;

// The same text stands inside Campaign's own_icon.png entry as a literal, so a change here has to
// be made there as well. Otherwise that icon would belong to an unknown package and the checks on
// the app's own pictures would lose their meaning.
constexpr const char* kOwnPackage = "com.kx.solitaire";
// MakeStore's install check answers true for this id alone. It too is repeated as a literal in
// Campaign, in the inst_icon.png entry.
constexpr const char* kInstalled = "com.kx.installed";

// Each picture is written as "name,priority", where the priority may be left out. No landscape
// list is written, and the tests count on that when they expect landscape requests to fail. The
// title is derived from the id, so App("com.kx.a", ...) gives "com.kx.a title".
json App(const std::string& id, std::vector<std::string> pictures) {
    return {{"id", id},
            {"url", "https://play.example.org/store/apps/details?id=" + id},
            {"priority", 2},
            {"title", id + " title"},
            {"desc", "desc"},
            {"reward", 0},
            {"portrait_pic", pictures}};
}

// Three apps to promote, one installed, and this app itself; icons of A and B, one without a
// package and one of the installed app.
json Campaign() {
    // The JSON library turns a brace list of pairs that start with a string into an object, and
    // other brace lists into arrays. The order matters: tests change app[0] and icon[0] expecting
    // com.kx.a, and compare the resulting ids in this order.
    return {{"icon",
             {"a_icon.png,1,com.kx.a", "b_icon.png,2,com.kx.b", "loose.png",
              "own_icon.png,1,com.kx.solitaire", "inst_icon.png,1,com.kx.installed"}},
            {"app",
             {App("com.kx.a", {"a_1.png,1", "a_2.png"}), App("com.kx.b", {"b_1.png,3"}),
              App("com.kx.c", {"c_1.png"}), App(kInstalled, {"inst_1.png"}),
              App(kOwnPackage, {"own_1.png"})}}};
}

// The text goes out unchanged, so callers can pass broken JSON. Pictures of the installed app and
// of this app are served too, so that a store which wrongly asked for them would get a good answer
// and not be held back by a 404.
void ServeCampaign(HostServer& server, const std::string& text) {
    server.Serve("/remote_config/conf/normal.conf", text);
    for (const char* icon :
         {"a_icon.png", "b_icon.png", "loose.png", "own_icon.png", "inst_icon.png"})
        server.Serve(std::string("/remote_config/icon/") + icon, Picture(6, 6));
    for (const char* pic : {"a_1.png", "a_2.png", "b_1.png", "c_1.png", "inst_1.png", "own_1.png"})
        server.Serve(std::string("/remote_config/pic/") + pic, Picture(9, 16));
}

// The loopback host takes the place of the real one, and the stage's downloader is shared with the
// store. That sharing lets Stage::Settle see when the store's pictures are finished.
KX::SelfAd* MakeStore(Stage& stage, const HostServer& server) {
    KX::SelfAdHooks hooks;
    hooks.downloader = stage.downloader;
    hooks.ownPackage = kOwnPackage;
    hooks.isPackageInstalled = [](const std::string& id) { return id == kInstalled; };
    hooks.host = server.Host();
    return KX::SelfAd::Create(hooks);
}

// Starts the store and runs until the campaign file is processed and every download ended.
KX::SelfAd* RunStore(Stage& stage, const HostServer& server) {
    KX::SelfAd* store = MakeStore(stage, server);
    store->Init("", "", "");
    // Either condition ends the wait. Without the second, a store that clears isInit before it has
    // processed a file would keep the loop running until the 20-second guard fails the test.
    EXPECT_TRUE(stage.RunUntil([&] { return store->IsProcessed() || !store->isInit; }));
    // Waiting for the file alone is not enough: its pictures are still queued then. Once this
    // returns true, hit counts and isLoaded flags can be compared without a race.
    EXPECT_TRUE(stage.Settle());
    return store;
}

// The order is kept, so comparing the result checks the sequence of the campaigns as well as which
// ones are present.
std::vector<std::string> Ids(const std::vector<KX::SelfAdCampaignPtr>& campaigns) {
    std::vector<std::string> ids;
    for (const auto& c : campaigns) ids.push_back(c->id);
    return ids;
}

TEST(SelfAd, BuildsCampaignsFetchesTheirPicturesAndNeverOffersInstalledApps) {
    HostServer server;
    ServeCampaign(server, Campaign().dump());
    Stage stage;
    std::vector<std::string> completed;
    // The listener has to be in place before RunStore, since the downloads complete inside that
    // call and earlier messages would be missed.
    Messenger::AddListener<KX::SelfAdAssetPtr>(
        KX::MessengerNames::AD_ASSET_DOWNLOAD_COMPLETED,
        [&](KX::SelfAdAssetPtr asset) { completed.push_back(asset->assetUrl); });
    KX::SelfAd* store = RunStore(stage, server);

    // An installed app stays in the list, while this app's own entry is dropped altogether. What
    // keeps the installed one from being offered is tested separately below.
    EXPECT_EQ(Ids(store->GetAllAds()),
              (std::vector<std::string>{"com.kx.a", "com.kx.b", "com.kx.c", kInstalled}));
    // Every fetched picture arrived once; the installed app's and this app's were never asked.
    for (const char* path : {"/remote_config/icon/a_icon.png", "/remote_config/icon/b_icon.png",
                             "/remote_config/icon/loose.png", "/remote_config/pic/a_1.png",
                             "/remote_config/pic/a_2.png", "/remote_config/pic/b_1.png",
                             "/remote_config/pic/c_1.png", "/remote_config/icon/inst_icon.png"})
        EXPECT_EQ(server.Hits(path), 1) << path;
    // The server counts a request before it looks up the answer, so zero means the path was not
    // requested, not merely that it was not found.
    for (const char* path : {"/remote_config/icon/own_icon.png", "/remote_config/pic/own_1.png",
                             "/remote_config/pic/inst_1.png"})
        EXPECT_EQ(server.Hits(path), 0) << path;
    // Four icons (a, b, loose and the installed app's) and four pictures (a_1, a_2, b_1, c_1) make
    // eight.
    EXPECT_EQ(completed.size(), 8u);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means "starts
    // with". By the time the message is sent, assetUrl has changed from the web address to the
    // path of the cached file.
    for (const std::string& file : completed)
        EXPECT_EQ(file.rfind(stage.downloader->CacheDir().string(), 0), 0u) << file;

    const auto all = store->GetAllAds();
    // These indexes rely on the order compared at the top of the test.
    const KX::SelfAdCampaignPtr a = all[0], c = all[2], installed = all[3];
    EXPECT_EQ(a->title, "com.kx.a title");
    EXPECT_EQ(a->priority, 2);
    ASSERT_EQ(a->assetsPortrait.size(), 2u);
    EXPECT_EQ(a->assetsPortrait[1]->priority, 1) << "priority 1 when absent";
    EXPECT_TRUE(a->assetsLandscape.empty());
    ASSERT_EQ(a->assetsIcon.size(), 1u);
    EXPECT_TRUE(c->assetsIcon.empty()) << "the icon without a package belongs to no campaign";
    EXPECT_TRUE(installed->packageInstalled);
    // The file lists inst_1.png for this app, but the store keeps no portrait asset for an
    // installed package, which is also why that picture is not requested.
    EXPECT_TRUE(installed->assetsPortrait.empty());
    EXPECT_FALSE(installed->IsIconLoaded()) << "even with its icon downloaded";
    EXPECT_FALSE(installed->IsPortraitLoaded());

    KX::SelfAdCampaignPtr found;
    // Success needs a campaign that is not installed and has both a loaded icon and a loaded
    // picture of the requested orientation. The failing calls below each take away one of these.
    EXPECT_TRUE(store->TryGetAdCampaign("com.kx.a", true, &found));
    EXPECT_EQ(found, a);
    EXPECT_FALSE(store->TryGetAdCampaign("com.kx.a", false, &found)) << "no landscape pictures";
    EXPECT_FALSE(store->TryGetAdCampaign("com.kx.c", true, &found)) << "no icon";
    EXPECT_FALSE(store->TryGetAdCampaign(kInstalled, true, &found));
    EXPECT_FALSE(store->TryGetAdCampaign("com.kx.unknown", true, &found));
    EXPECT_TRUE(store->InterstitialReady(true));
    EXPECT_FALSE(store->InterstitialReady(false));

    // The loaded campaigns take turns; the installed one never comes.
    std::vector<std::string> turns;
    // Four draws from three campaigns show the wrap back to the first. com.kx.c takes its turn
    // although TryGetAdCampaign refuses it: a full-screen picture does not need an icon.
    for (int i = 0; i < 4; ++i) turns.push_back(store->GetInterstitial(true)->id);
    EXPECT_EQ(turns, (std::vector<std::string>{"com.kx.a", "com.kx.b", "com.kx.c", "com.kx.a"}));
    EXPECT_EQ(store->GetInterstitial(false), nullptr);

    // Icons rotate within a campaign; a picture is one of the campaign's loaded files.
    EXPECT_EQ(a->GetIconUnit(), a->assetsIcon.back()->assetUrl);
    // Two portrait pictures are loaded with equal priority, so the test accepts either and does
    // not depend on how the campaign picks.
    const std::string picture = a->GetInterstitial(true);
    EXPECT_TRUE(picture == a->assetsPortrait[0]->assetUrl ||
                picture == a->assetsPortrait[1]->assetUrl)
        << picture;
    // A campaign with no picture to give answers with an empty string, whereas the store answers
    // with a null pointer.
    EXPECT_EQ(a->GetInterstitial(false), "");
}

TEST(SelfAd, PicturesInTheCacheAreLoadedAtOnceOnTheNextRun) {
    HostServer server;
    ServeCampaign(server, Campaign().dump());
    // The folder is declared outside the loop so that it outlives both stages. A stage left to
    // itself would make a fresh folder, and run 1 would find nothing cached.
    kxtest::TempDir cache{"kx-selfad-cache"};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // The stage ends with each pass, so run 1 has a new downloader and only the files on disk
        // carry over. The two sizes, 32 MiB in total and 4 MiB per file, repeat the defaults
        // because the folder is the third parameter.
        Stage stage(32ull << 20, 4ull << 20, cache.path());
        KX::SelfAd* store = RunStore(stage, server);
        // The server lives through both runs and its counts add up, so a total of 1 after run 1
        // proves that the cached file was used.
        EXPECT_EQ(server.Hits("/remote_config/pic/b_1.png"), 1) << "downloaded in run 0 only";
        // The campaign file itself is requested again on each run: the total is 1 after run 0 and
        // 2 after run 1.
        EXPECT_EQ(server.Hits("/remote_config/conf/normal.conf"), run + 1);
        // Served from the cache, the pictures are loaded before any frame ran after the file.
        EXPECT_TRUE(store->GetAllAds()[0]->assetsPortrait[0]->isLoaded);
        EXPECT_EQ(
            store->GetAllAds()[0]->assetsPortrait[0]->assetUrl.rfind(cache.path().string(), 0), 0u);
        EXPECT_TRUE(store->InterstitialReady(true));
    }
}

TEST(SelfAd, APictureThatArrivesCutOffIsNeverOffered) {
    HostServer server;
    // This has to come before the Serve call below, which replaces the good reply for b_1.png. In
    // the opposite order the good picture would overwrite the damaged ones.
    ServeCampaign(server, Campaign().dump());
    // The two replies fail in different ways. The first announces the full length but stops at
    // half, which the transfer itself reveals. The second has a matching length and lacks only its
    // last 12 bytes, the size of a PNG's closing IEND chunk, so only a look at the content can
    // show the damage.
    const std::string picture = Picture(9, 16);
    // B's only picture: first the connection drops half-way, then a shortened file comes whole.
    server.Serve("/remote_config/pic/b_1.png",
                 {Reply{200, picture, static_cast<long>(picture.size() / 2)},
                  Reply{200, picture.substr(0, picture.size() - 12)}});
    Stage stage;
    KX::SelfAd* store = RunStore(stage, server);
    // The server repeats its last reply for good, so a third attempt would be answered and
    // counted. Exactly 2 therefore shows that the downloader gave up.
    EXPECT_EQ(server.Hits("/remote_config/pic/b_1.png"), 2) << "tried, retried once, dropped";
    const KX::SelfAdCampaignPtr b = store->GetAllAds()[1];
    ASSERT_EQ(b->id, "com.kx.b");
    EXPECT_FALSE(b->assetsPortrait[0]->isLoaded);
    // A failed download leaves the web address in place; only a loaded picture gets a cache path.
    EXPECT_EQ(b->assetsPortrait[0]->assetUrl, server.Url("/remote_config/pic/b_1.png"));
    EXPECT_FALSE(b->IsPortraitLoaded());
    EXPECT_FALSE(store->TryGetAdCampaign("com.kx.b", true, nullptr));
    // B is passed over without using up a turn, so the third draw is already back at A.
    std::vector<std::string> turns;
    for (int i = 0; i < 3; ++i) turns.push_back(store->GetInterstitial(true)->id);
    EXPECT_EQ(turns, (std::vector<std::string>{"com.kx.a", "com.kx.c", "com.kx.a"}));
}

TEST(SelfAd, DamagedOrHostileCampaignFilesAreLoggedAndGiveOnlyTheirSoundCampaigns) {
    // Each call starts from a new Campaign, so one case's damage cannot leak into another.
    auto with = [](const std::function<void(json&)>& change) {
        json file = Campaign();
        change(file);
        return file.dump();
    };
    const std::string full = Campaign().dump();
    // The 50000 nested lists form a single entry of "app", followed by a sound campaign. The store
    // has to get through that depth without exhausting the stack, reject the entry and still read
    // com.kx.a after it.
    std::string deep = "{\"app\": [" + std::string(50000, '[') + std::string(50000, ']') + ", " +
                       App("com.kx.a", {"a_1.png"}).dump() + "]}";
    // Expected when the fault lies in a picture, an icon or the translations: that part is dropped
    // and the campaign stays.
    const std::vector<std::string> abc{"com.kx.a", "com.kx.b", "com.kx.c", kInstalled};
    // Expected when a field of the first app itself is unusable, such as its id, link or priority:
    // the whole campaign goes and its neighbours are unaffected.
    const std::vector<std::string> bc{"com.kx.b", "com.kx.c", kInstalled};
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> ids;
        // Part of a warning that has to be logged. An empty text skips the log check for that
        // case.
        const char* logged;
    } cases[] = {
        {"cut off", full.substr(0, full.size() / 2), {}, "SelfAd FromJson ex : "},
        {"not JSON", "<html>502 Bad Gateway</html>", {}, "SelfAd FromJson ex : "},
        {"empty", "", {}, ""},
        {"a list at the top", "[1, 2, 3]", {}, "not a JSON object"},
        {"app is a string", with([](json& f) { f["app"] = "com.kx.a"; }), {}, "not a list"},
        {"an app entry that is a number", with([](json& f) { f["app"][0] = 7; }), bc,
         "is not an object"},
        {"an id that is a number", with([](json& f) { f["app"][0]["id"] = 12; }), bc,
         "\"id\" is not a string"},
        {"an id with a path", with([](json& f) { f["app"][0]["id"] = "../../etc"; }), bc,
         "is not a package name"},
        {"a huge priority",
         with([](json& f) { f["app"][0]["priority"] = 18446744073709551615ull; }), bc,
         "\"priority\" is not a whole number"},
        {"a fractional reward", with([](json& f) { f["app"][0]["reward"] = 1.5; }), bc,
         "\"reward\" is not a whole number"},
        {"a priority given as text", with([](json& f) { f["app"][0]["priority"] = "3"; }), bc,
         "\"priority\" is not a whole number"},
        {"a script link", with([](json& f) { f["app"][0]["url"] = "javascript:alert(1)"; }), bc,
         "not an http(s) or store link"},
        {"a file link", with([](json& f) { f["app"][0]["url"] = "file:///etc/passwd"; }), bc,
         "not an http(s) or store link"},
        {"a link with a space", with([](json& f) { f["app"][0]["url"] = "https://x.org/a b"; }), bc,
         "not an http(s) or store link"},
        {"pictures that is an object",
         with([](json& f) { f["app"][0]["portrait_pic"] = json::object(); }), abc, "not a list"},
        {"a picture climbing out of its folder",
         with([](json& f) { f["app"][0]["portrait_pic"] = {"../../conf/normal.conf,1"}; }), abc,
         "is not a plain file name"},
        {"an absolute picture path",
         with([](json& f) { f["app"][0]["portrait_pic"] = {"/etc/passwd"}; }), abc,
         "is not a plain file name"},
        {"an icon with a text priority",
         with([](json& f) { f["icon"][0] = "a_icon.png,first,com.kx.a"; }), abc, "is not a number"},
        {"an icon priority past the range",
         with([](json& f) { f["icon"][0] = "a_icon.png,99999999999999999999,com.kx.a"; }), abc,
         "is not a number"},
        {"icons that are numbers", with([](json& f) {
             // Numbers in braces become a JSON list, so "icon" has the right type and only its
             // entries are wrong.
             f["icon"] = {1, 2};
         }),
         abc, "is not a short string"},
        {"deeply nested lists", deep, {"com.kx.a"}, "is not an object"},
        {"translations that are a list", with([](json& f) {
             // Two plain strings make a JSON list; an object would need a brace list of pairs.
             f["app"][0]["texts"] = {"ru", "de"};
         }),
         abc, "\"texts\" is not an object"},
        {"a picture-texts switch given as text",
         with([](json& f) { f["app"][0]["text_on_picture"] = "no"; }), bc,
         "\"text_on_picture\" is not true or false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server and stage for each case start the hit counts at zero and keep campaigns
        // from an earlier case out of the result.
        HostServer server;
        ServeCampaign(server, c.text);
        Stage stage;
        // The capture has to exist before RunStore, because the warnings are logged while the file
        // is being processed.
        KXLogCapture log;
        KX::SelfAd* store = RunStore(stage, server);
        EXPECT_EQ(Ids(store->GetAllAds()), c.ids);
        if (*c.logged) {
            EXPECT_TRUE(log.Contains(KXLog::Level::Warning, c.logged));
        }
        // Whatever the file says, only the host's picture folders are asked for.
        EXPECT_EQ(server.Hits("/remote_config/conf/normal.conf"), 1);
        EXPECT_EQ(server.Hits("/etc/passwd"), 0);
        EXPECT_EQ(server.Hits("/remote_config/pic/../../conf/normal.conf"), 0);
        // Every campaign offered has what it needs to be shown.
        for (const auto& campaign : store->GetAllAds()) {
            EXPECT_TRUE(KX::IsOpenableLink(campaign->url)) << campaign->url;
            // An asset that did not load may still hold its web address, so the cache folder is
            // demanded only of loaded ones.
            for (const auto& asset : campaign->assetsPortrait)
                EXPECT_TRUE(!asset->isLoaded ||
                            asset->assetUrl.rfind(stage.downloader->CacheDir().string(), 0) == 0)
                    << asset->assetUrl;
        }
    }
}

TEST(SelfAd, ACampaignsTextsComeInThePlayersLanguageOverItsOwnAndBadTranslationsAreLeftOut) {
    json file = Campaign();
    // A reference into the document, so the changes below are part of what file.dump() sends.
    json& a = file["app"][0];
    a["action"] = "PLAY FREE";
    a["text_on_picture"] = false;
    // Three of the six entries are usable. The others are each left out with a warning of their
    // own, without harm to the campaign or to the good translations.
    a["texts"] = {
        {"ru", {{"title", "Паук"}, {"desc", "Две масти"}, {"action", "ИГРАТЬ"}}},
        {"de", {{"desc", "Zwei Farben"}}},  // the rest stays the campaign's own
        {"zh", {{"desc", "两种花色"}}},     // also for "zh-Hant"
        {"fr", "Deux couleurs"},            // not an object
        {"es", {{"desc", 5}}},              // a field that is not a string
        {"../x", {{"desc", "x"}}},          // not a language tag
    };
    HostServer server;
    ServeCampaign(server, file.dump());
    Stage stage;
    KXLogCapture log;
    KX::SelfAd* store = RunStore(stage, server);
    const auto all = store->GetAllAds();
    ASSERT_EQ(Ids(all), (std::vector<std::string>{"com.kx.a", "com.kx.b", "com.kx.c", kInstalled}));
    const KX::SelfAdCampaignPtr translated = all[0], plain = all[1];
    EXPECT_FALSE(translated->textOnPicture);
    // What a language without a usable translation gets: the title and description from App, and
    // the action set above.
    const KX::SelfAdTexts own{"com.kx.a title", "desc", "PLAY FREE"};
    // The cases cover a tag in capitals, a longer tag that falls back to its first part (zh-Hant
    // to zh), and single fields filled from the campaign's own texts. For "de" only the
    // description is translated, so the title and action stay as they were.
    const struct {
        const char* language;
        KX::SelfAdTexts texts;
    } cases[] = {
        {"ru", {"Паук", "Две масти", "ИГРАТЬ"}},
        {"RU", {"Паук", "Две масти", "ИГРАТЬ"}},
        {"de", {"com.kx.a title", "Zwei Farben", "PLAY FREE"}},
        {"zh-Hant", {"com.kx.a title", "两种花色", "PLAY FREE"}},
        {"fr", own},
        {"es", own},
        {"ja", own},
        {"", own},
    };
    for (const auto& c : cases) {
        const KX::SelfAdTexts got = translated->TextsFor(c.language);
        EXPECT_EQ(got, c.texts) << c.language << ": " << got.title << " / " << got.desc << " / "
                                << got.action;
    }
    // ru, de and zh remain. "es" is gone entirely, since its only field was unusable.
    EXPECT_EQ(translated->texts.size(), 3u);
    for (const char* problem : {"\"fr\" is not an object", "\"es\" \"desc\" is not a string",
                                "\"../x\" is not a language tag"})
        EXPECT_TRUE(log.Contains(KXLog::Level::Warning, problem)) << problem;
    // A campaign of the older form: its pictures carry its texts, and every language gets its
    // own texts.
    EXPECT_TRUE(plain->textOnPicture);
    EXPECT_TRUE(plain->texts.empty());
    EXPECT_EQ(plain->TextsFor("ru"), (KX::SelfAdTexts{"com.kx.b title", "desc", ""}));
}

TEST(SelfAd, ACampaignFileOverTheTextLimitIsRefusedAfterItsRetries) {
    HostServer server;
    json file = Campaign();
    file["app"][0]["desc"] = std::string(1000, 'x');
    std::string big = file.dump();
    // The padding goes in just before the closing brace, so the text stays valid JSON. With 300 *
    // 1024 = 307200 extra bytes, size is the only ground for refusing it.
    big.insert(big.size() - 1, ", \"padding\": \"" + std::string(300 * 1024, 'p') + "\"");
    ServeCampaign(server, big);
    Stage stage;
    KXLogCapture log;
    KX::SelfAd* store = MakeStore(stage, server);
    store->Init("", "", "");
    ASSERT_TRUE(stage.Settle());
    // A few more frames give a further attempt the chance to start, so that the count below would
    // reveal it.
    stage.head.Run(3);
    // One first request and three retries, unlike a damaged picture, which is retried once.
    EXPECT_EQ(server.Hits("/remote_config/conf/normal.conf"), 4);
    EXPECT_TRUE(store->GetAllAds().empty());
    EXPECT_TRUE(log.Contains(KXLog::Level::Warning, "bytes allowed"));
}

TEST(SelfAd, AddressesThatAreNotDownloadAddressesFallBackToTheHost) {
    HostServer server;
    ServeCampaign(server, Campaign().dump());
    Stage stage;
    KX::SelfAd* store = MakeStore(stage, server);
    // Each address is judged on its own: the ftp and file ones are replaced by the host's, while
    // the http one is kept although its folder differs from the usual one. No frames are needed,
    // as the fields are set when Init returns.
    store->Init("ftp://evil.example/normal.conf", "file:///tmp/../etc/", server.Url("/cdn/pic/"));
    EXPECT_EQ(store->mConfUrl, server.Url("/remote_config/conf/normal.conf"));
    EXPECT_EQ(store->mIconUrl, server.Url("/remote_config/icon/"));
    EXPECT_EQ(store->mPicUrl, server.Url("/cdn/pic/"));
    store->Init("", "", "");  // only the first call counts
    EXPECT_EQ(store->mPicUrl, server.Url("/cdn/pic/"));
}

}  // namespace
}  // namespace selfadtest
