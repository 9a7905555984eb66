#include "generate.h"

#include "backdrops.h"
#include "cards.h"
#include "sounds.h"
#include "ui.h"
#include "wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

namespace assetgen {

AssetSet GenerateAll(int threads) {
  AssetSet set;
  std::vector<SpriteJob> cardJobs = CardSpriteJobs();
  std::vector<SpriteJob> uiJobs = UiSpriteJobs();
  const auto& ids = BackdropIds();
  set.backdrops.resize(ids.size());
  std::vector<Sprite> sprites(cardJobs.size() + uiJobs.size());

  // One pool for everything; the big backdrops go first so they do not finish last.
  const int backdropCount = static_cast<int>(ids.size());
  const int total = backdropCount + static_cast<int>(sprites.size());
  ParallelFor(total, threads, [&](int i) {
    if (i < backdropCount) {
      set.backdrops[i] = {ids[i], RenderBackdrop(ids[i], kBackdropWidth, kBackdropHeight)};
      return;
    }
    int k = i - backdropCount;
    const SpriteJob& job = k < static_cast<int>(cardJobs.size()) ? cardJobs[k]
                                                                  : uiJobs[k - cardJobs.size()];
    sprites[k] = RenderAll({job}, 1).front();
  });
  set.card.sprites.assign(sprites.begin(), sprites.begin() + cardJobs.size());
  set.ui.sprites.assign(sprites.begin() + cardJobs.size(), sprites.end());
  for (const auto& [id, full] : set.backdrops)
    set.thumbnails.sprites.push_back({id, Thumbnail(full, kThumbWidth, kThumbHeight), {}});
  return set;
}

namespace {

bool WriteText(const std::filesystem::path& path, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

bool WriteAll(const AssetSet& set, const std::filesystem::path& outDir, int threads) {
  bool ok = true;
  const auto texture = outDir / "Texture";
  // "Texture/card" is how the settings look the card backs up; the alias manifest points at
  // the same pages so either spelling finds them on a case-sensitive file system.
  ok &= WriteAtlas(set.card, texture, threads, {"card"});
  ok &= WriteAtlas(set.ui, texture, threads);
  ok &= WriteAtlas(set.thumbnails, texture, threads);
  ok &= WriteText(texture / "CardLayout.json", CardLayoutJson());
  std::vector<char> written(set.backdrops.size(), 0);
  ParallelFor(static_cast<int>(set.backdrops.size()), threads, [&](int i) {
    written[i] = WritePng(set.backdrops[i].second, outDir / "bg" / (set.backdrops[i].first + ".png"));
  });
  ok &= std::find(written.begin(), written.end(), 0) == written.end();
  ok &= WriteSounds(outDir / "Sound", threads);
  return ok;
}

namespace {

constexpr double kCellW = 200, kCellH = 228, kMargin = 40, kSheetW = 2600;

struct SheetSection {
  std::string title;
  const std::vector<Sprite>* sprites;
};

double SectionHeight(size_t count) {
  const int perRow = static_cast<int>((kSheetW - 2 * kMargin) / kCellW);
  return 60 + std::ceil(double(count) / perRow) * kCellH + 20;
}

void DrawTitle(cairo_t* cr, const std::string& title, double y) {
  DrawLabel(cr, title, kMargin, y + 36, 30, Hex(0xFFFFFF), true);
}

double DrawSpriteGrid(cairo_t* cr, const std::string& title, const std::vector<Sprite>& sprites,
                      double y) {
  DrawTitle(cr, title, y);
  const int perRow = static_cast<int>((kSheetW - 2 * kMargin) / kCellW);
  for (size_t i = 0; i < sprites.size(); ++i) {
    const Sprite& s = sprites[i];
    double cx = kMargin + (i % perRow) * kCellW, cy = y + 60 + (i / perRow) * kCellH;
    RoundedRect(cr, cx + 4, cy + 4, kCellW - 8, kCellH - 8, 10);
    SetColor(cr, Hex(0x000000, 0.14));
    cairo_fill(cr);
    double fit = std::min({180.0 / s.Width(), 180.0 / s.Height(), 2.0});
    double w = s.Width() * fit, h = s.Height() * fit;
    DrawSpriteInBox(cr, s, cx + (kCellW - w) / 2, cy + 10 + (180 - h) / 2, w, h);
    std::string label = s.name + "  " + std::to_string(s.Width()) + "x" + std::to_string(s.Height());
    DrawTextFit(cr, label, FontSpec{"DejaVu Sans", false}, cx + 8, cy + 194, kCellW - 16, 24, 10,
                Hex(0xFFFFFF));
  }
  return y + SectionHeight(sprites.size());
}

}  // namespace

Surface ContactSheet(const AssetSet& set) {
  std::map<std::string, const Sprite*> byName;
  for (const Sprite& s : set.card.sprites) byName[s.name] = &s;
  auto lookup = [&](const std::string& name) -> const Sprite* {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
  };
  std::vector<Sprite> backs;
  for (const Sprite& s : set.card.sprites)
    if (s.name.rfind("Card-Back-BG-", 0) == 0) backs.push_back(s);

  const double cardScale = 1.7, cardW = kCardWidth * cardScale, cardH = kCardHeight * cardScale;
  const double cardsBlock = 60 + 4 * (cardH + 24) + 20;
  const double height = 2 * kMargin + SectionHeight(set.card.sprites.size()) +
                        SectionHeight(set.ui.sprites.size()) + 2 * cardsBlock +
                        (60 + cardH + 60) + (60 + kThumbHeight + 60);
  Surface sheet = NewSurface(static_cast<int>(kSheetW), static_cast<int>(height));
  Canvas cr(sheet);
  cairo_rectangle(cr, 0, 0, kSheetW, height);
  SetColor(cr, Hex(0x5E6B61));
  cairo_fill(cr);

  double y = kMargin;
  y = DrawSpriteGrid(cr, "Texture/Card", set.card.sprites, y);
  y = DrawSpriteGrid(cr, "Texture/UI", set.ui.sprites, y);
  for (int style = 0; style < 2; ++style) {
    DrawTitle(cr, style == 0 ? "Cards composed, face style 0" : "Cards composed, face style 1", y);
    for (int suit = 1; suit <= 4; ++suit) {
      for (int rank = 1; rank <= 13; ++rank) {
        double x = kMargin + (rank - 1) * (cardW + 18), cy = y + 70 + (suit - 1) * (cardH + 24);
        ComposeCard(cr, lookup, rank, suit, style, x, cy, cardScale);
      }
    }
    y += cardsBlock;
  }
  DrawTitle(cr, "Card backs", y);
  for (size_t i = 0; i < backs.size(); ++i)
    DrawSpriteInBox(cr, backs[i], kMargin + i * (cardW + 24), y + 60, cardW, cardH);
  y += 60 + cardH + 60;
  DrawTitle(cr, "Backdrop thumbnails", y);
  for (size_t i = 0; i < set.thumbnails.sprites.size(); ++i) {
    const Sprite& s = set.thumbnails.sprites[i];
    double x = kMargin + i * (kThumbWidth + 40);
    DrawSpriteInBox(cr, s, x, y + 60, kThumbWidth, kThumbHeight);
    DrawTextFit(cr, s.name, FontSpec{"DejaVu Sans", false}, x, y + 64 + kThumbHeight, kThumbWidth,
                24, 11, Hex(0xFFFFFF));
  }
  return sheet;
}

}  // namespace assetgen
