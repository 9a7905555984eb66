// The generated atlases must be readable by the game's own resource loader, not only by the
// tool that wrote them.
#include "cards.h"
#include "ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/temp_dir.h"
#include "engine/resources.h"
#include "engine/sprite.h"

namespace assetgen {
namespace {

namespace fs = std::filesystem;

// Writes an atlas under the temporary root, then reads it back through a resource loader rooted at
// that same folder, so the manifest and its page images are both taken from disk and compared with
// the jobs they were drawn from.
class GeneratedAtlasInEngine : public ::testing::Test {
protected:
    void ExpectLoadable(const std::string& name, const std::vector<SpriteJob>& jobs) {
        ASSERT_TRUE(WriteAtlas(Atlas{name, RenderAll(jobs, 4)}, root_ / "Texture", 4));
        engine::Resources resources({root_.path()});
        auto sprites = resources.LoadAll("Texture/" + name);
        std::map<std::string, std::shared_ptr<engine::Sprite>> byName;
        // Keyed by name, so two sprites sharing a name collapse into one entry and the count check
        // below fails.
        for (auto& s : sprites) byName[s->name] = s;
        ASSERT_EQ(byName.size(), jobs.size());
        for (const SpriteJob& job : jobs) {
            SCOPED_TRACE(job.name);
            // Has to stop here on a missing name: operator[] below would insert a null pointer and
            // the next line would dereference it.
            ASSERT_TRUE(byName.count(job.name));
            const engine::Sprite& s = *byName[job.name];
            ASSERT_TRUE(s.texture);
            EXPECT_EQ(s.rect.w, job.width);
            EXPECT_EQ(s.rect.h, job.height);
            EXPECT_LE(s.rect.x + s.rect.w, s.texture->width);
            EXPECT_LE(s.rect.y + s.rect.h, s.texture->height);
            EXPECT_LE(s.texture->width, kMaxPageSize);
            EXPECT_LE(s.texture->height, kMaxPageSize);
            // Borders are compared only for jobs that set one.
            if (job.border) {
                for (int i = 0; i < 4; ++i) EXPECT_EQ(s.border[i], (*job.border)[i]);
            }
        }
    }

    kxtest::TempDir root_{"kx_assetgen_engine"};
};

TEST_F(GeneratedAtlasInEngine, CardAtlasLoadsWithEverySprite) {
    ExpectLoadable("Card", CardSpriteJobs());
}

TEST_F(GeneratedAtlasInEngine, InterfaceAtlasLoadsWithItsSlicingBorders) {
    ExpectLoadable("UI", UiSpriteJobs());
}

}  // namespace
}  // namespace assetgen
