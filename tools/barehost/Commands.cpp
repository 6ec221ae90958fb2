#include "BareHost.h"

namespace barehost
{
int closeDuringCalls (const Library&, const Options&);
int idleUnderRestores (const Library&, const Options&);
int restoreAnnouncements (const Library&, const Options&);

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
    };
    return table;
}
} // namespace barehost
