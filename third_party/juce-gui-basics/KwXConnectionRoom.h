#pragma once

#include <linux/sockios.h>
#include <sys/ioctl.h>

// Whether what the plug-in writes to the X server now can wait for the server. The server reads
// no client's requests but the grabbing one's while another client holds it (XGrabServer: a
// screenshot of the whole screen, say); what the plug-in writes meanwhile stays in the
// connection's socket, and a write that does not fit waits for the grab to end: an idle call that
// sent a few bands of a window's repaint waited 260 to 640 ms on the host's GUI thread, with
// every other window of the host waiting behind it. A paint waits for a later idle call instead,
// when the server has read what was sent before it, and so does a question whose answer the call
// would wait for (KwXWindowTree).
class KwXConnectionRoom
{
public:
    // True when the server has read everything sent before, so that a paint's bytes go as it reads
    // them. Otherwise nothing more is written: the kernel counts each write with far more than its
    // bytes (one of some kilobytes as some pages), and here writes waited with some 50 kB unread
    // of a buffer said to hold 208 kB. True as well when the socket cannot be asked.
    static bool serverHasReadAll (int connection) noexcept
    {
        int unread = 0;
        return connection < 0 || ::ioctl (connection, SIOCOUTQ, &unread) != 0 || unread <= 0;
    }
};
