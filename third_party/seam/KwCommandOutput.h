#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// What a short command of the desktop's says (its scale factor, its theme's name), which the
// window system asks as it first opens a window when no settings daemon answers. The framework
// runs it through a fork: the child gets a copy of the host's page tables, and every page of the
// host's process is then copied or taken back at its next write, the audio thread's among them.
// A parameter store's copy into its tree, which writes into some hundred pages an instance, took
// 10 to 13 ms of such faults in one timer callback (an idle call of 24 ms of the thread's own CPU
// right after a window opened). posix_spawn starts the child in the host's memory until its exec.
// The plug-in's own launches (the desktop's opener) start the same way.
class KwCommandOutput
{
public:
    // How a started program's descriptors and session differ from the host's.
    struct Start
    {
        std::vector<std::pair<int, int>> moves; // (the host's descriptor, its number in the program)
        bool errorsToNull = false; // its error output to /dev/null
        bool ownSession = false; // a session of its own, away from the host's terminal and signals
    };

    // Starts the program at `arguments[0]` (a full path: nothing is searched) as a child of the
    // calling process; -1 when it could not start. The caller waits for it.
    static pid_t start (const std::vector<std::string>& arguments, const Start& how)
    {
        if (arguments.empty())
            return -1;

        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init (&actions);
        for (const auto& [from, to] : how.moves)
            ::posix_spawn_file_actions_adddup2 (&actions, from, to);
        if (how.errorsToNull)
            ::posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        posix_spawnattr_t attributes;
        ::posix_spawnattr_init (&attributes);
        if (how.ownSession)
            ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);

        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));
        argv.push_back (nullptr);

        pid_t child = -1;
        const auto spawned = ::posix_spawn (&child, argv[0], &actions, &attributes, argv.data(), environ);
        ::posix_spawnattr_destroy (&attributes);
        ::posix_spawn_file_actions_destroy (&actions);
        return spawned == 0 ? child : -1;
    }

    struct Result
    {
        bool finished = false; // the command ended within its time
        int exitCode = -1;
        std::string output; // what it wrote to its standard output
    };

    // Runs the program at `arguments[0]` with its error output to /dev/null and waits for it for
    // `timeoutMs` at most; a program still running then is killed, and the result says so.
    static Result run (const std::vector<std::string>& arguments, int timeoutMs)
    {
        Result result;
        int pipeEnds[2];

        if (arguments.empty() || ::pipe2 (pipeEnds, O_CLOEXEC) != 0)
            return result;

        const auto child = start (arguments, { { { pipeEnds[1], STDOUT_FILENO } }, true, false });
        ::close (pipeEnds[1]);

        if (child < 0)
        {
            ::close (pipeEnds[0]);
            return result;
        }

        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        const auto msLeft = [end]
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now());
            return (int) std::max<long long> (0, left.count());
        };

        // Its output until it closes it, then its end.
        for (bool reading = true; reading;)
        {
            pollfd readable { pipeEnds[0], POLLIN, 0 };

            if (::poll (&readable, 1, msLeft()) <= 0)
                break;

            char buffer[512];
            const auto got = ::read (pipeEnds[0], buffer, sizeof (buffer));

            if (got > 0)
                result.output.append (buffer, (size_t) got);
            else
                reading = got < 0 && errno == EINTR;
        }

        ::close (pipeEnds[0]);
        int status = 0;

        for (;;)
        {
            const auto ended = ::waitpid (child, &status, WNOHANG);

            if (ended == child)
            {
                result.finished = true;
                result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
                return result;
            }

            if (ended < 0 || msLeft() == 0)
                break;

            ::usleep (1000);
        }

        ::kill (child, SIGKILL);
        ::waitpid (child, &status, 0);
        return result;
    }
};
