/*
 * Starts programs for the tests, waits for them, looks them up and examines what they wrote.
 * RunChild stays until the program ends and collects both output streams, while StartChild and
 * StartChildReading return with the child still running and its standard error going to a file.
 * WaitChild then collects such a child within a time limit. Both ways take their variables from
 * Environment and turn a death by signal into 128 plus the signal number.
 */
#include "tests/support/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/sanitizer_watch.h"

extern char** environ;

namespace {
// Every test program that starts other programs links this file, so each
// of its tests fails on a sanitizer report of a program it started.
[[maybe_unused]] const bool reportsWatched = WatchSanitizerReports();

// Nothing closes these ends by itself: whoever fills a Pipe has to pass each end to CloseFd.
struct Pipe {
    int read = -1;
    int write = -1;
};

// Setting the descriptor to -1 makes a second call harmless; the number could by then belong to
// another open file.
void CloseFd(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

// Reads both pipes to their ends together, so that neither child stream
// can fill up while the other one is being read.
void Drain(Pipe* out, Pipe* err, ChildResult* result) {
    std::string* sinks[2] = {&result->out, &result->err};
    pollfd fds[2] = {{out->read, POLLIN, 0}, {err->read, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            // poll skips a negative descriptor, so the other stream goes on alone. The pipe end
            // itself stays open for RunChild to close.
            fds[i].fd = -1;
            --open;
        }
    }
}

// The '=' must follow at once, so SUDO_UID matches "SUDO_UID=0" but not "SUDO_UID_X=0".
bool IsUnset(const char* variable, const std::vector<std::string>& unset) {
    return std::any_of(unset.begin(), unset.end(), [&](const std::string& name) {
        return std::strncmp(variable, name.c_str(), name.size()) == 0 && variable[name.size()] == '=';
    });
}

// sudo's names of the user who ran it: a binary started as root with them
// would become that user. A test that wants them sets them itself.
const std::vector<std::string> kSudoUser = {"SUDO_UID", "SUDO_GID"};

// This process's environment without the variables named in `unset`.
std::vector<char*> Environment(const std::vector<std::string>& unset) {
    // These point at the strings of environ itself, not at copies, so the list holds only while
    // the environment is left unchanged.
    std::vector<char*> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (!IsUnset(*variable, unset) && !IsUnset(*variable, kSudoUser)) variables.push_back(*variable);
    variables.push_back(nullptr);
    return variables;
}
}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& unset) {
    ChildResult result;
    Pipe out, err;
    int outFds[2], errFds[2];
    // Close-on-exec keeps the original ends out of every started program; the copies dup2 makes on
    // 1 and 2 lack the flag and stay open in the child.
    if (pipe2(outFds, O_CLOEXEC) != 0) return result;
    if (pipe2(errFds, O_CLOEXEC) != 0) {
        close(outFds[0]);
        close(outFds[1]);
        return result;
    }
    out = {outFds[0], outFds[1]};
    err = {errFds[0], errFds[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);

    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> environment = Environment(unset);
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    // This process's write ends must go before Drain, which would otherwise never see the end of
    // either stream.
    CloseFd(&out.write);
    CloseFd(&err.write);
    if (spawned == 0) {
        // Draining comes before waiting, since a child blocked on a full pipe would never exit.
        Drain(&out, &err, &result);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        result.started = true;
        // An exit with 3 gives 3; a death by SIGKILL, signal 9, gives 137.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    CloseFd(&out.read);
    CloseFd(&err.read);
    return result;
}

// /proc/<pid>/stat reads "pid (comm) state ppid ...", and comm may itself
// hold blanks and parentheses: the last ')' ends it.
pid_t FindChild(pid_t parent, const std::string& name) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return -1;
    pid_t found = -1;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        // Only wholly numeric names are processes; for "self" the parse stops at the 's'.
        if (*end != '\0' || pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::stringstream text;
        text << stat.rdbuf();
        std::string line = text.str();
        size_t open = line.find('(');
        size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::string comm = line.substr(open + 1, close - open - 1);
        // From "42 (a) b) S 7" this leaves " S 7", so the state is S and the parent 7.
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long ppid = 0;
        rest >> state >> ppid;
        // Linux keeps at most 15 characters of comm, so a longer name never matches.
        if (ppid == parent && comm == name) {
            found = static_cast<pid_t>(pid);
            break;
        }
    }
    closedir(proc);
    return found;
}

// Counts newlines, so "a\nb" is one line: the unended rest is not counted.
size_t CountLines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

::testing::AssertionResult IsOneLineMentioning(const std::string& text, const std::string& mention) {
    // Empty text has no newline and fails the first test, so back() is never called on it.
    if (CountLines(text) != 1 || text.back() != '\n')
        return ::testing::AssertionFailure() << "not exactly one line: \"" << text << '"';
    if (text.find(mention) == std::string::npos)
        return ::testing::AssertionFailure() << "\"" << text << "\" does not mention \"" << mention << '"';
    return ::testing::AssertionSuccess();
}

namespace {
// Standard input from `input` (a descriptor of the test's), or else from
// /dev/null.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& errPath, int input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    std::vector<char*> environment = Environment({});
    pid_t pid = -1;
    int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}
}  // namespace

pid_t StartChild(const std::vector<std::string>& argv, const std::string& errPath) { return Spawn(argv, errPath, -1); }

pid_t StartChildReading(const std::vector<std::string>& argv, const std::string& errPath, int* input) {
    int ends[2];
    // With close-on-exec the child does not inherit the write end of its own input, which would
    // keep it from ever reading end of file.
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    pid_t pid = Spawn(argv, errPath, ends[0]);
    // With only the child holding the read end, a write after its death fails instead of blocking
    // on a full pipe.
    close(ends[0]);
    if (pid < 0) {
        close(ends[1]);
        return -1;
    }
    *input = ends[1];
    return pid;
}

// Looks every 10 ms, and at least once: a limit of 25 gives looks at 0, 10, 20 and 30. The sum
// counts only the sleeps, so the real wait can be longer.
int WaitChild(pid_t pid, int milliseconds) {
    for (int waited = 0;; waited += 10) {
        int status = 0;
        pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (ended < 0 || waited >= milliseconds) break;
        usleep(10000);
    }
    // SIGKILL cannot be caught, so the wait that follows ends and leaves no zombie behind.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

bool AwaitStopped(pid_t pid, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 2) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        size_t end = text.rfind(')');
        // The state letter stands two past the last ')': in "42 (lens) T 1" that is T, stopped by
        // a signal.
        if (end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'T') return true;
        usleep(2000);
    }
    return false;
}

std::string LastLine(const std::string& output) {
    // The search starts before the final character, to pass over a closing newline: "a\nb\n" gives
    // "b\n", newline kept. Under two characters the subtraction would wrap or leave nothing to
    // search, so the whole text is returned.
    size_t last = output.size() < 2 ? std::string::npos : output.rfind('\n', output.size() - 2);
    return output.substr(last == std::string::npos ? 0 : last + 1);
}
