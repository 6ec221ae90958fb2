#include "ScopedHome.h"
#include "plugin/KwSettingsFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

TEST (KwSettingsFile, OnlyTheFileThatWasReadIsSetAside)
{
    ScopedHome home;
    const auto file = home.get().getChildFile ("settings.ini");
    const auto aside = file.getSiblingFile ("settings.ini.damaged");
    const juce::String looping ("<PROPERTIES><?x?>t</PROPERTIES>");
    const juce::String good ("<PROPERTIES><VALUE name=\"window_width\" val=\"1000\"/></PROPERTIES>");

    // Read and refused: that file goes aside.
    ASSERT_TRUE (file.replaceWithText (looping));
    KwSettingsFile first (file);
    EXPECT_EQ (first.load(), KwSettingsFile::Outcome::damaged);
    EXPECT_TRUE (first.setAside());
    EXPECT_EQ (aside.loadFileAsString(), looping);
    EXPECT_FALSE (file.exists());

    // Another instance or a sync tool renamed a good file in after the read: it stays.
    aside.deleteFile();
    ASSERT_TRUE (file.replaceWithText (looping));
    KwSettingsFile second (file);
    EXPECT_EQ (second.load(), KwSettingsFile::Outcome::damaged);
    const auto successor = file.getSiblingFile ("successor");
    ASSERT_TRUE (successor.replaceWithText (good));
    ASSERT_TRUE (successor.moveFileTo (file));
    EXPECT_TRUE (second.setAside());
    EXPECT_EQ (file.loadFileAsString(), good);
    EXPECT_FALSE (aside.exists());

    KwSettingsFile third (file);
    EXPECT_EQ (third.load(), KwSettingsFile::Outcome::read);
    EXPECT_EQ (third.getIntValue ("window_width"), 1000);
}

namespace
{
// Bytes this thread has handed to write calls so far.
long long bytesThisThreadWrote()
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/thread-self/io").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith ("wchar:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return -1;
}
} // namespace

TEST (KwSettingsFile, ASaveSoonWritesNothingOnTheCallersThreadAndLosesNoChange)
{
    // The message thread runs in the host's idle calls: a save that flushed the file to the disk
    // there held the host's GUI thread for as long as a busy disk took (132 ms seen).
    ScopedHome home;
    const auto file = home.get().getChildFile ("settings.ini");
    KwSettingsFile settings (file);
    ASSERT_EQ (settings.load(), KwSettingsFile::Outcome::missing);

    // The first save starts the saving thread, whose naming is a write of this thread's.
    settings.setValue ("window_scalefactor", 1.5);
    settings.saveSoon();
    settings.finishSaves();

    const auto before = bytesThisThreadWrote();
    ASSERT_GE (before, 0);
    settings.setValue ("window_width", 1000);
    settings.saveSoon();
    // Changed again while the first save may be under way: the file ends with the latest.
    settings.setValue ("window_width", 1200);
    settings.setValue ("window_height", 700);
    settings.saveSoon();
    EXPECT_EQ (bytesThisThreadWrote(), before);

    settings.finishSaves();
    EXPECT_FALSE (settings.needsToBeSaved());
    KwSettingsFile reader (file);
    ASSERT_EQ (reader.load(), KwSettingsFile::Outcome::read);
    EXPECT_EQ (reader.getIntValue ("window_width"), 1200);
    EXPECT_EQ (reader.getIntValue ("window_height"), 700);
    EXPECT_EQ (reader.getDoubleValue ("window_scalefactor"), 1.5);
}

namespace
{
// Runs `work` in a child process of its own and gives its exit code (-1 when it died): a limit on
// file sizes, a mount or a kill then stays with the child.
template <typename Work>
int inChild (Work&& work)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit (work());
    int status = 0;
    ::waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

// Files in the settings file's folder whose names a save of it writes its successor under.
juce::StringArray successorsOf (const juce::File& file)
{
    juce::StringArray found;
    const auto prefix = "." + file.getFileNameWithoutExtension() + "_temp";
    for (const auto& entry : juce::RangedDirectoryIterator (file.getParentDirectory(), false, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
    {
        const auto name = entry.getFile().getFileName();
        if (name.startsWith (prefix) && name.endsWith (file.getFileExtension())
            && name.substring (prefix.length(), name.length() - file.getFileExtension().length()).containsOnly ("0123456789abcdef"))
            found.add (name);
    }
    return found;
}

int widthInFile (const juce::File& file)
{
    KwSettingsFile reader (file);
    return reader.load() == KwSettingsFile::Outcome::read ? reader.getIntValue ("window_width") : -1;
}

// Saves a width as an instance of its own, closed after.
void saveWidth (const juce::File& file, int width)
{
    KwSettingsFile settings (file);
    settings.load();
    settings.setValue ("window_width", width);
    ASSERT_TRUE (settings.saveIfNeeded());
}

// Long preset folders, as a user with deep folders has them: a file of some 8 KB.
void writeLargeSettings (const juce::File& file)
{
    KwSettingsFile settings (file);
    settings.load();
    settings.setValue ("presetLocation", "/home/user/" + juce::String::repeatedString ("a deep folder/", 290));
    settings.setValue ("presetLocation_fxunit", "/home/user/" + juce::String::repeatedString ("unit folders/", 310));
    settings.setValue ("window_width", 920);
    settings.setValue ("window_height", 536);
    ASSERT_TRUE (settings.saveIfNeeded());
}
} // namespace

// A write that stores fewer bytes than it was given (a full disk, a file size limit) sets no error
// on the framework's file stream: a save renamed the first 4,096 of 8,015 bytes over the file, and
// the next instance set the text aside and opened at the default size, every setting lost.
TEST (KwSettingsFile, AShortWriteLeavesTheOldFileWholeAndNoSuccessor)
{
    enum Code { kept = 0, savedAnyway = 10, fileChanged = 11, successorLeft = 12, noSmallFilesystem = 77 };
    // Changes one key of `file`, where a write stops short, and looks at what is left.
    const auto changeWhereWritesStopShort = [] (const juce::File& file) {
        const auto before = file.loadFileAsString();
        KwSettingsFile settings (file);
        if (settings.load() != KwSettingsFile::Outcome::read)
            return (int) fileChanged;
        settings.setValue ("window_width", 1000);
        if (settings.saveIfNeeded())
            return (int) savedAnyway;
        if (file.loadFileAsString() != before)
            return (int) fileChanged;
        return successorsOf (file).isEmpty() ? (int) kept : (int) successorLeft;
    };

    for (const bool fullDisk : { false, true })
    {
        SCOPED_TRACE (fullDisk ? "a full filesystem" : "a file size limit");
        ScopedHome home;
        const auto small = home.get().getChildFile ("small");
        ASSERT_TRUE (small.createDirectory());
        const auto file = small.getChildFile ("settings.ini");
        writeLargeSettings (file);
        ASSERT_GT (file.getSize(), 8000);

        const int code = inChild ([&] {
            if (fullDisk)
            {
                // A filesystem of 256 KiB of its own, in a mount namespace of the child's, with the
                // file on it and one page left free.
                const auto text = file.loadFileAsString();
                if (::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                    || ::mount ("tmpfs", small.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=256k") != 0)
                    return (int) noSmallFilesystem;
                if (! file.replaceWithText (text))
                    return (int) fileChanged;
                struct statvfs space {};
                ::statvfs (small.getFullPathName().toRawUTF8(), &space);
                const auto filler = (size_t) (space.f_bavail * space.f_frsize) - 4096;
                juce::FileOutputStream out (small.getChildFile ("filler"));
                juce::MemoryBlock zeros (filler, true);
                out.write (zeros.getData(), zeros.getSize());
                out.flush();
            }
            else
            {
                const rlimit limit { 4096, 4096 };
                ::signal (SIGXFSZ, SIG_IGN);
                ::setrlimit (RLIMIT_FSIZE, &limit);
            }
            return changeWhereWritesStopShort (file);
        });
        if (code == noSmallFilesystem)
        {
            // Mounting needs the right to (root, as the tests run in CI); the limit above still
            // checks the same road.
            std::cout << "no filesystem of its own could be mounted here" << std::endl;
            continue;
        }
        EXPECT_EQ (code, kept);
        if (! fullDisk)
        {
            // The same change, with room: it is written.
            KwSettingsFile settings (file);
            EXPECT_EQ (settings.load(), KwSettingsFile::Outcome::read);
            settings.setValue ("window_width", 1000);
            EXPECT_TRUE (settings.saveIfNeeded());
            EXPECT_EQ (widthInFile (file), 1000);
        }
    }
}

// Hosts that run each plug-in in a process of its own: the processes' saves met in the file, and
// the later rename dropped the change of the other (15 of 22 clicks at the same moment).
TEST (KwSettingsFile, ProcessesSavingAtOnceLoseNoChange)
{
    constexpr int rounds = 10, processes = 4;
    ScopedHome home;
    const auto file = home.get().getChildFile ("settings.ini");
    int kept = 0;
    for (int round = 1; round <= rounds; ++round)
    {
        int ready[2], go[2];
        ASSERT_EQ (::pipe (ready), 0);
        ASSERT_EQ (::pipe (go), 0);
        std::vector<pid_t> children;
        for (int p = 0; p < processes; ++p)
        {
            const pid_t pid = ::fork();
            if (pid == 0)
            {
                KwSettingsFile settings (file);
                settings.load();
                settings.setValue ("key" + juce::String (p), round);
                char byte = 0;
                if (::write (ready[1], &byte, 1) != 1 || ::read (go[0], &byte, 1) != 1)
                    ::_exit (2);
                ::_exit (settings.saveIfNeeded() ? 0 : 1);
            }
            children.push_back (pid);
        }
        char bytes[processes] = {};
        for (int p = 0; p < processes; ++p)
            ASSERT_EQ (::read (ready[0], bytes, 1), 1);
        // All at once, as far as the machine lets them.
        ASSERT_EQ (::write (go[1], bytes, processes), processes);
        for (const auto pid : children)
        {
            int status = 0;
            ::waitpid (pid, &status, 0);
            EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
        }
        for (const int fd : { ready[0], ready[1], go[0], go[1] })
            ::close (fd);

        KwSettingsFile reader (file);
        ASSERT_EQ (reader.load(), KwSettingsFile::Outcome::read);
        int changes = 0;
        for (int p = 0; p < processes; ++p)
            changes += reader.getIntValue ("key" + juce::String (p)) == round ? 1 : 0;
        kept += changes == processes ? 1 : 0;
    }
    EXPECT_EQ (kept, rounds);
}

// A save killed midway (a host killed, a crash elsewhere in it) leaves the file whole, old or new;
// the successor it was writing stayed behind for good (72 of 200 kills), hidden beside the file.
TEST (KwSettingsFile, KilledSavesLeaveAWholeFileAndTheNextSaveRemovesTheirSuccessors)
{
    ScopedHome home;
    const auto file = home.get().getChildFile ("settings.ini");
    writeLargeSettings (file);
    // Left by a killed save of an earlier version, and names of other files that stay.
    const auto folder = file.getParentDirectory();
    ASSERT_TRUE (folder.getChildFile (".settings_temp7f3a9c01.ini").replaceWithText ("<PROP"));
    const juce::StringArray others { ".settings_tempnotours.ini", "settings_temp1234.ini", ".other_temp1234.ini",
                                     ".settings_temp1234.txt", ".settings_temp1234.ini.keep" };
    for (const auto& name : others)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("theirs"));

    juce::Random random (1234);
    int whole = 0, kills = 30;
    for (int kill = 0; kill < kills; ++kill)
    {
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            for (int n = 0;; ++n)
            {
                KwSettingsFile settings (file);
                settings.load();
                settings.setValue ("window_width", 900 + n % 100);
                settings.saveIfNeeded();
            }
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2 + random.nextInt (40)));
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        KwSettingsFile reader (file);
        whole += reader.load() == KwSettingsFile::Outcome::read && reader.getIntValue ("window_height") == 536 ? 1 : 0;
    }
    EXPECT_EQ (whole, kills);

    KwSettingsFile settings (file);
    ASSERT_EQ (settings.load(), KwSettingsFile::Outcome::read);
    settings.setValue ("window_width", 1000);
    ASSERT_TRUE (settings.saveIfNeeded());
    EXPECT_EQ (successorsOf (file), juce::StringArray());
    for (const auto& name : others)
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
}

namespace
{
// Holds the settings file's lock as another process's save would, until destroyed.
struct HeldLock
{
    explicit HeldLock (const juce::File& file)
        : descriptor (::open (KwSettingsFile::lockFileOf (file).getFullPathName().toRawUTF8(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644))
    {
        held = descriptor >= 0 && ::flock (descriptor, LOCK_EX) == 0;
    }
    ~HeldLock() { release(); }
    void release()
    {
        if (descriptor >= 0)
            ::close (descriptor);
        descriptor = -1;
    }
    int descriptor;
    bool held = false;
};

} // namespace

// A close right after a change waited for that save's flush to the disk, inside the host's close
// and holding the message thread's owner, and behind another instance's save too: now it waits a
// bounded time, and the save is still written after it.
TEST (KwSettingsFile, ACloseWaitsForItsSaveOnlySoLongAndTheSaveIsStillWritten)
{
    ScopedHome home;
    const auto file = home.get().getChildFile ("settings.ini");
    auto settings = std::make_unique<KwSettingsFile> (file);
    ASSERT_EQ (settings->load(), KwSettingsFile::Outcome::missing);
    settings->setValue ("window_width", 1000);
    settings->saveSoon();
    settings->finishSaves();

    // Another save holds the file while this instance changes a key and closes.
    HeldLock other (file);
    ASSERT_TRUE (other.held);
    settings->setValue ("window_width", 1200);
    settings->saveSoon();
    const auto start = std::chrono::steady_clock::now();
    settings.reset();
    const auto closeMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    // The bound is 100 ms; the rest is room for a loaded machine. Waiting for the save would take
    // until the lock's limit (5 s).
    EXPECT_LT (closeMs, 1500.0);
    EXPECT_EQ (widthInFile (file), 1000);

    other.release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (widthInFile (file) != 1200 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_EQ (widthInFile (file), 1200);
}

// A host that returns from main right after a close keeps the change whose save was still waiting.
TEST (KwSettingsFile, TheExitWaitsForASaveStillUnderWay)
{
    ScopedHome home;
    const auto file = home.get().getChildFile ("settings.ini");
    saveWidth (file, 1000);
    HeldLock other (file);
    ASSERT_TRUE (other.held);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // The lock stays the parent's: the child's copy of its descriptor would hold it too.
        ::close (other.descriptor);
        {
            KwSettingsFile settings (file);
            settings.load();
            settings.setValue ("window_width", 1200);
            settings.saveSoon();
        }
        std::exit (0);
    }
    // Let go well within the exit's wait (2 s), however loaded the machine.
    std::this_thread::sleep_for (std::chrono::milliseconds (400));
    other.release();
    int status = 0;
    ::waitpid (pid, &status, 0);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    EXPECT_EQ (widthInFile (file), 1200);
}

// Two instances' first saves in a fresh install, at once: both make the file's folder and the one
// above it. One of them failed on the folder the other made first, and its change never reached
// the file (about half of such pairs).
TEST (KwSettingsFile, FirstSavesOfAFreshInstallLoseNoChange)
{
    ScopedHome home;
    int lost = 0;
    for (int pair = 0; pair < 20; ++pair)
    {
        const auto file = home.get().getChildFile ("config" + juce::String (pair)).getChildFile ("KW-Plugins").getChildFile ("settings.ini");
        KwSettingsFile one (file), other (file);
        one.load();
        other.load();
        one.setValue ("one", 1);
        other.setValue ("other", 1);
        one.saveSoon();
        other.saveSoon();
        one.finishSaves();
        other.finishSaves();
        KwSettingsFile reader (file);
        ASSERT_EQ (reader.load(), KwSettingsFile::Outcome::read);
        lost += reader.getIntValue ("one") == 1 && reader.getIntValue ("other") == 1 ? 0 : 1;
    }
    EXPECT_EQ (lost, 0);
}

// A pipe at the lock's name held the save in its open for good: the close left the save to its
// thread, the exit waited its 2 s for it, and the change was lost. A link there led the open
// elsewhere, and made a file where it pointed.
TEST (KwSettingsFile, WhatIsNoLockFileAtTheLocksNameNeitherHoldsNorLeadsTheSave)
{
    struct Case
    {
        const char* what;
        // Puts it at `lock`; `elsewhere` is a name beside it, free.
        std::function<bool (const juce::File& lock, const juce::File& elsewhere)> make;
    };
    const auto path = [] (const juce::File& f) { return f.getFullPathName().toRawUTF8(); };
    const std::vector<Case> cases {
        { "a pipe", [&] (const juce::File& lock, const juce::File&) { return ::mkfifo (path (lock), 0644) == 0; } },
        { "a link to a pipe", [&] (const juce::File& lock, const juce::File& elsewhere) {
              return ::mkfifo (path (elsewhere), 0644) == 0 && ::symlink (path (elsewhere), path (lock)) == 0;
          } },
        { "a link to nothing", [&] (const juce::File& lock, const juce::File& elsewhere) {
              return ::symlink (path (elsewhere), path (lock)) == 0;
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScopedHome home;
        const auto file = home.get().getChildFile ("settings.ini");
        const auto elsewhere = home.get().getChildFile ("elsewhere");
        const auto lock = KwSettingsFile::lockFileOf (file);
        ASSERT_TRUE (c.make (lock, elsewhere));
        const auto elsewhereBefore = elsewhere.exists();

        // In a child of its own, so that a save that hangs is ended (10 s: a save takes milliseconds).
        const auto start = std::chrono::steady_clock::now();
        const int code = inChild ([&] {
            ::alarm (10);
            KwSettingsFile settings (file);
            settings.load();
            settings.setValue ("window_width", 1000);
            return settings.saveIfNeeded() ? 0 : 1;
        });
        std::cout << c.what << ": saved in "
                  << std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count() << " ms"
                  << std::endl;
        EXPECT_EQ (code, 0);
        EXPECT_EQ (widthInFile (file), 1000);
        EXPECT_EQ (elsewhere.exists(), elsewhereBefore);
    }
}

namespace
{
// Takes from this process the rights that let root read any file, so that a file's mode counts.
bool dropReadAnyFile()
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};
    if (::syscall (SYS_capget, &header, data) != 0)
        return false;
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    return ::syscall (SYS_capset, &header, data) == 0;
}

bool sameFile (const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
} // namespace

// A file that is there and does not read now was taken for a missing one: the save wrote this
// instance's keys alone over it, and every key another instance had saved was gone.
TEST (KwSettingsFile, AFileThatDoesNotReadNowIsLeftAsItWasAndTheSaveTriedAgain)
{
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File&)> fault, mend;
    };
    const auto path = [] (const juce::File& f) { return juce::String (f.getFullPathName()); };
    const std::vector<Case> cases {
        { "no right to read it", [&] (const juce::File& file) { return ::chmod (path (file).toRawUTF8(), 0) == 0; },
          [&] (const juce::File& file) { return ::chmod (path (file).toRawUTF8(), 0644) == 0; } },
        // The kernel answers a read of a process's memory at address 0 with EIO.
        { "a disk's error", [&] (const juce::File& file) {
              return ::rename (path (file).toRawUTF8(), (path (file) + ".kept").toRawUTF8()) == 0
                     && ::symlink ("/proc/self/mem", path (file).toRawUTF8()) == 0;
          },
          [&] (const juce::File& file) {
              return ::unlink (path (file).toRawUTF8()) == 0
                     && ::rename ((path (file) + ".kept").toRawUTF8(), path (file).toRawUTF8()) == 0;
          } },
    };
    enum Code { kept = 0, setUpFailed = 10, savedOver = 11, fileReplaced = 12, notDue = 13, loadedAsDamaged = 14, lost = 15 };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScopedHome home;
        const auto file = home.get().getChildFile ("settings.ini");
        saveWidth (file, 900);
        const int code = inChild ([&] {
            if (! dropReadAnyFile())
                return (int) setUpFailed;
            KwSettingsFile settings (file), other (file);
            if (settings.load() != KwSettingsFile::Outcome::read || other.load() != KwSettingsFile::Outcome::read)
                return (int) setUpFailed;
            // Another instance saved since this one read the file.
            other.setValue ("popupdispstate", true);
            if (! other.saveIfNeeded())
                return (int) setUpFailed;

            settings.setValue ("window_width", 1000);
            struct stat before {}, after {};
            if (! c.fault (file) || ::lstat (file.getFullPathName().toRawUTF8(), &before) != 0)
                return (int) setUpFailed;
            if (settings.saveIfNeeded())
                return (int) savedOver;
            if (::lstat (file.getFullPathName().toRawUTF8(), &after) != 0 || ! sameFile (before, after))
                return (int) fileReplaced;
            if (! settings.needsToBeSaved())
                return (int) notDue;
            // Nor does a load take it for a damaged text and move it aside.
            KwSettingsFile reader (file);
            if (reader.load() != KwSettingsFile::Outcome::unreadable)
                return (int) loadedAsDamaged;

            // Once it reads again, the next save writes the change over the other's.
            if (! c.mend (file) || ! settings.saveIfNeeded())
                return (int) lost;
            KwSettingsFile again (file);
            return again.load() == KwSettingsFile::Outcome::read && again.getIntValue ("window_width") == 1000
                           && again.getBoolValue ("popupdispstate")
                       ? (int) kept
                       : (int) lost;
        });
        EXPECT_EQ (code, kept);
        EXPECT_FALSE (file.getSiblingFile ("settings.ini.damaged").exists());
    }
}

// A text that does not read, met by a save, was replaced without a trace, where a load keeps it
// for its owner: a hand edit broken while a host runs was lost at the next change of a setting.
TEST (KwSettingsFile, ASaveKeepsADamagedFileItMeetsAsALoadDoes)
{
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File&)> damage;
        std::function<bool (const juce::File&)> isKept;
    };
    const juce::String broken ("<PROPERTIES><VALUE name=\"window_width\" val=\"1000\"></PROPERTIES>");
    const std::vector<Case> cases {
        { "a broken text", [&] (const juce::File& file) { return file.replaceWithText (broken); },
          [&] (const juce::File& aside) { return aside.loadFileAsString() == broken; } },
        { "a pipe", [] (const juce::File& file) {
              return file.deleteFile() && ::mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0;
          },
          [] (const juce::File& aside) {
              struct stat info {};
              return ::lstat (aside.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScopedHome home;
        const auto file = home.get().getChildFile ("settings.ini");
        const auto aside = file.getSiblingFile ("settings.ini.damaged");
        KwSettingsFile settings (file);
        settings.load();
        settings.setValue ("window_width", 900);
        ASSERT_TRUE (settings.saveIfNeeded());

        ASSERT_TRUE (c.damage (file));
        settings.setValue ("window_height", 600);
        EXPECT_TRUE (settings.saveIfNeeded());
        EXPECT_TRUE (c.isKept (aside));
        KwSettingsFile reader (file);
        EXPECT_EQ (reader.load(), KwSettingsFile::Outcome::read);
        EXPECT_EQ (reader.getIntValue ("window_height"), 600);
        EXPECT_EQ (reader.getIntValue ("window_width"), 900);
    }
}
