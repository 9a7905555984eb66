// A localization table (one language's JSON object of keys and texts) read into the table, then
// looked up, with the English table as the fall-back.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "presentation/localization_table.h"
#include "quiet_log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kxfuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LocalizationTable table;
    table.LoadTable("English", R"({"menu.ok":"OK","menu.title":"Solitaire {0}"})");
    table.LoadTable("Russian", kxfuzz::AsText(data, size));
    table.SetCurrentLanguage("Russian");
    for (const char* key : {"menu.ok", "menu.title", "", "missing"}) {
        table.Get(key);
        table.Contains(key);
    }
    if (const LocalizationTable::Table* texts = table.GetTable("Russian"))
        for (const auto& [key, text] : *texts) table.Get(key);
    return 0;
}
