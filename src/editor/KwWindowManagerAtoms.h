#pragma once

// The framework's X windowing looks a window manager's atoms up (WM_PROTOCOLS, WM_STATE,
// _NET_WM_WINDOW_TYPE, ...) only if they already exist on the server, keeps what it found, and
// then sets and reads window properties through them unchecked. On a server where no window
// manager has named them (a host's plain window on a display without one) every such request
// names atom 0 and fails, and the error reaches the host's X error handler, which may end the
// host. Naming them on the framework's own connection, and having the framework look them up
// again, gives it real atoms before the plug-in makes a window. Message thread only.
namespace KwWindowManagerAtoms
{
void nameForFramework();
}
