#pragma once
// CommonTools: the game's small static helpers (time texts, lookup by tag, text files, start-up
// tuning of input and frame rate).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/node.h"

class CommonTools {
public:
    // "mm:ss" from -3599 to 3599 seconds, "hh:mm:ss" beyond; each field at least two digits
    // (a negative field keeps its sign: -61 gives "-01:-01").
    static std::string TimeString(long long time);

    // The T on the first scene node carrying `tag`; nullptr when no node carries it (or it has
    // no T).
    template <class T>
    static T* GetComponentWithTag(std::string_view tag) {
        engine::Node* node = engine::FindWithTag(tag);
        return node ? node->GetComponent<T>() : nullptr;
    }

    // The whole file as text; nullopt for an empty path or a file that cannot be read (logged).
    static std::optional<std::string> LoadTextFile(const std::string& path);

    // The smallest number of a non-empty list; an empty list is logged and gives 0.
    static int MinAtIntList(const std::vector<int>& list);

    // Target frame rate, and a drag threshold of ceil(dpi / 10) pixels, on the current engine.
    static void SetDragThresholdAndFrameRate(int frameRate);
    static int DragThresholdForDpi(float dpi);
};
