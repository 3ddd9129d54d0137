/*
 * Sets SIGPIPE to SIG_IGN under std::call_once, so concurrent first callers wait for it.
 */
#include "platform/rl/rl_signals.h"

#include <csignal>
#include <mutex>

namespace rl {

void ignoreBrokenPipeOnce() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace rl
