/*
 * Checks a link, starts a desktop program with it and leaves collecting the child's exit status to
 * a detached thread.
 */
#include "ads/self_ad_link.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "ads/self_ad.h"
#include "foundation/kx_log.h"

extern char** environ;

namespace KX {

bool OpenSelfAdLink(const std::string& url) {
    if (!IsOpenableLink(url)) {
        KXLog::Warning("[KX.SelfAd] refusing to open \"{}\": not an http(s) or store link", url);
        return false;
    }
    std::string program = "xdg-open";
    // The spawn call takes writable char pointers, so the arguments are local strings; the null
    // pointer marks the end of the list.
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns its error number directly.
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        KXLog::Warning("[KX.SelfAd] cannot start xdg-open for {}: {}", url, std::strerror(error));
        return false;
    }
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

}  // namespace KX
