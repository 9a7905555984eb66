// The backdrop catalogue ("text/bg", CSV): its reader and the rows made into backdrops.

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "presentation/data_bg.h"
#include "quiet_log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kxfuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const CsvRow& row : CsvTable::Read(kxfuzz::AsText(data, size))) {
        for (const auto& [name, value] : row) CsvTable::ToText(value);
        DataBg::Paser(row);
    }
    return 0;
}
