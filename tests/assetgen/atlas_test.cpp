/*
 * Checks how sprites are packed onto pages and how the resulting atlas is written to disk. The
 * Pack tests pass in bare sizes and judge the returned rectangles with Overlap and the page sizes.
 * The AtlasFiles tests draw flat-coloured sprites with Sample, write them below a temporary folder
 * and read the JSON manifest and PNG page back, so each rectangle is tested against the pixels it
 * points at.
 */
#include "atlas.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/temp_dir.h"

namespace assetgen {
namespace {

namespace fs = std::filesystem;

// Rectangles are half-open, so edges that merely meet do not count: a box at x 0 with w 10 is
// clear of one at x 10 but overlaps one at x 9.
bool Overlap(const Placement& a, const Placement& b) {
    return a.page == b.page && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
           b.y < a.y + a.h;
}

TEST(Pack, PlacesEverySpriteOnAPageWithoutOverlap) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> sizes;
        int maxPage;
        size_t pages;
    };
    std::vector<std::pair<int, int>> many;
    for (int i = 0; i < 60; ++i) many.push_back({20 + (i * 37) % 90, 15 + (i * 53) % 110});
    // With padding 2, two sprites 30 wide need 1 + 30 + 2 + 30 + 1 = 64, just the page width. Two
    // of 60 cannot share a page, so three need three. A page count of 0 leaves the number
    // unchecked.
    const Case cases[] = {
        {"one sprite", {{10, 20}}, 64, 1},
        {"exact fit with padding", {{30, 30}, {30, 30}}, 64, 1},
        {"overflow opens a page", {{60, 60}, {60, 60}, {60, 60}}, 64, 3},
        {"mixed sizes", many, 1024, 1},
        {"mixed sizes, small pages", many, 160, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto packed = Pack(c.sizes, c.maxPage, 2);
        ASSERT_TRUE(packed);
        ASSERT_EQ(packed->placements.size(), c.sizes.size());
        if (c.pages) {
            EXPECT_EQ(packed->pageSizes.size(), c.pages);
        }
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const Placement& p = packed->placements[i];
            EXPECT_EQ(p.w, c.sizes[i].first);
            EXPECT_EQ(p.h, c.sizes[i].second);
            ASSERT_LT(p.page, static_cast<int>(packed->pageSizes.size()));
            auto [pw, ph] = packed->pageSizes[p.page];
            EXPECT_LE(pw, c.maxPage);
            EXPECT_LE(ph, c.maxPage);
            EXPECT_GE(p.x, 1);
            EXPECT_GE(p.y, 1);
            EXPECT_LE(p.x + p.w, pw);
            EXPECT_LE(p.y + p.h, ph);
            // Each pair is compared once, and growing one of the two is enough. With j at x 1 and
            // w 30 the grown box spans 0 to 32, so a neighbour on its right has to start at 32 or
            // later.
            for (size_t j = 0; j < i; ++j) {
                // Grown by the padding, neighbours still must not touch: no colour bleeds across.
                Placement grown = packed->placements[j];
                grown.x -= 1;
                grown.y -= 1;
                grown.w += 2;
                grown.h += 2;
                EXPECT_FALSE(Overlap(p, grown)) << i << " touches " << j;
            }
        }
    }
}

TEST(Pack, RejectsASpriteLargerThanAPage) {
    // A sprite as wide as the page is refused too, since x starts at 1 and 1 + 4096 passes 4096.
    // One unfit sprite fails the whole call.
    EXPECT_FALSE(Pack({{10, 10}, {4096, 8}}, 4096, 2));
    EXPECT_FALSE(Pack({{0, 10}}, 4096, 2));
}

class AtlasFiles : public ::testing::Test {
protected:
    static Atlas Sample() {
        std::vector<SpriteJob> jobs;
        const uint32_t colors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        for (int i = 0; i < 4; ++i) {
            std::string name = "S";
            name += std::to_string(i);
            // The colour is captured by value because the drawing runs after this loop has ended,
            // when i is gone.
            jobs.push_back({name, 20 + 10 * i, 30 - 5 * i, [c = colors[i]](cairo_t* cr) {
                                SetColor(cr, Hex(c));
                                cairo_paint(cr);
                            }});
        }
        jobs[2].border = std::array<int, 4>{1, 2, 3, 4};
        return Atlas{"Test", RenderAll(jobs, 3)};
    }

    static std::string Read(const fs::path& file) {
        // Binary mode keeps the bytes as they are on disk, which the byte comparisons rely on.
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Must stay above dir_, whose initializer uses it: members are built in declaration order.
    kxtest::TempDir tmp_{"kx_atlas"};
    fs::path dir_ = tmp_ / "atlas";  // not there yet: writing the atlas makes it
};

TEST_F(AtlasFiles, ManifestNamesPagesAndRectsThatHoldTheSprites) {
    Atlas atlas = Sample();
    ASSERT_TRUE(WriteAtlas(atlas, dir_, 2, {"test"}));
    auto manifest = nlohmann::json::parse(Read(dir_ / "Test.json"));
    EXPECT_EQ(Read(dir_ / "test.json"), Read(dir_ / "Test.json"));
    ASSERT_EQ(manifest["pages"].size(), 1u);
    EXPECT_EQ(manifest["pages"][0], "Test_0.png");
    cairo_surface_t* page = cairo_image_surface_create_from_png((dir_ / "Test_0.png").c_str());
    // Cairo reports a failed load through the status of the returned surface, not through a null
    // pointer.
    ASSERT_EQ(cairo_surface_status(page), CAIRO_STATUS_SUCCESS);
    const unsigned char* data = cairo_image_surface_get_data(page);
    const int stride = cairo_image_surface_get_stride(page);
    const uint32_t expected[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

    ASSERT_EQ(manifest["sprites"].size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const auto& s = manifest["sprites"][i];
        SCOPED_TRACE(s.dump());
        EXPECT_EQ(s["name"], atlas.sprites[i].name);
        EXPECT_EQ(s["page"], 0);
        int x = s["x"], y = s["y"], w = s["w"], h = s["h"];
        EXPECT_EQ(w, atlas.sprites[i].Width());
        EXPECT_EQ(h, atlas.sprites[i].Height());
        ASSERT_LE(x + w, cairo_image_surface_get_width(page));
        ASSERT_LE(y + h, cairo_image_surface_get_height(page));
        // Corners of the rectangle carry the sprite's colour: the rect is not off by a pixel.
        for (auto [px, py] : {std::pair{x, y}, {x + w - 1, y + h - 1}}) {
            uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + py * stride + px * 4);
            EXPECT_EQ(pixel, expected[i]);
        }
        EXPECT_EQ(s.contains("border"), i == 2);
    }
    EXPECT_EQ(manifest["sprites"][2]["border"], nlohmann::json::array({1, 2, 3, 4}));
    cairo_surface_destroy(page);
}

TEST_F(AtlasFiles, SameInputGivesTheSameBytes) {
    ASSERT_TRUE(WriteAtlas(Sample(), dir_ / "a", 1));
    // The last argument differs, 1 against 4, and must leave no trace in the files.
    ASSERT_TRUE(WriteAtlas(Sample(), dir_ / "b", 4));
    for (const char* file : {"Test.json", "Test_0.png"})
        EXPECT_EQ(Read(dir_ / "a" / file), Read(dir_ / "b" / file)) << file;
}

TEST_F(AtlasFiles, UnwritableFolderIsReportedNotIgnored) {
    fs::create_directories(dir_);
    // The temporary stream closes at the end of this statement, so the file is on disk before
    // WriteAtlas is given its path as a folder.
    std::ofstream(dir_ / "blocker") << "a file where a folder should be";
    EXPECT_FALSE(WriteAtlas(Sample(), dir_ / "blocker", 1));
}

}  // namespace
}  // namespace assetgen
