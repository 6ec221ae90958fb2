#include "KwDesktopLauncher.h"

#include "KwCommandOutput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

    int fds[2] = { -1, -1 };
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return -1;

    // A small shell of a session of its own starts the watcher and leaves: the watcher and the
    // opener are adopted by init, so neither lingers as a zombie of the host, and both may
    // outlive the plug-in. The watcher waits for the opener and writes its exit status, as text,
    // to descriptor 3, which the opener does not get. The shell's text is this constant alone:
    // the opener and the target reach it as its arguments, read as words, never as commands.
    // Started without a fork of the host's process (KwCommandOutput.h).
    static const char* const watch = "(\"$1\" \"$2\" 3>&-; echo $? >&3) &";
    const std::vector<std::string> arguments { "/bin/sh", "-c", watch, "sh", opener.toStdString(), target.toStdString() };
    const auto shell = KwCommandOutput::start (arguments, { { { fds[1], 3 } }, false, true });
    ::close (fds[1]);
    int status = 0;
    while (shell > 0 && ::waitpid (shell, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (shell < 0 || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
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
        char status[8] = {};
        const auto got = ::read (it->fd, status, sizeof (status) - 1);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
        {
            ++it;
            continue;
        }
        // The opener's exit status, in one write; end of file without it: the watcher was killed.
        if (got > 0 && std::strcmp (status, "0\n") != 0 && it->failed)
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
