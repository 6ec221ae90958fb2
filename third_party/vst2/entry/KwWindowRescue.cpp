#include "KwWindowRescue.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace kwvst2
{
namespace
{
// Checked requests: an error comes back here, never to the process's Xlib error handler.
bool succeeded (xcb_connection_t* connection, xcb_void_cookie_t cookie) noexcept
{
    auto* error = xcb_request_check (connection, cookie);
    std::free (error);
    return error == nullptr;
}
} // namespace

void takeWindowOutOf (std::uintptr_t hostWindow, std::uintptr_t ownWindow) noexcept
{
    if (hostWindow == 0 || hostWindow > UINT32_MAX || ownWindow == 0 || ownWindow > UINT32_MAX)
        return;

    auto* connection = xcb_connect (nullptr, nullptr);
    if (xcb_connection_has_error (connection) == 0)
    {
        // Only while it is still in the host's window: the host's own windows there stay.
        xcb_generic_error_t* error = nullptr;
        const auto window = (xcb_window_t) ownWindow;
        auto* tree = xcb_query_tree_reply (connection, xcb_query_tree (connection, window), &error);
        std::free (error);
        if (tree != nullptr && tree->parent == (xcb_window_t) hostWindow
            && succeeded (connection, xcb_unmap_window_checked (connection, window)))
            succeeded (connection, xcb_reparent_window_checked (connection, window, tree->root, 0, 0));
        std::free (tree);
    }
    xcb_disconnect (connection);
}
} // namespace kwvst2
