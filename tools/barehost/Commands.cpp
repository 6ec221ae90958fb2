/*
 * Gathers the tool's test commands into one fixed table that the rest of the tool can look up by
 * name. Each entry pairs a command's name with a synopsis of its options, a one-line account of
 * what it exercises and prints, and the function that runs it. Every runner takes the loaded
 * Library and the parsed Options and returns an int; hostPages, for one, returns 1 when it cannot
 * make an instance and 0 otherwise. The table is built once and never changes, so entries are kept
 * in the order written here.
 */
#include "BareHost.h"

namespace barehost
{
// The runners are declared here only so the table below can name them, and their bodies live in
// their own files, hostPages's in HostPages.cpp. A runner added to this list also needs an entry
// in the table, or nothing reaches it through commands(). Every name declared here appears in the
// table exactly once.
int closeDuringCalls (const Library&, const Options&);
int idleUnderRestores (const Library&, const Options&);
int restoreAnnouncements (const Library&, const Options&);
int nameFlood (const Library&, const Options&);
int settingsSwap (const Library&, const Options&);
int quietAfterWindow (const Library&, const Options&);
int lifecycle (const Library&, const Options&);
int closeWhileHostBusy (const Library&, const Options&);
int closeBesideWindow (const Library&, const Options&);
int closeDuringCallback (const Library&, const Options&);
int closeDuringProcess (const Library&, const Options&);
int closesBesideWindows (const Library&, const Options&);
int audioDuringPrepare (const Library&, const Options&);
int switchStorm (const Library&, const Options&);
int switchClicks (const Library&, const Options&);
int plainWindow (const Library&, const Options&);
int threadNames (const Library&, const Options&);
int offlineRender (const Library&, const Options&);
int blockPatterns (const Library&, const Options&);
int idleWindows (const Library&, const Options&);
int timerWakes (const Library&, const Options&);
int restoreBesideWindow (const Library&, const Options&);
int windowRescue (const Library&, const Options&);
int unloadAtExit (const Library&, const Options&);
int exitLeftOpen (const Library&, const Options&);
// Writes one byte per page of a block before and after one window's life, and counts only the
// minor faults of the second pass on its own thread. With the default of 64 megabytes and
// 4096-byte pages that is 16384 pages, the figure its printed count is set against.
int hostPages (const Library&, const Options&);

// Returns the same table on every call. Callers may keep the reference for the life of the
// program, because it refers to a function-local static rather than a copy.
const std::vector<Command>& commands()
{
    // The static is built on the first call, and C++ runs that construction once even if two
    // threads call at the same moment. In each entry the second string is only text for a reader:
    // a bracketed option shows its default, as --rounds 15, and a bar separates the choices
    // offered, as setchunk|getchunk. Nothing checks these defaults against the runners, so a
    // default changed in a runner's Options call must be changed here by hand. Host-pages shows
    // the pairing: --megabytes 64 in the text, 64.0 passed to options.number. The exit-left-open
    // text warns that it writes a settings file under the user's config directory first.
    static const std::vector<Command> table {
        { "close-during-calls", "[--call setchunk|getchunk|mains|setparam|edit] [--rounds 15] [--state-mb 4] [--calls-after 3]",
          "effClose on the main thread while a host worker is inside a call, then more calls after it",
          closeDuringCalls },
        { "idle-under-restores", "[--period-ms 1] [--seconds 3]",
          "effEditIdle on the GUI thread while a worker restores state every period; prints the longest idle call",
          idleUnderRestores },
        { "restore-announcements", "",
          "automation announced by restores, latency announcements, and callbacks from threads the host never made",
          restoreAnnouncements },
        { "name-flood", "[--restores 400] [--names 4000] [--name-length 256] [--foreign-tag]",
          "restores one after another, each with thousands of attribute names no earlier one had; prints times and memory",
          nameFlood },
        { "settings-swap", "[--creations 20] [--limit-s 20] [--file PATH]",
          "creates instances while a thread swaps the settings file by rename between a good and a looping text",
          settingsSwap },
        { "timer-wakes", "[--seconds 2]",
          "a window idled about every 10 ms: wake-ups of the plug-in's timer thread",
          timerWakes },
        { "quiet-after-window", "[--seconds 0.3]",
          "window opened and closed, the content-scale call, then nothing: wake-ups of the plug-in's message thread, and the last instance's close",
          quietAfterWindow },
        { "lifecycle", "[--count 9] [--rate 48000] [--block 512] [--json]",
          "median times of creating and preparing, and of deleting, the 2nd to Nth instance living in one process",
          lifecycle },
        { "close-while-host-busy", "[--wait-seconds 10]",
          "the host holds its lock through effClose; whether a callback from the plug-in's message thread waited for it, and how long the close took",
          closeWhileHostBusy },
        { "close-beside-window", "[--rounds 10]",
          "two windows open: A closed from a worker while the GUI thread idles B and another worker restores B",
          closeBesideWindow },
        { "close-during-callback", "[--rounds 2] [--block-ms 3000]",
          "effClose while a host callback blocks inside a restore; the host forgets the instance when effClose returns",
          closeDuringCallback },
        { "close-during-process", "[--rounds 2] [--hold-ms 3500] [--window]",
          "effClose while a process call waits in the host's audioMasterGetTime (--window: its editor open, the host's window destroyed after the close); which thread deleted the instance",
          closeDuringProcess },
        { "closes-beside-windows", "[--order many|after-window|project|stalled-idle] [--threads 4] [--instances 16] [--rounds 4] [--editors 4] [--idle-gap-us 1000] [--then wait|close] [--hold-ms 3000] [--create-during-hold] [--quiet-ms 1000] [--settle-ms 1000]",
          "instances made and closed on workers while the GUI thread opens and idles other windows; deletions beside its calls (project: refused creations and window opens; project, stalled-idle: windows and threads left after the last close)",
          closesBesideWindows },
        { "audio-during-prepare", "[--change mains|rate|block|two-at-once] [--rounds 200] [--block 32] [--hold-ms 1500]",
          "re-prepares on the main thread while a host audio thread processes blocks (two-at-once: two host threads while a process call is held inside, and the longer call); then the output against a fresh instance's",
          audioDuringPrepare },
        { "switch-storm", "[--threads 4] [--calls 5000]",
          "host threads setting the bands' mute and solo switches at once; then whether the switch rule still holds",
          switchStorm },
        { "switch-clicks", "[--switch mains|bypass] [--inside] [--frequency 1000] [--rounds 20]",
          "a sine through the instance switched off and on, or bypassed and back, between blocks or from another thread while a process call is inside; the output around each switch against the steady output",
          switchClicks },
        { "plain-window", "[--opens 3] [--seconds 0.4] [--input \"click X,Y; rclick X,Y; move X,Y; key NAME; wait MS\"] [--window-manager]",
          "the editor opened, used through XTest and closed in a plain X window the host set nothing on; --window-manager waits for one first",
          plainWindow },
        { "thread-names", "[--settle-ms 1500]",
          "a window opened, idled and closed, a second instance closed: the names of every thread the host did not start",
          threadNames },
        { "offline-render", "[--level offline|realtime|unknown] [--case restore|automate|blocks|stopped-load] [--state FILE] [--param NAME,NAME] [--type 17] [--every 0 --types 17,6 --from-start] [--blocks 32,512,4096] [--play 1 --stopped-ms 400 --from FILE] [--seconds 2] [--block 512] [--window] [--speed 0 --slip-ms 0 --slip-every 0.7] [--reference paced|offline]",
          "a render at full speed right after a restore, or with the master unit's type (or the --param ones together) automated, beside the same render paced at real time (or said offline); the restore in blocks of several sizes; or a restore while no process call comes after playing, beside a fresh instance; levels per 250 ms; --window: the full-speed render's editor open without idle calls",
          offlineRender },
        { "block-patterns", "[--pattern steady|burst:N|preroll:N|hiccup:MS] [--seconds 3] [--block 512] [--every 0.5] [--stall-at 0.4] [--stall-ms 1500]",
          "live playback in a host's block pattern with the master unit's type automated every half second while the GUI thread, its window open, stalls; the longest process call and the blocks past their deadline",
          blockPatterns },
        { "idle-windows", "[--windows 8] [--seconds 5] [--settled-calls 0] [--settle-ms 1500] [--raise-ms 50] [--round-ms 10] [--open-every-ms 0] [--settle-after-any-open] [--other-window-moves 0] [--server-grab-ms 0] [--own-window-clicks \"X,Y; X,Y\"] [--grabs-while-open 0] [--cpu-bound-ms 0] [--no-audio] [--window-manager]",
          "one host thread idles several embedded, overlapping windows in turn while audio runs and raises one after another; prints the idle calls' times",
          idleWindows },
        { "restore-beside-window", "[--rounds 3]",
          "another instance's window open, a worker restores an instance without one while the GUI thread waits for it; how long the restore took, and whether the next save answers with it",
          restoreBesideWindow },
        { "window-rescue", "[--hold-ms 800]",
          "effClose with the window open while another host thread's creation holds the message thread; whether a window of the host's own beside the plug-in's stays in the host's window, mapped",
          windowRescue },
        { "unload-at-exit", "[--window] [--handed-over]",
          "an instance made (its window opened and idled) and closed (handed over), the library unloaded, then the usual exit: the threads the plug-in left, and whether the process ends cleanly",
          unloadAtExit },
        { "exit-left-open", "[--instances 1] [--windows 0 | --window] [--after audio|types|parameters|settings] [--handed-over] [--during nothing|restores|idle] [--exit-from main|thread] [--linger-ms 500]",
          "instances left open while audio plays (the first --windows of them with their windows open and idled), a change of every unit's type, of half the parameters, or a settings save each window asks for (writes $HOME/.config/KW-Plugins/KW-ORVIK2.ini first), then back from main as a host that quits without closing, the last exit handler waiting --linger-ms; with --handed-over another instance's close was handed over just before; --during restores: a worker of the host's restores every instance's state back to back through the exit; --exit-from thread: another thread calls exit() while this one waits, or idles the windows on (--during idle)",
          exitLeftOpen },
        { "host-pages", "[--megabytes 64]",
          "the host writes a block of its pages, an instance's window is opened, idled and closed, and the block written again: how many of those writes faulted",
          hostPages },
    };
    // Handing out a reference means a lookup never copies the entries or their strings.
    return table;
}
} // namespace barehost
