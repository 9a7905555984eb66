#pragma once
// Opening a self-promotion link with the desktop: `xdg-open <link>` started directly (no shell
// reads the link), for http(s) and store links only (IsOpenableLink). The program is looked up
// on PATH; the child is reaped on a thread of its own, so the frame loop never waits for it.

#include <string>

namespace KX {

// False (logged) when the link is refused or xdg-open cannot be started.
bool OpenSelfAdLink(const std::string& url);

}  // namespace KX
