#include "widgets/KwDesktopLauncher.h"

#include "plugin/ScopedHome.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

// A stand-in xdg-open on the PATH records the arguments it gets.
TEST (KwDesktopLauncher, TargetReachesTheOpenerAsOneArgumentWithoutAShell)
{
    ScopedHome home;
    const auto bin = home.get().getChildFile ("bin");
    bin.createDirectory();
    const auto record = home.get().getChildFile ("opened.txt");
    const auto opener = bin.getChildFile ("xdg-open");
    opener.replaceWithText ("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + record.getFullPathName() + ".tmp\"\nmv \""
                            + record.getFullPathName() + ".tmp\" \"" + record.getFullPathName() + "\"\n",
                            false, false, "\n");
    opener.setExecutePermission (true);

    const std::string previousPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
    ::setenv ("PATH", (bin.getFullPathName() + ":/usr/bin:/bin").toRawUTF8(), 1);

    const auto injected = home.get().getChildFile ("injected");
    const juce::String target = home.get().getFullPathName() + "/My \"Presets\" $(touch " + injected.getFullPathName()
                                + ") `touch " + injected.getFullPathName() + "` $HOME";
    const bool launched = KwDesktopLauncher::open (target);
    ::setenv ("PATH", previousPath.c_str(), 1);
    ASSERT_TRUE (launched);

    // The opener runs detached; give it its time.
    for (int i = 0; i < 500 && ! record.existsAsFile(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_EQ (record.loadFileAsString(), "1|" + target);
    EXPECT_FALSE (injected.exists());

    EXPECT_FALSE (KwDesktopLauncher::open ({}));
}

// A failed opener is told to the owner on the message thread: none on the system, or one that
// gives up. One that succeeds, or still runs, is not.
TEST (KwDesktopLauncher, TellsTheOwnerWhenTheOpenerIsMissingOrFails)
{
    ScopedHome home;
    const auto bin = home.get().getChildFile ("bin");
    bin.createDirectory();
    const std::string previousPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";

    struct Row
    {
        const char* what;
        const char* script; // null: no opener on the PATH
        std::vector<KwDesktopLauncher::Failure> failures;
    };
    using F = KwDesktopLauncher::Failure;
    const Row rows[] = {
        { "missing", nullptr, { F::noOpener } },
        { "not executable", "", { F::noOpener } },
        { "gives up", "#!/bin/sh\nexit 3\n", { F::openerFailed } },
        { "opens", "#!/bin/sh\nexit 0\n", {} },
        { "still running", "#!/bin/sh\n/bin/sleep 5\n", {} },
    };
    for (const auto& row : rows)
    {
        const auto opener = bin.getChildFile ("xdg-open");
        opener.deleteFile();
        if (row.script != nullptr)
        {
            opener.replaceWithText (row.script, false, false, "\n");
            opener.setExecutePermission (*row.script != 0);
        }
        ::setenv ("PATH", (bin.getFullPathName() + ":/nonexistent").toRawUTF8(), 1);

        std::vector<KwDesktopLauncher::Failure> failures;
        {
            KwDesktopLauncher launcher;
            launcher.open (home.get().getFullPathName(), [&failures] (F why) { failures.push_back (why); });
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
        }
        ::setenv ("PATH", previousPath.c_str(), 1);
        EXPECT_EQ (failures, row.failures) << row.what;
    }
}

// A launch leaves the host's pages its own: after a fork, even one followed at once by an exec,
// every page of the host's faults at its next write (its audio thread's among them).
TEST (KwDesktopLauncher, TheHostsPagesStayItsOwnAcrossALaunch)
{
    ScopedHome home;
    const auto bin = home.get().getChildFile ("bin");
    bin.createDirectory();
    const auto opener = bin.getChildFile ("xdg-open");
    opener.replaceWithText ("#!/bin/sh\nexit 0\n", false, false, "\n");
    opener.setExecutePermission (true);

    // Small pages, each written before the launch, so that a write after it faults only where
    // the page was shared.
    const auto pageSize = (size_t) ::sysconf (_SC_PAGESIZE);
    const size_t pages = 16384;
    auto* block = static_cast<char*> (
        ::mmap (nullptr, pages * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE (block, MAP_FAILED);
    ::madvise (block, pages * pageSize, MADV_NOHUGEPAGE);
    const auto writeEveryPage = [&] (char value)
    {
        for (size_t page = 0; page < pages; ++page)
            block[page * pageSize] = value;
    };
    const auto faults = []
    {
        rusage usage {};
        ::getrusage (RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    };
    writeEveryPage (1);

    const std::string previousPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
    ::setenv ("PATH", (bin.getFullPathName() + ":/usr/bin:/bin").toRawUTF8(), 1);
    const bool launched = KwDesktopLauncher::open (home.get().getFullPathName());
    ::setenv ("PATH", previousPath.c_str(), 1);
    ASSERT_TRUE (launched);

    const auto before = faults();
    writeEveryPage (2);
    const auto faulted = faults() - before;
    ::munmap (block, pages * pageSize);
    EXPECT_LT (faulted, (long) pages / 100) << faulted << " of " << pages << " pages faulted";
}
