#include "KwWindowRescue.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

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

void takeWindowsOutOf (std::uintptr_t hostWindow) noexcept
{
    if (hostWindow == 0 || hostWindow > UINT32_MAX)
        return;

    auto* connection = xcb_connect (nullptr, nullptr);
    if (xcb_connection_has_error (connection) == 0)
    {
        xcb_generic_error_t* error = nullptr;
        auto* tree = xcb_query_tree_reply (connection, xcb_query_tree (connection, (xcb_window_t) hostWindow), &error);
        std::free (error);
        if (tree != nullptr)
        {
            const auto* children = xcb_query_tree_children (tree);
            const std::vector<xcb_window_t> windows (children, children + xcb_query_tree_children_length (tree));
            for (const auto window : windows)
                if (succeeded (connection, xcb_unmap_window_checked (connection, window)))
                    succeeded (connection, xcb_reparent_window_checked (connection, window, tree->root, 0, 0));
            std::free (tree);
        }
    }
    xcb_disconnect (connection);
}
} // namespace kwvst2
