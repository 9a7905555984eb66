/*
 * Stateless helpers that format times, read text files, find a minimum and tune the engine's input
 * and frame rate. Input they cannot use gets a fallback value or an early return instead of an
 * exception.
 */
#include "foundation/common_tools.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/engine.h"
#include "foundation/kx_log.h"

namespace {

// At least two digits; a negative number keeps its minus sign in front.
std::string TwoDigits(long long value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    // Padded before the sign is added, so -5 becomes "-05".
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

}  // namespace

std::string CommonTools::TimeString(long long time) {
    if (time == 0) return "00:00";
    // 3599 gives "59:59", while 3600 goes on to the hour form as "01:00:00".
    if (time > -3600 && time < 3600) return TwoDigits(time / 60) + ":" + TwoDigits(time % 60);
    return TwoDigits(time / 3600) + ":" + TwoDigits(time % 3600 / 60) + ":" + TwoDigits(time % 60);
}

std::optional<std::string> CommonTools::LoadTextFile(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // Binary mode keeps line endings as they are in the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        KXLog::Warning("LoadTextFile: cannot read {}", path);
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int CommonTools::MinAtIntList(const std::vector<int>& list) {
    if (list.empty()) {
        KXLog::Error("MinAtIntList: empty list");
        return 0;
    }
    // The check above is required: for an empty list this would dereference end().
    return *std::min_element(list.begin(), list.end());
}

// Rounds up, so 96 dpi gives 10 pixels and 160 gives 16.
int CommonTools::DragThresholdForDpi(float dpi) { return static_cast<int>(std::ceil(dpi / 10.0f)); }

void CommonTools::SetDragThresholdAndFrameRate(int frameRate) {
    // Checked first, as everything below works on the current engine.
    if (!engine::HasCurrent()) {
        KXLog::Error("SetDragThresholdAndFrameRate: no engine");
        return;
    }
    engine::Engine& engine = engine::Current();
    engine.SetTargetFrameRate(frameRate);
    const float dpi = engine.GetScreen().dpi();
    const int threshold = DragThresholdForDpi(dpi);
    engine.GetInput().dragThreshold = static_cast<float>(threshold);
    KXLog::Debug("pi: {} ,threshold : {}", dpi, threshold);
}
