// Process-wide signal set-up shared by the window and audio start-up.
#pragma once

namespace rl {

// Ignores SIGPIPE for the whole process (a closed socket or pipe then fails a
// write with EPIPE instead of killing the game); does the work only once.
void ignoreBrokenPipeOnce();

}  // namespace rl
