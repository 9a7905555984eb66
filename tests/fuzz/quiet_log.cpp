/*
 * Clears KXLog's level mask and turns spdlog's global level off.
 */
#include "quiet_log.h"

#include <spdlog/spdlog.h>

#include "foundation/kx_log.h"

namespace kxfuzz {

void Quiet() {
    KXLog::SetEnableMask(KXLog::Enable_None);
    spdlog::set_level(spdlog::level::off);
}

}  // namespace kxfuzz
