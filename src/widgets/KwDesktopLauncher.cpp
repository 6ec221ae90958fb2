#include "KwDesktopLauncher.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// What the watcher writes: the opener's exit status, or this when the opener did not end
// normally.
constexpr unsigned char abnormalEnd = 255;
} // namespace

KwDesktopLauncher::~KwDesktopLauncher()
{
    stopTimer();
    // A watcher still waiting finds nobody to tell and goes quietly.
    for (const auto& p : pending)
        ::close (p.fd);
}

juce::String KwDesktopLauncher::findOpener()
{
    const auto* path = std::getenv ("PATH");
    for (const auto& folder : juce::StringArray::fromTokens (path != nullptr ? path : "", ":", ""))
    {
        // An empty or relative entry names the current folder of a host, which is nobody's choice.
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile ("xdg-open").getFullPathName();
        if (::access (candidate.toRawUTF8(), X_OK) == 0 && ! juce::File (candidate).isDirectory())
            return candidate;
    }
    return {};
}

int KwDesktopLauncher::launch (const juce::String& opener, const juce::String& target)
{
    if (target.isEmpty() || opener.isEmpty())
        return -1;

    // Everything the children need is made before the fork: a host's process has many threads,
    // and after a fork only calls that take no lock are safe until the exec, which is why the
    // opener is found on the PATH here rather than by execvp.
    const std::string program (opener.toStdString());
    const std::string argument (target.toStdString());
    char* const argv[] = { const_cast<char*> (program.c_str()), const_cast<char*> (argument.c_str()), nullptr };

    int fds[2] = { -1, -1 };
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return -1;

    const pid_t child = ::fork();
    if (child < 0)
    {
        ::close (fds[0]);
        ::close (fds[1]);
        return -1;
    }

    if (child == 0)
    {
        // The child only starts the watcher and leaves: the watcher and the opener are adopted by
        // init, so neither lingers as a zombie of the host, and both may outlive the plug-in.
        ::setsid();
        if (::fork() == 0)
        {
            // The watcher: waits for the opener and writes how it ended.
            const pid_t opener = ::fork();
            if (opener == 0)
            {
                ::execv (argv[0], argv);
                ::_exit (127);
            }
            unsigned char status = abnormalEnd;
            int waited = 0;
            if (opener > 0)
            {
                while (::waitpid (opener, &waited, 0) < 0 && errno == EINTR)
                {
                }
                if (WIFEXITED (waited))
                    status = (unsigned char) WEXITSTATUS (waited);
            }
            [[maybe_unused]] const auto written = ::write (fds[1], &status, 1);
            ::_exit (0);
        }
        ::_exit (0);
    }

    ::close (fds[1]);
    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
    {
        ::close (fds[0]);
        return -1;
    }
    ::fcntl (fds[0], F_SETFL, ::fcntl (fds[0], F_GETFL) | O_NONBLOCK);
    return fds[0];
}

bool KwDesktopLauncher::open (const juce::String& target)
{
    const int fd = launch (findOpener(), target);
    if (fd < 0)
        return false;
    ::close (fd);
    return true;
}

void KwDesktopLauncher::open (const juce::String& target, std::function<void (Failure)> failed)
{
    const auto opener = findOpener();
    const int fd = launch (opener, target);
    if (fd < 0)
    {
        if (failed)
            failed (opener.isEmpty() ? Failure::noOpener : Failure::openerFailed);
        return;
    }
    pending.push_back ({ fd, std::move (failed) });
    if (! isTimerRunning())
        startTimer (pollIntervalMs);
}

juce::String KwDesktopLauncher::failureMessage (const juce::String& target, Failure why)
{
    const bool isWebPage = target.startsWithIgnoreCase ("http://") || target.startsWithIgnoreCase ("https://");
    const juce::String what = isWebPage ? "web page" : "folder";
    const auto reason = why == Failure::noOpener ? ": no program to open " + what + "s was found."
                                                 : " (xdg-open failed).";
    return "The " + what + " could not be opened" + reason + (isWebPage ? "\nIts address is:\n" : "\nIt is:\n") + target;
}

void KwDesktopLauncher::timerCallback()
{
    std::vector<std::function<void (Failure)>> failures;
    for (auto it = pending.begin(); it != pending.end();)
    {
        unsigned char status = 0;
        const auto got = ::read (it->fd, &status, 1);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
        {
            ++it;
            continue;
        }
        // A byte: how the opener ended; end of file without one: the watcher was killed.
        if (got == 1 && status != 0 && it->failed)
            failures.push_back (std::move (it->failed));
        ::close (it->fd);
        it = pending.erase (it);
    }
    if (pending.empty())
        stopTimer();

    // Told after the list is tidy: a message may open another window.
    for (auto& failed : failures)
        failed (Failure::openerFailed);
}
