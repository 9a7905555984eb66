// The deal reader of klondike-solve's deal files and of --deal: one deal per line.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "solver/deals.h"
#include "solver/position.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = kxfuzz::AsText(data, size);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        std::string error;
        if (auto deal = solver::ParseDeal(line, &error)) {
            // A deal that parses is 52 distinct cards and must make a position in both modes.
            if (deal->size() != 52) __builtin_trap();
            if (!solver::Position::FromDeal(*deal, 1) || !solver::Position::FromDeal(*deal, 3))
                __builtin_trap();
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return 0;
}
