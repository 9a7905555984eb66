/*
 * Checks the temporary folder helper through the file system itself: what exists while an object
 * lives and what is left after its scope ends. The lifetime tests copy the path out of an inner
 * scope, because the object is gone by the time the folder is looked for.
 */
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(TempDir, EachIsAFreshEmptyFolderUnderTheSystemTemporaryFolder) {
    // The same prefix twice, so only the random suffix can keep the folders apart.
    const kxtest::TempDir a("kx-same"), b("kx-same");
    for (const kxtest::TempDir* dir : {&a, &b}) {
        EXPECT_TRUE(fs::is_directory(dir->path()));
        EXPECT_TRUE(fs::is_empty(dir->path()));
        // equivalent() compares the folders themselves, not their spelling, so a symbolic link in
        // the path does no harm.
        EXPECT_TRUE(fs::equivalent(dir->path().parent_path(), fs::temp_directory_path()));
        EXPECT_EQ(dir->path().filename().string().rfind("kx-same-", 0), 0u) << dir->path();
    }
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(a / "x.txt", a.path() / "x.txt");
}

TEST(TempDir, GoingAwayRemovesTheFolderWithEverythingInIt) {
    fs::path kept;
    {
        const kxtest::TempDir dir("kx-nested");
        kept = dir.path();
        fs::create_directories(dir / "a" / "b");
        std::ofstream(dir / "a" / "b" / "file.txt") << "content";
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(TempDir, ATestThatRemovedTheFolderItselfIsNoFault) {
    fs::path kept;
    {
        const kxtest::TempDir dir;
        kept = dir.path();
        fs::remove_all(dir.path());
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(TempDir, AParameterisedTestNameStaysOneFolder) {
    const kxtest::TempDir dir("Suite/Case/0");
    // Were the slashes kept, the parent would be Suite/Case instead.
    EXPECT_TRUE(fs::equivalent(dir.path().parent_path(), fs::temp_directory_path()));
    EXPECT_TRUE(fs::is_directory(dir.path()));
}

}  // namespace
