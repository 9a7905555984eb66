/*
 * Draws sprite jobs on several threads, packs the finished sprites onto pages and saves these as
 * PNG files with a JSON manifest. RenderAll turns jobs into sprites; WriteAtlas then asks Pack for
 * positions, copies the pixels and writes the files. Everything is joined by index: placement i
 * belongs to sprite i, so the sprites must not be reordered between packing and writing. RenderAll
 * and WriteAtlas share ParallelFor, and their workers write only to the slot of their own index.
 * Manifests are written after the pages have been saved.
 */
#include "atlas.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <thread>

namespace assetgen {

int Sprite::Width() const { return cairo_image_surface_get_width(surface.get()); }
int Sprite::Height() const { return cairo_image_surface_get_height(surface.get()); }

// Workers draw the next index from a shared counter, so a slow item does not hold up the others.
// The order of calls is not fixed, and fn must bear running at the same time for different
// indices. The caller's thread is one of the workers: with threads = 4 and count = 10, three more
// are started. A count of 0 calls nothing.
void ParallelFor(int count, int threads, const std::function<void(int)>& fn) {
    threads = std::max(1, std::min(threads, count));
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int i = next++; i < count; i = next++) fn(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
}

std::vector<Sprite> RenderAll(const std::vector<SpriteJob>& jobs, int threads) {
    // Sized in advance, so that each worker fills its own element and the vector never moves while
    // they run.
    std::vector<Sprite> out(jobs.size());
    ParallelFor(static_cast<int>(jobs.size()), threads, [&](int i) {
        const SpriteJob& job = jobs[i];
        Surface surface = NewSurface(job.width, job.height);
        {
            Canvas canvas(surface);
            job.draw(canvas);
        }
        // The inner block has ended the canvas by now; the flush completes any pending drawing
        // before the surface is handed on.
        cairo_surface_flush(surface.get());
        out[i] = Sprite{job.name, surface, job.border};
    });
    return out;
}

std::optional<PackResult> Pack(const std::vector<std::pair<int, int>>& sizes, int maxPage,
                               int padding) {
    std::vector<int> order(sizes.size());
    std::iota(order.begin(), order.end(), 0);
    // Tallest first means that the first sprite of a shelf sets its height and later ones fit
    // under it. Only the indices are sorted, so the placements can go back in input order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return sizes[a].second > sizes[b].second; });

    PackResult result;
    result.placements.resize(sizes.size());
    int page = -1, shelfY = 0, shelfH = 0, cursorX = 0, usedW = 0;
    auto closePage = [&] {
        if (page >= 0) result.pageSizes.push_back({usedW, shelfY + shelfH});
    };
    // Closing comes first because it records the size of the old page from the values reset below.
    // The first call has no page to close, which page = -1 marks.
    auto openPage = [&] {
        closePage();
        ++page;
        shelfY = 0;
        shelfH = 0;
        cursorX = 0;
        usedW = 0;
    };
    openPage();
    for (int index : order) {
        int w = sizes[index].first, h = sizes[index].second;
        // The padding counts towards the limit: with a page of 4096 and a padding of 2, the
        // largest side is 4094. An empty sprite fails the whole packing as well.
        if (w + padding > maxPage || h + padding > maxPage || w <= 0 || h <= 0) return std::nullopt;
        if (cursorX + w + padding > maxPage) {  // next shelf
            shelfY += shelfH;
            shelfH = 0;
            cursorX = 0;
        }
        // The old shelf's height has already been added to shelfY, so a page closed here still
        // gets its full height.
        if (shelfY + h + padding > maxPage) openPage();
        Placement& p = result.placements[index];
        // Half the padding goes before the sprite and the rest after it. Sizes 30x40 and 10x20
        // with padding 2 land at (1, 1) and (33, 1), on a page of 44x42.
        p = {page, cursorX + padding / 2, shelfY + padding / 2, w, h};
        cursorX += w + padding;
        shelfH = std::max(shelfH, h + padding);
        usedW = std::max(usedW, cursorX);
    }
    closePage();
    return result;
}

bool WritePng(const Surface& surface, const std::filesystem::path& path) {
    std::error_code ec;
    // The error code keeps this from throwing. If the directory could not be made, the write below
    // fails and reports it.
    std::filesystem::create_directories(path.parent_path(), ec);
    cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "assetgen: cannot write %s: %s\n", path.c_str(),
                     cairo_status_to_string(status));
        return false;
    }
    return true;
}

bool WriteAtlas(const Atlas& atlas, const std::filesystem::path& dir, int threads,
                const std::vector<std::string>& aliases) {
    std::vector<std::pair<int, int>> sizes;
    for (const Sprite& s : atlas.sprites) sizes.push_back({s.Width(), s.Height()});
    std::optional<PackResult> packed = Pack(sizes);
    if (!packed) {
        std::fprintf(stderr, "assetgen: a sprite of atlas %s does not fit on a page\n",
                     atlas.name.c_str());
        return false;
    }
    std::vector<Surface> pages;
    for (auto [w, h] : packed->pageSizes) pages.push_back(NewSurface(w, h));
    for (size_t i = 0; i < atlas.sprites.size(); ++i) {
        const Placement& p = packed->placements[i];
        Canvas canvas(pages[p.page]);
        // SOURCE copies colour and alpha as they are instead of blending them with the page; the
        // rectangle limits the copy to this sprite's place.
        cairo_set_operator(canvas, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(canvas, atlas.sprites[i].surface.get(), p.x, p.y);
        cairo_rectangle(canvas, p.x, p.y, p.w, p.h);
        cairo_fill(canvas);
    }

    nlohmann::ordered_json manifest;
    manifest["pages"] = nlohmann::ordered_json::array();
    for (size_t i = 0; i < pages.size(); ++i)
        manifest["pages"].push_back(atlas.name + "_" + std::to_string(i) + ".png");
    if (atlas.pixelsPerUnit > 0.0) manifest["pixelsPerUnit"] = atlas.pixelsPerUnit;
    manifest["sprites"] = nlohmann::ordered_json::array();
    for (size_t i = 0; i < atlas.sprites.size(); ++i) {
        const Placement& p = packed->placements[i];
        nlohmann::ordered_json entry{{"name", atlas.sprites[i].name},
                                     {"page", p.page},
                                     {"x", p.x},
                                     {"y", p.y},
                                     {"w", p.w},
                                     {"h", p.h}};
        if (atlas.sprites[i].border) entry["border"] = *atlas.sprites[i].border;
        manifest["sprites"].push_back(entry);
    }

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Chars, not bools: vector<bool> packs several flags into one byte, and threads setting
    // neighbouring flags would then race.
    std::vector<char> ok(pages.size(), 0);
    ParallelFor(static_cast<int>(pages.size()), threads, [&](int i) {
        ok[i] = WritePng(pages[i], dir / (atlas.name + "_" + std::to_string(i) + ".png"));
    });
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return false;
    std::vector<std::string> names{atlas.name};
    names.insert(names.end(), aliases.begin(), aliases.end());
    // Each alias gets the same manifest, whose page names come from atlas.name, so the pictures
    // are stored once.
    for (const std::string& name : names) {
        std::ofstream out(dir / (name + ".json"), std::ios::binary);
        out << manifest.dump(1) << "\n";
        if (!out) {
            std::fprintf(stderr, "assetgen: cannot write manifest %s\n", name.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace assetgen
