// Takes the plug-in's window out of a host's window that may go before it does.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Why: a close that cannot have the message thread at once is posted to it, and effClose returns
// with the instance's window still open. The host then destroys its own window, and the X server
// destroys every window inside it: the plug-in's, which the framework goes on painting until the
// posted close runs. Each paint is then an X error on the plug-in's connection, and Xlib's error
// handler is one per process, so a GTK host takes it for its own and ends.
#pragma once

#include <cstdint>

namespace kwvst2
{
// On the closing host thread, before effClose returns, with the host's window still there (the
// host destroys it only after the close). The plug-in's own window there (the one the framework
// made in the host's window to hold the editor) is unmapped and moved to the root window over a
// connection of its own that reports its errors to this call alone: nothing of the framework is
// touched, and the framework's close destroys it later as usual. Whatever else the host keeps in
// its window stays where it is.
void takeWindowOutOf (std::uintptr_t hostWindow, std::uintptr_t ownWindow) noexcept;
} // namespace kwvst2
