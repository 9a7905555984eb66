// One full run of the generator into a fresh folder: every file the game loads is there, in the
// shape its loader expects.
#include "generate.h"
#include "backdrops.h"
#include "campaign.h"
#include "sounds.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/temp_dir.h"

namespace assetgen {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(GenerateAll, WritesTheWholeAssetTree) {
    const kxtest::TempDir tmp("kx_assetgen_all");
    const fs::path out = tmp / "assets";  // not there yet: writing the tree makes it
    // hardware_concurrency() may answer 0 when the count is unknown. The floor of two keeps more
    // than one thread requested: 0 or 1 becomes 2, while 8 stays 8.
    const int threads = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    AssetSet set = GenerateAll(threads);
    ASSERT_TRUE(WriteAll(set, out, threads));

    // "Card" and "card" are separate atlases whose file names differ only in case, so the tree
    // needs a case-sensitive file system.
    for (const char* atlas : {"Card", "card", "UI", "bg_thumbnail"}) {
        SCOPED_TRACE(atlas);
        auto manifest =
            nlohmann::json::parse(Read(out / "Texture" / (std::string(atlas) + ".json")));
        // An empty page list would let the loop below pass without checking a single file.
        ASSERT_FALSE(manifest["pages"].empty());
        for (const auto& page : manifest["pages"])
            EXPECT_TRUE(fs::exists(out / "Texture" / page.get<std::string>()));
    }
    auto thumbs = nlohmann::json::parse(Read(out / "Texture" / "bg_thumbnail.json"));
    // The sizes must match before the loop indexes both lists together; sprite i has to be
    // backdrop i, so order counts as well as presence.
    ASSERT_EQ(thumbs["sprites"].size(), BackdropIds().size());
    for (size_t i = 0; i < BackdropIds().size(); ++i) {
        const std::string& id = BackdropIds()[i];
        EXPECT_EQ(thumbs["sprites"][i]["name"], id);
        cairo_surface_t* picture =
            cairo_image_surface_create_from_png((out / "bg" / (id + ".png")).c_str());
        // On failure cairo returns a surface in an error state rather than null, so the status is
        // what tells a missing or broken picture from a good one.
        ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS) << id;
        EXPECT_GE(cairo_image_surface_get_width(picture), 1440) << id;
        EXPECT_GE(cairo_image_surface_get_height(picture), 2560) << id;
        cairo_surface_destroy(picture);
    }
    for (const std::string& name : SoundNames()) {
        std::string wav = Read(out / "Sound" / (name + ".wav"));
        ASSERT_GT(wav.size(), 44u) << name;
        EXPECT_EQ(wav.substr(0, 4), "RIFF") << name;
    }
    EXPECT_TRUE(
        nlohmann::json::parse(Read(out / "Texture" / "CardLayout.json")).contains("styles"));

    // The default self-promotion host: every picture its campaign file names is there.
    const fs::path host = out / "SelfAdHost" / "remote_config";
    const auto campaign = nlohmann::json::parse(Read(host / "conf" / "normal.conf"));
    ASSERT_EQ(campaign["app"].size(), CampaignApps().size());
    // A picture that cannot be read gives {-1, -1}, which matches no expected size, so the
    // comparison fails with the entry's name and the loop goes on to the next. The surface is
    // destroyed in either case.
    auto pictureSize = [](const fs::path& file) {
        cairo_surface_t* picture = cairo_image_surface_create_from_png(file.c_str());
        std::pair<int, int> size{-1, -1};
        if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS)
            size = {cairo_image_surface_get_width(picture),
                    cairo_image_surface_get_height(picture)};
        cairo_surface_destroy(picture);
        return size;
    };
    for (const auto& icon : campaign["icon"]) {
        const std::string entry = icon.get<std::string>();
        // The file name is the part of the entry before its first comma: "a.png,x" gives "a.png".
        // Without a comma, find answers npos and substr keeps the whole entry.
        const fs::path file = host / "icon" / entry.substr(0, entry.find(','));
        EXPECT_EQ(pictureSize(file), std::make_pair(kCampaignIconSize, kCampaignIconSize)) << entry;
    }
    for (const auto& app : campaign["app"]) {
        // An app without portrait pictures must fail here, since the loop over them would
        // otherwise check nothing.
        ASSERT_FALSE(app["portrait_pic"].empty()) << app["id"];
        for (const auto& pic : app["portrait_pic"]) {
            const std::string entry = pic.get<std::string>();
            EXPECT_EQ(pictureSize(host / "pic" / entry.substr(0, entry.find(','))),
                      std::make_pair(kCampaignPictureWidth, kCampaignPictureHeight))
                << entry;
        }
    }
}

}  // namespace
}  // namespace assetgen
