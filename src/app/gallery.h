#pragma once
// The screen gallery: a headless run that opens every screen of the game in each of its states
// (the table in mid-game, every dialog and picker, the calendar with crowns and a medal, the
// statistics with data, the gift pop-ups, the win screen, the guide pages, a toast, the message
// boxes) in portrait and in landscape, writes one PNG of each, and checks what it shows: a
// picture the interface atlas lacks, a text the language's table lacks, a text wider or taller
// than its box, a character the font draws as a box, a button smaller than a fingertip.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TableScene;

namespace engine {
class Engine;
}

namespace app {

// The smallest button side a finger can hit, in reference pixels.
inline constexpr float kGalleryMinTarget = 44.0f;

struct GalleryProblem {
    std::string shot;  // e.g. "options-portrait"
    std::string kind;  // "sprite", "translation", "overflow", "glyph", "target"
    std::string detail;
};

struct GalleryResult {
    std::vector<std::filesystem::path> pictures;
    std::vector<GalleryProblem> problems;
    // Set when a screen could not be shown at all: the run stops there.
    std::string failure;
    std::vector<std::string> shots;
};

struct GalleryOptions {
    std::filesystem::path dir;  // where the PNGs go; nothing is written when empty
    std::string language = "English";
};

// The language name of a code ("ru", "ja", "zh-Hant") or of a name ("Russian"); nullopt when
// the game has no such language.
std::optional<std::string> GalleryLanguage(std::string_view code);

// Runs the gallery on the scene built on `engine` (a headless engine on a manual clock, its
// screen 720x1280) and steps its frames.
GalleryResult RunGallery(engine::Engine& engine, TableScene& scene, const GalleryOptions& options);

// The command's gallery: runs it, prints each problem and a summary to stderr and writes them to
// DIR/problems.txt. Answers 0 when every screen was shown, 1 otherwise.
int WriteGallery(engine::Engine& engine, TableScene& scene, const GalleryOptions& options);

}  // namespace app
