// assetgen: draws and synthesises every picture and sound the game loads.
//
//   assetgen --out DIR [--jobs N]      write the asset tree into DIR
//   assetgen --contact-sheet FILE.png  draw every sprite on one labelled sheet
//   assetgen --icons DIR --icon-name ID write the program's icon theme (DIR/hicolor/...)
// They may be given together. Output is the same bytes on every run.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "generate.h"
#include "icon.h"

namespace {
// More threads than this only add overhead: each one draws whole sprites or sounds.
constexpr int kMaxJobs = 256;
}  // namespace

int main(int argc, char** argv) {
    std::string out, sheet, icons, iconName = "solitaire";
    int jobs = static_cast<int>(
        std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(kMaxJobs)));
    CLI::App app("Draws and synthesises every picture and sound the game loads.", "assetgen");
    app.add_option("--out", out, "write the asset tree into DIR")->type_name("DIR");
    app.add_option("--contact-sheet", sheet, "draw every sprite on one labelled sheet")
        ->type_name("FILE.png");
    app.add_option("--icons", icons, "write the program's icon in the hicolor theme under DIR")
        ->type_name("DIR");
    app.add_option("--icon-name", iconName, "the icon's file name (default: solitaire)")
        ->type_name("ID");
    app.add_option("--jobs", jobs, "threads to draw with (default: one per core)")
        ->type_name("N")
        ->check(CLI::TypeValidator<int>(""))
        ->check(CLI::Range(1, kMaxJobs));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help answers 0; every malformed command line answers 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (out.empty() && sheet.empty() && icons.empty()) {
        std::fprintf(stderr, "assetgen: nothing to do (give --out, --contact-sheet or --icons)\n");
        return 2;
    }
    bool ok = true;
    if (!icons.empty()) ok &= assetgen::WriteIconTheme(icons, iconName);
    if (out.empty() && sheet.empty()) return ok ? 0 : 1;
    assetgen::AssetSet set = assetgen::GenerateAll(jobs);
    if (!out.empty()) ok &= assetgen::WriteAll(set, out, jobs);
    if (!sheet.empty()) ok &= assetgen::WritePng(assetgen::ContactSheet(set), sheet);
    return ok ? 0 : 1;
}
