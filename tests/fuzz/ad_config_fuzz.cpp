// The ad configuration's readers of outside text: the remote configuration document (the first
// NUL-separated field), the shipped default file (the second), and the option strings of every
// value a document gives ("a=1;b=x", read as numbers and switches too).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "ads/default_config.h"
#include "ads/remote_config_provider.h"
#include "fuzz_input.h"
#include "quiet_log.h"
#include "services/remote_config_service.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kxfuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> fields = kxfuzz::Fields(kxfuzz::AsText(data, size));
    const services::RemoteConfigSettings limits;
    if (auto values = services::ParseConfigDocument(fields[0], limits, "fuzz")) {
        for (const auto& [key, text] : *values) {
            if (key.size() > limits.maxKeyLength || text.size() > limits.maxValueLength)
                __builtin_trap();  // the limits hold for every accepted value
            // The typed reads throw std::invalid_argument for text of another type, as the
            // hosted service does; their callers catch it.
            const services::ConfigValue value{text};
            try {
                value.DoubleValue();
            } catch (const std::invalid_argument&) {}
            try {
                value.BooleanValue();
            } catch (const std::invalid_argument&) {}
            KX::ParserParams2Dict(text);
            KX::ParserParams(text);
        }
    }
    if (fields.size() > 1) KX::ParseDefaultFile(fields[1], "fuzz: ");
    return 0;
}
