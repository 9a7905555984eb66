/*
 * Hands out texture ids from 1, distinct even across threads.
 */
#include "engine/sprite.h"

#include <atomic>

namespace engine {

uint64_t Texture::NextId() {
    static std::atomic<uint64_t> next{0};
    return ++next;
}

}  // namespace engine
