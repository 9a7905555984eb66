// assetgen: draws and synthesises every picture and sound the game loads.
//
//   assetgen --out DIR [--jobs N]      write the asset tree into DIR
//   assetgen --contact-sheet FILE.png  draw every sprite on one labelled sheet
// Both may be given together. Output is the same bytes on every run.

#include "generate.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    std::string out, sheet;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "assetgen: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--out") {
            out = value();
        } else if (arg == "--contact-sheet") {
            sheet = value();
        } else if (arg == "--jobs") {
            jobs = std::max(1, std::atoi(value().c_str()));
        } else {
            std::fprintf(stderr,
                         "usage: assetgen [--out DIR] [--contact-sheet FILE.png] [--jobs N]\n");
            return 2;
        }
    }
    if (out.empty() && sheet.empty()) {
        std::fprintf(stderr, "assetgen: nothing to do (give --out and/or --contact-sheet)\n");
        return 2;
    }
    assetgen::AssetSet set = assetgen::GenerateAll(jobs);
    bool ok = true;
    if (!out.empty()) ok &= assetgen::WriteAll(set, out, jobs);
    if (!sheet.empty()) ok &= assetgen::WritePng(assetgen::ContactSheet(set), sheet);
    return ok ? 0 : 1;
}
