#include "widgets/KwDesktopLauncher.h"

#include "plugin/ScopedHome.h"

#include <gtest/gtest.h>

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
