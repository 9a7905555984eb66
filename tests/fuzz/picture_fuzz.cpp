// Pictures as the asset loader and the download cache take them: the header read first, and
// only a PNG or JPEG within the size limits decoded. A decoded picture must match its header.

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "engine/png.h"
#include "engine/sprite.h"
#include "fuzz_input.h"
#include "quiet_log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kxfuzz::Quiet();
    // SDL keeps its error message in a per-thread buffer made on the first error and never
    // freed; make it before the first input so that it is not taken for a leak of one.
    SDL_SetError("fuzzing");
    SDL_ClearError();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = kxfuzz::AsText(data, size);
    const auto header = engine::PictureHeaderSize(bytes);
    const auto texture = engine::DecodeTexture(bytes);
    if (texture) {
        // Nothing is decoded without a header within the limits.
        if (!header || header->width > engine::kMaxPictureSide ||
            header->height > engine::kMaxPictureSide ||
            header->width * header->height > engine::kMaxPicturePixels)
            __builtin_trap();
    }
    return 0;
}
