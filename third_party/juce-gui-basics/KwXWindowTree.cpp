// The framework's X11 declarations (its loaded Xlib) are needed here only for hosts without XCB.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "KwXWindowTree.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <xcb/xcb.h>
#include <dlfcn.h>

#include <cstdlib>

namespace
{
using GetXcbConnection = xcb_connection_t* (*) (::Display*);

// The XCB connection under the framework's Xlib display. Xlib hands the connection's socket to
// XCB for a request of its own and takes it back after, so both may speak on it; an error of an
// XCB request that waits for its reply comes back with the reply, never to Xlib's handler. The
// framework loads Xlib at run time rather than linking it, and so is the library that joins the
// two; it stays loaded for the process's life, as Xlib does.
xcb_connection_t* xcbConnectionOf (::Display* display) noexcept
{
    static const GetXcbConnection getConnection = []() -> GetXcbConnection
    {
        if (auto* library = ::dlopen ("libX11-xcb.so.1", RTLD_LAZY | RTLD_LOCAL))
            return reinterpret_cast<GetXcbConnection> (::dlsym (library, "XGetXCBConnection"));
        return nullptr;
    }();
    return getConnection != nullptr && display != nullptr ? getConnection (display) : nullptr;
}
} // namespace

bool KwXWindowTree::parentOf (_XDisplay* display, unsigned long window, unsigned long& parent,
                              unsigned long& root) noexcept
{
    parent = root = 0;
    if (auto* connection = xcbConnectionOf (display))
    {
        xcb_generic_error_t* error = nullptr;
        auto* tree = xcb_query_tree_reply (connection, xcb_query_tree (connection, (xcb_window_t) window), &error);
        questionAsked = true;
        std::free (error);
        if (tree == nullptr)
            return false;
        parent = tree->parent;
        root = tree->root;
        std::free (tree);
        return true;
    }

    // Without the joining library: the framework's own question, as before.
    ::Window rootWindow = 0, parentWindow = 0, *children = nullptr;
    unsigned int count = 0;
    auto* x = juce::X11Symbols::getInstance();
    if (x->xQueryTree (display, window, &rootWindow, &parentWindow, &children, &count) == 0)
        return false;
    if (children != nullptr)
        x->xFree (children);
    parent = parentWindow;
    root = rootWindow;
    return true;
}

bool KwXWindowTree::hasProperty (_XDisplay* display, unsigned long window, unsigned long property) noexcept
{
    bool found = false;
    if (auto* connection = xcbConnectionOf (display))
    {
        xcb_generic_error_t* error = nullptr;
        auto* list = xcb_list_properties_reply (connection, xcb_list_properties (connection, (xcb_window_t) window), &error);
        questionAsked = true;
        std::free (error);
        if (list == nullptr)
            return false;
        const auto* atoms = xcb_list_properties_atoms (list);
        for (int i = 0, n = xcb_list_properties_atoms_length (list); i < n && ! found; ++i)
            found = atoms[i] == property;
        std::free (list);
        return found;
    }

    int count = 0;
    auto* x = juce::X11Symbols::getInstance();
    if (auto* properties = x->xListProperties (display, window, &count))
    {
        for (int i = 0; i < count && ! found; ++i)
            found = properties[i] == property;
        x->xFree (properties);
    }
    return found;
}
