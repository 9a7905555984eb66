/*
 * Turns the text of a comma-separated table into key and value pairs and answers lookups from
 * them. ParseDefaultFile walks the text once and returns repeated keys as they come; Init reads
 * the asset, refuses an oversized one and lets the map settle the repeats. GetValue reads that
 * map, and answers an empty text until an Init has succeeded.
 */
#include "ads/default_config.h"

#include "foundation/kx_log.h"
#include "presentation/res_manager.h"

namespace KX {

std::vector<DefaultLine> ParseDefaultFile(std::string_view text, std::string_view warnPrefix) {
    std::vector<DefaultLine> lines;
    size_t index = 0;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Skipped lines are counted too, so the number in a warning is the line's place in the
        // file, with the header as 0.
        const size_t current = index++;
        if (current == 0) continue;  // the header
        if (line.empty()) {
            KXLog::Warning("{}{} is empty!", warnPrefix, current);
            continue;
        }
        const size_t first = line.find(',');
        const size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
        if (second == std::string_view::npos) {
            KXLog::Warning("{}{} has fewer than three fields; skipped", warnPrefix, current);
            continue;
        }
        // For "a,b,c,d" the commas are at 1, 3 and 5, so the value is substr(4, 1), "c".
        const size_t third = line.find(',', second + 1);
        lines.push_back({std::string(line.substr(0, first)),
                         std::string(line.substr(second + 1, third == std::string_view::npos
                                                                 ? std::string_view::npos
                                                                 : third - second - 1))});
    }
    return lines;
}

void DefaultConfig::Init() {
    const std::optional<std::string> text = ResManager::ReadTextFile(kAssetPath);
    if (!text) return;
    if (text->size() > kMaxFileBytes) {
        KXLog::Error(
            "DefaultConfig: {} holds {} bytes, more than the {} a configuration may; "
            "not used",
            kAssetPath, text->size(), kMaxFileBytes);
        return;
    }
    // A repeated Init replaces the old values, but one that returned above leaves them in use.
    defaultParams_.clear();
    for (DefaultLine& line : ParseDefaultFile(*text, "default line : "))
        defaultParams_[std::move(line.key)] = std::move(line.value);
    ready_ = true;
}

std::string DefaultConfig::GetValue(const std::string& key) {
    if (!ready_) return "";
    const auto it = defaultParams_.find(key);
    return it == defaultParams_.end() ? std::string() : it->second;
}

}  // namespace KX
