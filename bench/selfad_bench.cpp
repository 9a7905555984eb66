// What self-promotion costs the frame loop: reading a campaign file (the generated one and one
// at the limits), the checks a downloaded picture passes, the cache check each asset makes at
// start-up, and reading and decoding a picture when an interstitial or gift icon is shown.
//
// Reads the generated default host under <build>/assets/SelfAdHost (build the assets target).

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ads/asset_downloader.h"
#include "ads/self_ad.h"
#include "engine/headless.h"

namespace {

namespace fs = std::filesystem;

const fs::path kHost = fs::path(KX_BINARY_DIR) / "assets" / "SelfAdHost" / "remote_config";

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// As many campaigns and pictures as the store takes, each text field near its limit.
std::string LargestCampaign() {
    nlohmann::json file;
    for (size_t i = 0; i < KX::SelfAd::kMaxIcons; ++i)
        file["icon"].push_back("icon" + std::to_string(i) + ".png,3,io.kxgames.app" +
                               std::to_string(i % KX::SelfAd::kMaxApps));
    for (size_t i = 0; i < KX::SelfAd::kMaxApps; ++i) {
        nlohmann::json app = {{"id", "io.kxgames.app" + std::to_string(i)},
                              {"url", "https://play.google.com/store/apps/details?id=io.kx"},
                              {"priority", 5},
                              {"title", std::string(200, 't')},
                              {"desc", std::string(1900, 'd')},
                              {"reward", 10}};
        for (size_t k = 0; k < KX::SelfAd::kMaxPictures; ++k)
            app["portrait_pic"].push_back("pic" + std::to_string(k) + ".png,2");
        file["app"].push_back(app);
    }
    return file.dump();
}

void BM_ReadGeneratedCampaign(benchmark::State& state) {
    const std::string text = Read(kHost / "conf" / "normal.conf");
    for (auto _ : state) {
        std::string error;
        std::vector<std::string> skipped;
        auto file = KX::JsonSelfAd::FromJson(text, &error, &skipped);
        benchmark::DoNotOptimize(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadGeneratedCampaign);

void BM_ReadLargestCampaign(benchmark::State& state) {
    const std::string text = LargestCampaign();
    state.counters["bytes"] = static_cast<double>(text.size());
    for (auto _ : state) {
        std::string error;
        std::vector<std::string> skipped;
        auto file = KX::JsonSelfAd::FromJson(text, &error, &skipped);
        benchmark::DoNotOptimize(file);
    }
}
BENCHMARK(BM_ReadLargestCampaign)->Unit(benchmark::kMillisecond);

void BM_CheckDownloadedPicture(benchmark::State& state) {
    const std::string bytes = Read(kHost / "pic" / "spider_art_portrait.png");
    for (auto _ : state) benchmark::DoNotOptimize(KX::AssetDownloader::CheckPicture(bytes));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_CheckDownloadedPicture);

// Each picture's cache check at start-up reads the cached file whole and checks it.
void BM_CacheHit(benchmark::State& state) {
    engine::HeadlessEngine head;
    const fs::path dir = fs::temp_directory_path() / "kx-selfad-bench-cache";
    fs::create_directories(dir);
    KX::AssetDownloader::Options options;
    options.cacheDir = dir;
    KX::AssetDownloader* downloader = KX::AssetDownloader::Create(options);
    const std::string url = "http://127.0.0.1/remote_config/pic/spider_art_portrait.png";
    std::ofstream(downloader->CachePath(url), std::ios::binary)
        << Read(kHost / "pic" / "spider_art_portrait.png");
    for (auto _ : state) benchmark::DoNotOptimize(downloader->IsAssetCached(url));
    fs::remove_all(dir);
}
BENCHMARK(BM_CacheHit);

// Showing an interstitial or an icon reads its file, checks it and decodes it on the frame.
void BM_LoadPicture(benchmark::State& state, const char* file) {
    const std::string path = (kHost / file).string();
    for (auto _ : state) benchmark::DoNotOptimize(KX::AssetDownloader::LoadPicture(path));
}
BENCHMARK_CAPTURE(BM_LoadPicture, portrait_720x1280, "pic/spider_art_portrait.png")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadPicture, icon_192x192, "icon/spider.png")->Unit(benchmark::kMillisecond);

}  // namespace
