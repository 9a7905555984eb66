// The self-promotion network end to end: the generated campaign served by a loopback host, the
// "own" ad object's interstitial view and the gift icon, driven by taps.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ad_fixture.h"
#include "ads/ad_config.h"
#include "ads/ad_sdk.h"
#include "ads/self_ad.h"
#include "ads/self_ad_setup.h"
#include "ads/self_ad_wrapper.h"
#include "ads/ui_gift_icon.h"
#include "ads_fixture.h"
#include "engine/components.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "engine/wall_clock.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/kx_utils.h"
#include "presentation/i18n_manager.h"
#include "selfad_fixture.h"

namespace selfadtest {
namespace {

namespace fs = std::filesystem;

// The tests hand the parent of this folder to the code as an asset root; the folder itself is the
// root of the host's addresses.
const fs::path kGeneratedHost = fs::path(KX_BINARY_DIR) / "assets" / "SelfAdHost";

// Binary mode keeps the picture bytes unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Serves every generated file of the default host under the same paths.
void ServeGeneratedHost(HostServer& server) {
    // A failed ASSERT leaves only this helper. The calling test goes on with a server that has
    // none of the files, so its own checks fail as well.
    ASSERT_TRUE(fs::is_directory(kGeneratedHost)) << "the assets target writes it";
    for (const auto& entry : fs::recursive_directory_iterator(kGeneratedHost)) {
        if (!entry.is_regular_file()) continue;
        // The path relative to the host folder, with a slash in front, becomes the address: the
        // campaign list is served as /remote_config/conf/normal.conf.
        const std::string path = "/" + fs::relative(entry.path(), kGeneratedHost).string();
        server.Serve(path, ReadFile(entry.path()));
    }
}

// Filled by the hooks and the ad listener in the order of the calls. The tests compare whole
// lists, so an extra event or a second opened link fails them too.
struct Recorded {
    std::vector<std::pair<std::string, std::string>> events;
    std::vector<std::string> opened;
    int closed = 0, showFailed = 0;
};

// The store, the "own" ad object over an ad canvas, and what they told the outside.
struct Network {
    // Declared first and so destroyed last: the wrapper below works on a canvas and a downloader
    // that come from the stage.
    Stage stage;
    engine::Node* canvas = nullptr;
    KX::SelfAd* store = nullptr;
    std::shared_ptr<KX::SelfAdWrapper> wrapper;
    Recorded seen;
    bool allowed = true;
    bool portrait = true;

    // Only connects the parts; loading begins in Start. The hooks keep a pointer to this object,
    // so it must stay where it was made and must not be copied or moved.
    explicit Network(const std::string& host) {
        canvas = stage.head->CreateCanvas("AdCanvas", {720.0f, 1280.0f}, 0.5f, 10)->node();
        KX::SelfAdHooks storeHooks;
        storeHooks.downloader = stage.downloader;
        storeHooks.ownPackage = "io.kxgames.solitaire";
        storeHooks.host = host;
        store = KX::SelfAd::Create(storeHooks);
        KX::SelfAdWrapperHooks hooks;
        hooks.store = store;
        // Read anew at each call, so a test can flip the flag between two shows.
        hooks.isShowSelfAd = [this] { return allowed; };
        hooks.isPortrait = [this] { return portrait; };
        hooks.view = ViewHooks();
        wrapper = std::make_shared<KX::SelfAdWrapper>(hooks);
    }
    // Kept apart from the constructor so that a wrapper made elsewhere, as in the orchestration
    // test, can record into the same lists.
    KX::SelfAdViewHooks ViewHooks() {
        KX::SelfAdViewHooks view;
        // Answers true as if the link had been opened, but starts no browser.
        view.openUrl = [this](const std::string& url) {
            seen.opened.push_back(url);
            return true;
        };
        view.recommendEvent = [this](const std::string& name, const std::string& id) {
            seen.events.emplace_back(name, id);
        };
        return view;
    }
    // Initialises the wrapper, which makes the store load, then waits in two steps: first for the
    // campaign list to be processed, then for the stage to settle. After that the tests rely on
    // the pictures being on disk.
    void Start() {
        // Counts the two endings of a show separately, because callers waiting for the ad must
        // hear exactly one of them. Other events are ignored.
        wrapper->Init(canvas, [this](KX::AdBase*, KX::AdBase::AdEvent event) {
            if (event == KX::AdBase::AdEvent::interstitial_closed) ++seen.closed;
            if (event == KX::AdBase::AdEvent::interstitial_show_failed) ++seen.showFailed;
        });
        ASSERT_TRUE(stage.RunUntil([this] { return store->IsProcessed(); }));
        ASSERT_TRUE(stage.Settle());
    }
    // Looks the view up by its node name under the canvas at each call and gives null as long as
    // no such node exists. Later shows reuse the same view, so a pointer taken after the first one
    // stays usable.
    KX::SelfAdInterstitial* View() {
        engine::Node* node = canvas->Find(KX::SelfAdInterstitial::kNodeName);
        return node ? node->GetComponent<KX::SelfAdInterstitial>() : nullptr;
    }
    // Goes through a screen position instead of calling a handler, so the node has to be where it
    // can be hit. The extra frame lets the effects of the tap take place before the checks.
    void Tap(engine::Node* node) {
        stage.head.Tap(node->WorldRect().center());
        stage.head.Run(1);
    }
};

TEST(SelfAdShow, TheDefaultHostIsTheGeneratedFolderOfTheFirstAssetRootThatHasOne) {
    kxtest::TempDir empty{"kx-selfad-roots"};
    // The empty root comes first to show that a root without the folder is passed over and does
    // not end the search.
    EXPECT_EQ(KX::SelfAd::DefaultHost({empty.path(), kGeneratedHost.parent_path()}),
              "file://" + kGeneratedHost.string() + "/");
    // No root has the folder, so there is no host address at all.
    EXPECT_EQ(KX::SelfAd::DefaultHost({empty.path()}), "");
    // Through that address the whole campaign loads as over the web.
    Network net(KX::SelfAd::DefaultHost({kGeneratedHost.parent_path()}));
    net.Start();
    EXPECT_EQ(net.store->GetAllAds().size(), 3u);
    EXPECT_TRUE(net.wrapper->IsInterstitalLoaded());
}

TEST(SelfAdShow, TheAppsStoreCachesUnderTheDataFolderAndLoadsTheGeneratedHost) {
    engine::HeadlessEngine head;
    engine::WebClient web(&head.engine());
    head->web = &web;
    kxtest::TempDir empty{"kx-selfad-assets"};
    engine::Resources resources({empty.path(), kGeneratedHost.parent_path()});
    head->resources = &resources;
    kxtest::TempDir data{"kx-selfad-data"};
    KX::SelfAd* store = KX::CreateSelfAdStore(data.path(), "org.kxgames.Solitaire");
    ASSERT_NE(store, nullptr);
    // Three empty addresses ask for the defaults, which are built from the asset roots; the check
    // of mConfUrl below shows the result.
    store->Init("", "", "");
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // There is no Stage here to settle, so the loop waits for the same things by hand: list
    // processed, download queue empty, no request open. The downloader is reached through its
    // singleton because the store's factory set it up.
    while (!(store->IsProcessed() && KX::AssetDownloader::Instance()->taskList.empty() &&
             web.Pending() == 0) &&
           std::chrono::steady_clock::now() < guard) {
        head.Run(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(store->mConfUrl,
              "file://" + kGeneratedHost.string() + "/remote_config/conf/normal.conf");
    EXPECT_EQ(store->GetAllAds().size(), 3u);
    EXPECT_TRUE(store->InterstitialReady(true));
    // Six pictures, all in the data folder's cache and nowhere else.
    size_t cached = 0;
    for (const auto& entry : fs::recursive_directory_iterator(data.path())) {
        if (!entry.is_regular_file()) continue;
        // Comparing the direct parent also rules out subfolders inside the cache.
        EXPECT_EQ(entry.path().parent_path(), data / KX::kSelfAdCacheFolder);
        ++cached;
    }
    // Any regular file counts, so a partial download left behind would raise the number.
    EXPECT_EQ(cached, 6u);
}

TEST(SelfAdShow, TheGeneratedCampaignReachesTheInterstitialAndItsClickOpensTheStore) {
    HostServer server;
    ServeGeneratedHost(server);
    Network net(server.Host());
    // Nothing has been requested before Start, so there is nothing to show yet.
    EXPECT_FALSE(net.wrapper->IsInterstitalLoaded());
    net.Start();
    EXPECT_EQ(net.store->GetAllAds().size(), 3u);
    EXPECT_TRUE(net.wrapper->IsInterstitalLoaded());
    EXPECT_FALSE(net.wrapper->IsBannerLoaded());
    EXPECT_EQ(net.wrapper->ToString(), "own");

    net.wrapper->ShowInterstitial();
    KX::SelfAdInterstitial* view = net.View();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsShowing());
    // The view opens at once and the picture follows in a later frame, so size and path can only
    // be checked after this wait.
    ASSERT_TRUE(net.stage.RunUntil([&] { return view->IsPictureShown(); }));
    // Kept in a pointer of its own, so the checks after the tap do not depend on what the view
    // still holds once it has closed.
    const KX::SelfAdCampaignPtr first = view->campaign;
    EXPECT_EQ(first->id, "io.kxgames.spider");
    EXPECT_EQ(view->tracking, "Interstitial");
    ASSERT_NE(view->picture->sprite, nullptr);
    EXPECT_EQ(view->picture->sprite->size().x, 720.0f);
    EXPECT_EQ(view->picture->sprite->size().y, 1280.0f);
    // A search that may only match at position 0 is a prefix test: the picture comes from the
    // downloader's cache folder.
    EXPECT_EQ(view->picturePath.rfind(net.stage.downloader->CacheDir().string(), 0), 0u);

    // One tap on the picture does three things: it closes the view, reports the campaign and opens
    // its link. Each must happen exactly once.
    net.Tap(view->picture->node());
    EXPECT_FALSE(view->IsShowing());
    EXPECT_EQ(net.seen.events, (std::vector<std::pair<std::string, std::string>>{
                                   {"AD_RECOMMEND_INTERSTITIAL", first->id}}));
    EXPECT_EQ(net.seen.opened, std::vector<std::string>{first->url});
    EXPECT_EQ(net.seen.closed, 1);

    // The next one is another campaign; its close button only closes, even before its picture
    // is on screen.
    net.wrapper->ShowInterstitial();
    // No wait for the picture this time, so the close button is tapped while it may still be
    // loading.
    ASSERT_TRUE(view->IsShowing());
    EXPECT_EQ(view->campaign->id, "io.kxgames.freecell");
    net.Tap(view->closeButton->node());
    EXPECT_FALSE(view->IsShowing());
    // Still the one link from the first tap, while the count of closings goes up.
    EXPECT_EQ(net.seen.opened.size(), 1u);
    EXPECT_EQ(net.seen.closed, 2);
    EXPECT_EQ(net.seen.showFailed, 0);

    // Not allowed now, or no pictures for a landscape screen: nothing shows and the
    // orchestration hears that it failed, so what waits for the ad's end goes on.
    net.allowed = false;
    net.wrapper->ShowInterstitial();
    EXPECT_FALSE(view->IsShowing());
    EXPECT_EQ(net.seen.showFailed, 1);
    net.allowed = true;
    net.portrait = false;
    // Readiness depends on the orientation at the moment of the question; the same loaded
    // campaigns were ready in portrait.
    EXPECT_FALSE(net.wrapper->IsInterstitalLoaded());
    net.wrapper->ShowInterstitial();
    EXPECT_FALSE(view->IsShowing());
    EXPECT_EQ(net.seen.showFailed, 2);
    // A show that failed is not also reported as closed, otherwise a waiting caller would be
    // released twice.
    EXPECT_EQ(net.seen.closed, 2);
}

// The shipped campaign's pictures carry no texts: the interstitial draws each campaign's own
// in the player's language, for every language the game offers; a campaign whose pictures
// carry their texts gets none drawn over them.
TEST(SelfAdShow, TheInterstitialDrawsTheCampaignsTextsInThePlayersLanguage) {
    HostServer server;
    ServeGeneratedHost(server);
    Network net(server.Host());
    net.Start();
    const auto campaigns = net.store->GetAllAds();
    ASSERT_EQ(campaigns.size(), 3u);
    const KX::SelfAdTexts english = campaigns[0]->TextsFor("en");
    EXPECT_EQ(english.action, "PLAY FREE");
    I18NManager* i18n = I18NManager::Create();
    KX::SelfAdInterstitial* view = nullptr;
    for (const std::string& language : I18NManager::suportLanguages) {
        SCOPED_TRACE(language);
        const std::string tag = I18NManager::LanguageTag(language);
        // Set before the show, so the view draws in this language from its first frame.
        i18n->Table().SetCurrentLanguage(language);
        for (const KX::SelfAdCampaignPtr& campaign : campaigns) {
            EXPECT_FALSE(campaign->textOnPicture) << campaign->id;
            const KX::SelfAdTexts texts = campaign->TextsFor(tag);
            // The campaign's plain fields serve as the fallback, so a text equal to them means
            // that the translation is absent. English is left out because there the two may be the
            // same. Titles are not compared, so a name may stay as it is.
            if (tag != "en") {
                EXPECT_NE(texts.desc, campaign->desc) << campaign->id << " has no " << tag;
                EXPECT_NE(texts.action, campaign->action) << campaign->id << " has no " << tag;
            }
        }
        // The store hands out campaigns in turn, so each language meets whichever comes next. The
        // expected texts are therefore taken from the campaign the view holds, not from a fixed
        // one.
        net.wrapper->ShowInterstitial();
        view = net.View();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(net.stage.RunUntil([&] { return view->IsPictureShown(); }));
        const KX::SelfAdTexts texts = view->campaign->TextsFor(tag);
        const std::pair<engine::Text*, std::string> drawn[] = {{view->titleText, texts.title},
                                                               {view->descText, texts.desc},
                                                               {view->actionText, texts.action}};
        for (const auto& [label, text] : drawn) {
            // Checks the parents too: a label that is switched on under a hidden parent would not
            // be seen.
            EXPECT_TRUE(label->node()->activeInHierarchy()) << label->node()->name;
            EXPECT_EQ(label->text, text);
            EXPECT_EQ(label->language, tag) << "drawn with the language's face";
            // Inside the picture, and sized with it.
            const engine::Rect picture = view->picture->node()->WorldRect();
            const engine::Rect box = label->node()->WorldRect();
            // Only the left and right edges are compared, where a longer translation would stick
            // out.
            EXPECT_GE(box.x, picture.x);
            EXPECT_LE(box.x + box.w, picture.x + picture.w);
            EXPECT_GT(label->fontSize, 12);
        }
        // Closed before the next language, so the next round starts with a new show.
        view->Close();
    }

    // A campaign of the older form, whose picture carries its texts.
    const KX::SelfAdCampaignPtr older = campaigns[0];
    // Changes the store's own campaign object, not a copy. It comes last in the test because later
    // rounds would see the changed flag.
    older->textOnPicture = true;
    i18n->Table().SetCurrentLanguage("Russian");
    ASSERT_TRUE(view->Show(older, "Test", {}));
    ASSERT_TRUE(net.stage.RunUntil([&] { return view->IsPictureShown(); }));
    // Asks for each label's own switch, so it is not enough that a parent happens to be hidden.
    for (engine::Text* label : {view->titleText, view->descText, view->actionText})
        EXPECT_FALSE(label->node()->activeSelf()) << label->node()->name;
    view->Close();
}

TEST(SelfAdShow, TheGiftIconRecommendsInTurnAndItsClickShowsThatCampaign) {
    HostServer server;
    ServeGeneratedHost(server);
    // Each mode gets its own network and its own list, so the turn starts again at the first id;
    // only the server is shared.
    for (const bool oneTime : {false, true}) {
        SCOPED_TRACE(oneTime ? "one time" : "again and again");
        Network net(server.Host());
        net.Start();
        // The unknown id stands between two real ones, so the second recommendation has to step
        // over it.
        std::vector<std::string> recommend{"io.kxgames.pyramid", "io.kxgames.missing",
                                           "io.kxgames.spider"};
        KX::UIGiftIconHooks hooks;
        hooks.isShowSelfAd = [&] { return net.allowed; };
        // The list goes in by pointer because the call also reorders it: the id it returns moves
        // to the end. The list must therefore live as long as the icon asks for campaigns.
        hooks.getRecommendCampaign = [&] { return net.store->NextRecommended(&recommend, true); };
        // Passes on the icon's own campaign and tracking name, so the view shows what the icon
        // promised and not the store's next in turn.
        hooks.showInterstitial = [&](const KX::SelfAdCampaignPtr& c, const std::string& t) {
            net.wrapper->ShowInterstitial(c, t);
        };
        hooks.recommendEvent = [&](const std::string& name, const std::string& id) {
            net.seen.events.emplace_back(name, id);
        };
        KX::UIGiftIcon* icon = KX::UIGiftIcon::Create(net.canvas, hooks, oneTime);
        EXPECT_FALSE(icon->IsIconShown()) << "hidden when made";

        icon->ShowAdIcon();
        ASSERT_TRUE(icon->IsIconShown());
        EXPECT_EQ(icon->currentCampaign->id, "io.kxgames.pyramid");
        ASSERT_NE(icon->uiGift->sprite, nullptr);
        EXPECT_EQ(icon->uiGift->sprite->size().x, 192.0f);

        net.Tap(icon->uiGiftGo);
        KX::SelfAdInterstitial* view = net.View();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->IsShowing());
        EXPECT_EQ(view->campaign->id, "io.kxgames.pyramid");
        EXPECT_EQ(view->tracking, "IconInterstitial");
        // Only the icon's event is there: the interstitial was opened but not tapped.
        EXPECT_EQ(net.seen.events, (std::vector<std::pair<std::string, std::string>>{
                                       {"AD_RECOMMEND_ICON", "io.kxgames.pyramid"}}));
        // After a click the one-time icon disappears, while the other moves on to the next
        // recommendation at once.
        if (oneTime) {
            EXPECT_FALSE(icon->IsIconShown());
        } else {
            ASSERT_TRUE(icon->IsIconShown());
            EXPECT_EQ(icon->currentCampaign->id, "io.kxgames.spider") << "the missing id is passed";
        }
        view->Close();

        // The permission is asked when the icon is to be shown, so an icon already on screen is
        // taken down by the next ShowAdIcon.
        net.allowed = false;
        icon->ShowAdIcon();
        EXPECT_FALSE(icon->IsIconShown());
    }
}

TEST(SelfAdShow, APictureDamagedInTheCacheIsNeverShown) {
    HostServer server;
    ServeGeneratedHost(server);
    Network net(server.Host());
    net.Start();
    // Both the icon and the pictures of every campaign are cut short on disk after they loaded.
    for (const auto& campaign : net.store->GetAllAds()) {
        for (const auto* list : {&campaign->assetsIcon, &campaign->assetsPortrait}) {
            for (const auto& asset : *list) {
                // The flag was set when the download finished and stays true after the file is
                // cut. A check of the file itself must therefore find the damage.
                ASSERT_TRUE(asset->isLoaded);
                const std::string bytes = ReadFile(asset->assetUrl);
                // The temporary stream is closed at the end of the statement, so the short file is
                // complete on disk before anything reads it. A file of 1000 bytes keeps its first
                // 500.
                std::ofstream(asset->assetUrl, std::ios::binary | std::ios::trunc)
                    << bytes.substr(0, bytes.size() / 2);
            }
        }
    }
    std::vector<std::string> recommend{"io.kxgames.spider"};
    KX::UIGiftIconHooks hooks;
    hooks.getRecommendCampaign = [&] { return net.store->NextRecommended(&recommend, true); };
    KX::UIGiftIcon* icon = KX::UIGiftIcon::Create(net.canvas, hooks);
    icon->ShowAdIcon();
    EXPECT_FALSE(icon->IsIconShown());
    // The damaged file does not even leave a sprite behind in the hidden icon.
    EXPECT_EQ(icon->uiGift->sprite, nullptr);

    net.wrapper->ShowInterstitial();
    KX::SelfAdInterstitial* view = net.View();
    ASSERT_NE(view, nullptr);
    // The view's node exists by now, but it stays closed, and the failure goes to the listener.
    EXPECT_FALSE(view->IsShowing());
    EXPECT_EQ(net.seen.showFailed, 1);
}

TEST(SelfAdShow, APictureDamagedInTheCacheGivesWayToAnotherOfTheCampaign) {
    HostServer server;
    ServeGeneratedHost(server);
    const std::string picture =
        ReadFile(kGeneratedHost / "remote_config" / "pic" / "spider_art_portrait.png");
    // Replaces the generated list under the same address. The single campaign has two pictures
    // with the same bytes, so only their file names tell which one was chosen.
    server.Serve("/remote_config/conf/normal.conf",
                 R"({"app": [{"id": "io.kxgames.spider", "url": "https://example.org/spider",
                              "portrait_pic": ["one.png", "two.png"]}]})");
    server.Serve("/remote_config/pic/one.png", picture);
    server.Serve("/remote_config/pic/two.png", picture);
    Network net(server.Host());
    net.Start();
    const KX::SelfAdCampaignPtr campaign = net.store->GetAllAds().at(0);
    const std::string damaged = campaign->assetsPortrait[0]->assetUrl;
    // The first 100 bytes hold the PNG signature and the header chunk, 33 bytes together, but not
    // the closing chunk.
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << picture.substr(0, 100);
    KX::Utils::SetRandomSource([](int) { return 0; });  // the random draw takes the damaged one
    net.wrapper->ShowInterstitial();
    // The source is shared by the whole program, so it is put back before the first ASSERT could
    // leave the test.
    KX::Utils::SetRandomSource(nullptr);
    ASSERT_NE(net.View(), nullptr);
    ASSERT_TRUE(net.View()->IsShowing());
    // The draw gave index 0, the damaged file, so the view must have gone on to index 1 of the
    // same campaign.
    EXPECT_EQ(net.View()->picturePath, campaign->assetsPortrait[1]->assetUrl);
    EXPECT_NE(net.View()->picturePath, damaged);
}

TEST(SelfAdShow, APictureThatPassesItsChecksButDoesNotDecodeClosesTheView) {
    HostServer server;
    ServeGeneratedHost(server);
    Network net(server.Host());
    net.Start();
    // Every picture keeps its header and its end, but its compressed pixels are garbage.
    for (const auto& campaign : net.store->GetAllAds()) {
        for (const auto& asset : campaign->assetsPortrait) {
            std::string bytes = ReadFile(asset->assetUrl);
            // Overwrites every seventh byte and leaves the first and last 100 alone: in a file of
            // 1000 bytes that is 100, 107 and so on up to 898. The size is unsigned, so the
            // pictures must have at least 100 bytes.
            for (size_t i = 100; i < bytes.size() - 100; i += 7) bytes[i] = static_cast<char>(i);
            std::ofstream(asset->assetUrl, std::ios::binary | std::ios::trunc) << bytes;
        }
    }
    net.wrapper->ShowInterstitial();
    KX::SelfAdInterstitial* view = net.View();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsShowing()) << "the checks pass; the decoder finds out";
    // Decoding happens after the show, so the view is open for some frames before it closes
    // itself.
    ASSERT_TRUE(net.stage.RunUntil([&] { return !view->IsShowing(); }));
    EXPECT_FALSE(view->IsPictureShown());
    // Counted as closed and not as a failed show, because the view had already opened.
    EXPECT_EQ(net.seen.closed, 1) << "what waits for the ad's end goes on";
}

TEST(SelfAdShow, TheWrapperTakesItsAddressesFromTheOwnOptsGroup) {
    HostServer server;
    ServeGeneratedHost(server);
    // The pictures live on another path of the host than the default one.
    for (const char* name : {"spider", "freecell", "pyramid"})
        server.Serve(std::string("/cdn/") + name + "_art_portrait.png",
                     ReadFile(kGeneratedHost / "remote_config" / "pic" /
                              (std::string(name) + "_art_portrait.png")));
    // Start is not called on this network: only its store is used, and a second wrapper below
    // initialises it with other addresses.
    Network net("http://127.0.0.1:1/");  // a host that answers nothing
    auto provider = std::make_shared<adstest::FakeProvider>(KX::RemoteMode::Engine);
    // The group is a list of key=value pairs separated by semicolons. The key icon_url is present
    // but empty, unlike one that is left out.
    provider->values["own_opts"] = "conf=" + server.Url("/remote_config/conf/normal.conf") +
                                   ";icon_url=;pic_url=" + server.Url("/cdn/");
    KX::AdConfig* config = KX::AdConfig::Create();
    config->Init({provider});
    // The options are read through the configuration, so it has to be ready before the wrapper is
    // initialised with them.
    ASSERT_TRUE(net.stage.RunUntil([&] { return config->ready; }));

    KX::SelfAdWrapperHooks hooks;
    hooks.store = net.store;
    hooks.ownOpt = KX::OwnOptsOf(config);
    auto wrapper = std::make_shared<KX::SelfAdWrapper>(hooks);
    wrapper->Init(net.canvas, nullptr);
    EXPECT_EQ(net.store->mConfUrl, server.Url("/remote_config/conf/normal.conf"));
    EXPECT_EQ(net.store->mIconUrl, "http://127.0.0.1:1/remote_config/icon/") << "empty: default";
    EXPECT_EQ(net.store->mPicUrl, server.Url("/cdn/"));
    ASSERT_TRUE(net.stage.RunUntil([&] { return net.store->IsProcessed(); }));
    ASSERT_TRUE(net.stage.Settle());
    // A single request, and on the other path: the picture address replaced the default and
    // nothing was fetched twice.
    EXPECT_EQ(server.Hits("/cdn/spider_art_portrait.png"), 1);
    // The icon addresses point to the host that does not answer, so an interstitial is ready
    // without its campaign's icon.
    EXPECT_TRUE(wrapper->IsInterstitalLoaded());
}

TEST(SelfAdShow, TheOrchestrationShowsTheOwnNetworkAndRecommendsItsCampaigns) {
    HostServer server;
    ServeGeneratedHost(server);
    engine::ManualWallClock wall{{2024, 5, 1, 12, 0, 0}};
    // The clock and the preferences are installed as plain pointers for the whole program. Both
    // objects stand outside the inner block, so they outlive everything in it that may still use
    // them.
    engine::SetWallClock(&wall);
    engine::Preferences prefs;
    KXPlayerPrefs::Bind(&prefs);
    {
        Network net(server.Host());
        KX::AdConfig* config = KX::AdConfig::Create();
        config->Init({std::make_shared<adtest::MapConfig>(std::map<std::string, std::string>{
            {"ad_provider", "own=1"},
            {"ad_opts", "full_on=1"},
            {"full_opts", "own_f=1"},
            {"recommend_ads", "exe=1;ids=io.kxgames.pyramid/io.kxgames.spider"}})});
        // The values are given in the map, so the configuration is ready on return, with no frames
        // to wait for.
        ASSERT_TRUE(config->ready);
        KX::AdSdk* sdk = KX::AdSdk::Create();
        sdk->Init(
            net.canvas,
            [&](const std::string& name) -> std::shared_ptr<KX::AdBase> {
                // The factory is asked by network name, and null says that this test has no such
                // network. Only the "own" one is built, on the store and the recorder of net.
                if (name != KX::SelfAdWrapper::kNetworkName) return nullptr;
                return KX::CreateSelfAdWrapper(sdk, config, net.store, net.ViewHooks());
            },
            false);
        ASSERT_TRUE(net.stage.RunUntil([&] { return net.store->IsProcessed(); }));
        ASSERT_TRUE(net.stage.Settle());
        // The member holds the base type, so the cast proves that the object from the factory is
        // the one kept as the self-promotion network.
        ASSERT_NE(dynamic_cast<KX::SelfAdWrapper*>(sdk->selfAdWrapper.get()), nullptr);
        EXPECT_TRUE(sdk->IsShowSelfAd());
        // The ids arrive as one text separated by slashes and must keep their order, since the
        // icon recommends from the front.
        EXPECT_EQ(sdk->recommendAds,
                  (std::vector<std::string>{"io.kxgames.pyramid", "io.kxgames.spider"}));
        ASSERT_TRUE(sdk->IsInterstitialReady());

        // A paced interstitial from the "own" network: its close reaches the waiting caller.
        int afterClose = 0;
        ASSERT_TRUE(sdk->ShowInterstitial({}, [&] { ++afterClose; }));
        // The view is looked up anew in each frame and tested for null first, because its node may
        // not exist yet.
        ASSERT_TRUE(net.stage.RunUntil([&] { return net.View() && net.View()->IsShowing(); }));
        KX::SelfAdInterstitial* view = net.View();
        EXPECT_EQ(view->tracking, "Interstitial");
        net.Tap(view->closeButton->node());
        net.stage.head.Run(2);
        // Exactly one call: none would leave the caller waiting, two would continue it twice.
        EXPECT_EQ(afterClose, 1);

        // The gift icon takes the recommendations in turn and shows the campaign it names.
        KX::UIGiftIcon* icon = KX::UIGiftIcon::Create(
            net.canvas, KX::GiftIconHooksOf(sdk, net.store,
                                            [&](const std::string& name, const std::string& id) {
                                                net.seen.events.emplace_back(name, id);
                                            }));
        icon->ShowAdIcon();
        ASSERT_TRUE(icon->IsIconShown());
        EXPECT_EQ(icon->currentCampaign->id, "io.kxgames.pyramid");
        // Asking for a recommendation turns the list: pyramid was taken from the front and put at
        // the end, so spider is next.
        EXPECT_EQ(sdk->recommendAds,
                  (std::vector<std::string>{"io.kxgames.spider", "io.kxgames.pyramid"}));
        net.Tap(icon->uiGiftGo);
        ASSERT_TRUE(view->IsShowing());
        EXPECT_EQ(view->campaign->id, "io.kxgames.pyramid");
        EXPECT_EQ(view->tracking, "IconInterstitial");
        // The click opened pyramid and the icon has already moved on, so the view and the icon now
        // hold different campaigns.
        EXPECT_EQ(icon->currentCampaign->id, "io.kxgames.spider");
        EXPECT_EQ(net.seen.events, (std::vector<std::pair<std::string, std::string>>{
                                       {"AD_RECOMMEND_ICON", "io.kxgames.pyramid"}}));
        // Comes from the store and not from the recommendations, which do not contain this id.
        EXPECT_EQ(KX::GetQuitSelfAdCampaign(*net.store)->id, "io.kxgames.freecell");
        view->Close();
    }
    // Unbound only after the inner block has ended, and before the local objects go away, so no
    // later test meets a dangling pointer.
    KXPlayerPrefs::Bind(nullptr);
    engine::SetWallClock(nullptr);
}

}  // namespace
}  // namespace selfadtest
