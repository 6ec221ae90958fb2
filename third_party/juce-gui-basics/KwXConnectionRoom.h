#pragma once

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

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

    // How many bytes may go at once, onto a connection the server has read, without a later write
    // waiting should the server stop reading just then. The X library asks the socket whether it
    // takes more before each write, and the kernel says so only while at most a quarter of its send
    // buffer lies unread, counted with some overhead past the bytes: a band of 64 kB sent just as
    // another client grabbed the server left too much unread, and the flush after it waited for
    // the grab's end. Three quarters of that quarter; a fixed 32 kB when the socket cannot be asked.
    static int bytesSentWithoutWaiting (int connection) noexcept
    {
        int sendBuffer = 0;
        socklen_t size = sizeof (sendBuffer);

        if (connection < 0 || ::getsockopt (connection, SOL_SOCKET, SO_SNDBUF, &sendBuffer, &size) != 0 || sendBuffer <= 0)
            return 32 * 1024;

        return sendBuffer / 4 / 4 * 3;
    }
};
