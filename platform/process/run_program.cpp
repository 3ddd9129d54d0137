/*
 * Starts a child process with its standard streams on /dev/null and turns its end into one number.
 * runDownloadProgram only builds a curl command line and hands it to runProgram, which spawns,
 * waits and, if the stop flag is raised, kills.
 */
#include "platform/process/run_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <thread>

extern char** environ;

namespace kestrove {

int runProgram(const std::vector<std::string>& argv, const std::atomic<bool>* stop) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    // The pointers lead into argv's own strings, which must stay unchanged until the spawn; the
    // array ends with a null pointer, as exec requires.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;

    int status = 0;
    while (true) {
        // Without a stop flag waitpid blocks and never returns 0, so the code below may
        // dereference stop. With one it returns 0 while the child runs.
        const pid_t done = waitpid(pid, &status, stop ? WNOHANG : 0);
        if (done == pid) break;
        if (done < 0) return -1;
        if (stop->load()) {
            kill(pid, SIGKILL);
            // SIGKILL does not remove the child's entry; this wait collects it so that no zombie
            // stays behind.
            waitpid(pid, &status, 0);
            return -1;
        }
        // Only a stop flag needs watching; the program's own limits end it otherwise.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runDownloadProgram(const std::string& url, const std::filesystem::path& outFile, uint64_t maxBytes,
                       int64_t lowSpeedBytesPerSecond, int64_t lowSpeedSeconds, const std::atomic<bool>* stop) {
    std::vector<std::string> argv = {"curl",          "--fail",        "--silent",  "--location",
                                     "--proto",       "=https",        "--proto-redir", "=https",
                                     "--max-filesize", std::to_string(maxBytes),
                                     "--speed-limit", std::to_string(lowSpeedBytesPerSecond),
                                     "--speed-time",  std::to_string(lowSpeedSeconds),
                                     "--output",      outFile.string()};
    // A variable set to nothing counts as unset, which leaves curl its default certificates.
    if (const char* ca = std::getenv("KESTROVE_CA_FILE"); ca && *ca) {
        argv.push_back("--cacert");
        argv.push_back(ca);
    }
    // "--" ends the options, so no address can be read as one.
    argv.push_back("--");
    argv.push_back(url);
    return runProgram(argv, stop);
}

}  // namespace kestrove
