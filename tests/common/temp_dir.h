#pragma once
// A fresh, empty folder under the system's temporary folder, owned by one test: it is created
// with a unique name when the object is made and removed, with everything in it, when the object
// goes away. Tests that run at the same time (ctest -j, or two checkouts) never share a folder.

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace kxtest {

class TempDir {
public:
    // The folder is named `<prefix>-XXXXXX` with a random suffix; characters that cannot be part
    // of one folder name (such as the '/' of a parameterised test's name) become '_'.
    explicit TempDir(std::string prefix = "kx-test") {
        for (char& c : prefix)
            if (c == '/' || c == '\0') c = '_';
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::filesystem::filesystem_error(
                "mkdtemp", pattern, std::error_code(errno, std::generic_category()));
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;  // a test that already removed the folder is no fault
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const {
        return path_ / child;
    }

private:
    std::filesystem::path path_;
};

}  // namespace kxtest
