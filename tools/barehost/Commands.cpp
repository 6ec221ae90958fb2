#include "BareHost.h"

namespace barehost
{
int closeDuringCalls (const Library&, const Options&);
int idleUnderRestores (const Library&, const Options&);
int restoreAnnouncements (const Library&, const Options&);
int nameFlood (const Library&, const Options&);
int settingsSwap (const Library&, const Options&);
int quietAfterWindow (const Library&, const Options&);
int plainWindow (const Library&, const Options&);

const std::vector<Command>& commands()
{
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
        { "quiet-after-window", "[--seconds 0.3]",
          "window opened and closed, the content-scale call, then nothing: wake-ups of the plug-in's message thread, and the last instance's close",
          quietAfterWindow },
        { "plain-window", "[--opens 3] [--seconds 0.4] [--input \"click X,Y; rclick X,Y; move X,Y; key NAME; wait MS\"] [--window-manager]",
          "the editor opened, used through XTest and closed in a plain X window the host set nothing on; --window-manager waits for one first",
          plainWindow },
    };
    return table;
}
} // namespace barehost
