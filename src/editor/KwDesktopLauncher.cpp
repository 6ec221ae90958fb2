#include "KwDesktopLauncher.h"

#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

bool KwDesktopLauncher::open (const juce::String& target)
{
    if (target.isEmpty())
        return false;

    // Everything the child needs is made before the fork: a host's process has many threads,
    // and after a fork only calls that take no lock are safe until the exec.
    const std::string program ("xdg-open");
    const std::string argument (target.toStdString());
    char* const argv[] = { const_cast<char*> (program.c_str()), const_cast<char*> (argument.c_str()), nullptr };

    const pid_t child = ::fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        // The child only starts the opener and leaves: the opener is adopted by init, so it
        // never lingers as a zombie of the host and may live longer than the plug-in.
        ::setsid();
        if (::fork() == 0)
        {
            ::execvp (argv[0], argv);
            ::_exit (127);
        }
        ::_exit (0);
    }

    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
