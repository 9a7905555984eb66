// The self-promotion campaign file ("remote_config/conf/normal.conf") as downloaded: read into
// campaigns with every entry checked, and each icon and picture entry split.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ads/self_ad.h"
#include "fuzz_input.h"
#include "quiet_log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kxfuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    std::vector<std::string> skipped;
    const auto campaign = KX::JsonSelfAd::FromJson(kxfuzz::AsText(data, size), &error, &skipped);
    if (!campaign) return 0;
    if (campaign->app.size() > KX::SelfAd::kMaxApps) __builtin_trap();
    std::string problem;
    for (const std::string& icon : campaign->icon) KX::ParseFileEntry(icon, &problem);
    for (const KX::JsonSelfAdJsonApp& app : campaign->app)
        for (const std::string& picture : app.portrait_pic) {
            // An accepted entry never names a path: the cache stays the only folder written.
            if (auto entry = KX::ParseFileEntry(picture, &problem))
                if (entry->file.find('/') != std::string::npos ||
                    entry->file.find("..") != std::string::npos)
                    __builtin_trap();
        }
    return 0;
}
