#pragma once
// DefaultConfig: the configuration shipped with the app, the text asset "Text/default".
//
// The file is a table: a header line, then one line per key, fields separated by ",": the key,
// a field that is not read, the value (later fields are ignored). An empty line is skipped with
// a warning, and so is a line of fewer than three fields. The provider serves these values only
// through GetValue (the option groups); its typed reads keep the base behaviour, so every scalar
// key reads as the caller's default while the shipped file is in force.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ads/remote_config_provider.h"

namespace KX {

// One accepted line of the shipped file.
struct DefaultLine {
    std::string key;
    std::string value;
};
// The lines of the shipped file's text, in file order, with the header skipped. `warnPrefix`
// starts the warning of an empty line ("default line : " + index + " is empty!").
std::vector<DefaultLine> ParseDefaultFile(std::string_view text, std::string_view warnPrefix);

class DefaultConfig : public RemoteConfigProvider {
public:
    static constexpr const char* kAssetPath = "Text/default";
    // The shipped file is app data, but a file this large is not ours: it is refused.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    // Reads the file (the last line of a repeated key wins); ready once it was read. A missing
    // asset leaves the provider not ready.
    void Init() override;
    bool Ready() override { return ready_; }
    RemoteMode GetMode() override { return RemoteMode::Local; }
    std::string GetValue(const std::string& key) override;

    const std::map<std::string, std::string>& defaultParams() const { return defaultParams_; }

private:
    std::map<std::string, std::string> defaultParams_;
    bool ready_ = false;
};

}  // namespace KX
