// The framework's X11 declarations (its loaded Xlib) are needed here only for hosts without XCB.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "KwXWindowTree.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "KwXWindowTree.cpp asks through JUCE 7.0.5's loaded Xlib (X11Symbols) and takes its display for XCB's. Check that release's X11Symbols and whether its display is still Xlib's before building with it."
#endif

#include "KwMessageDeadline.h"
#include "KwXConnectionRoom.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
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

// Whether the calling thread runs an idle call's messages: only there is a question bounded, and
// the question left unanswered below is kept and looked at.
bool inIdleCall() noexcept
{
    return kwvst2::MessageDeadline::inIdleCall() && juce::MessageManager::existsAndIsCurrentThread();
}

// The sequence number of a bounded question the server has not answered yet.
bool anyUnanswered = false;
unsigned int unanswered = 0;

// Whether the server has answered the last question it left unanswered; the answer is dropped.
bool serverAnswersAgain (xcb_connection_t* connection) noexcept
{
    if (! anyUnanswered)
        return true;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply (connection, unanswered, &reply, &error) == 0)
        return false;
    std::free (reply);
    std::free (error);
    anyUnanswered = false;
    return true;
}

// In an idle call, whether a question may be asked now: not while an earlier one is unanswered, nor
// while the server has not read what was sent before (a question's write would wait too).
bool mayAsk (xcb_connection_t* connection) noexcept
{
    return ! inIdleCall()
        || (serverAnswersAgain (connection) && KwXConnectionRoom::serverHasReadAll (xcb_get_file_descriptor (connection)));
}

// The reply to the question of this sequence number, or null (with the error, if any). In an idle
// call, waited for until the call's end and at least a couple of milliseconds; inTime is false
// when it did not come by then, and it is picked up (and dropped) by a later question.
void* boundedReply (xcb_connection_t* connection, unsigned int sequence, xcb_generic_error_t** error, bool& inTime) noexcept
{
    inTime = true;
    if (! inIdleCall())
        return xcb_wait_for_reply (connection, sequence, error);

    xcb_flush (connection);
    const auto atLeastUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds (2);
    for (;;)
    {
        void* reply = nullptr;
        if (xcb_poll_for_reply (connection, sequence, &reply, error) != 0)
            return reply;
        if (kwvst2::MessageDeadline::passed() && std::chrono::steady_clock::now() >= atLeastUntil)
            break;
        pollfd readable { xcb_get_file_descriptor (connection), POLLIN, 0 };
        ::poll (&readable, 1, 1);
    }
    if (anyUnanswered)
        xcb_discard_reply (connection, sequence);
    else
        unanswered = sequence;
    anyUnanswered = true;
    inTime = false;
    return nullptr;
}
} // namespace

KwXWindowTree::Answer KwXWindowTree::geometryOf (_XDisplay* display, unsigned long window, Geometry& geometry) noexcept
{
    auto* connection = xcbConnectionOf (display);
    if (connection == nullptr)
    {
        // Without the joining library: the framework's own questions, as before.
        auto* x = juce::X11Symbols::getInstance();
        ::Window root = 0, child = 0;
        unsigned int border = 0, depth = 0;
        if (! x->xGetGeometry (display, (::Drawable) window, &root, &geometry.x, &geometry.y, &geometry.width,
                               &geometry.height, &border, &depth))
            return Answer::gone;
        if (! x->xTranslateCoordinates (display, window, root, 0, 0, &geometry.rootX, &geometry.rootY, &child))
            geometry.rootX = geometry.rootY = 0;
        return Answer::given;
    }

    // Both asked at once: one wait for both answers. The origin on the root is asked of the
    // window's own root, which its geometry's answer names; the screen's root is the same one.
    // Even a question not asked reads the connection for the one left unanswered, which may move
    // events into XCB's queue.
    questionAsked = true;
    if (! mayAsk (connection))
        return Answer::notInTime;
    const auto* screen = xcb_setup_roots_iterator (xcb_get_setup (connection)).data;
    const auto geometryCookie = xcb_get_geometry (connection, (xcb_drawable_t) window);
    const auto originCookie = xcb_translate_coordinates (connection, (xcb_window_t) window, screen->root, 0, 0);

    bool inTime = true;
    xcb_generic_error_t* error = nullptr;
    auto* size = static_cast<xcb_get_geometry_reply_t*> (boundedReply (connection, geometryCookie.sequence, &error, inTime));
    std::free (error);
    error = nullptr;
    if (! inTime)
    {
        xcb_discard_reply (connection, originCookie.sequence);
        return Answer::notInTime;
    }
    auto* origin = static_cast<xcb_translate_coordinates_reply_t*> (boundedReply (connection, originCookie.sequence, &error, inTime));
    std::free (error);
    if (size == nullptr)
    {
        std::free (origin);
        return inTime ? Answer::gone : Answer::notInTime;
    }
    geometry.x = size->x;
    geometry.y = size->y;
    geometry.width = size->width;
    geometry.height = size->height;
    geometry.rootX = origin != nullptr ? origin->dst_x : 0;
    geometry.rootY = origin != nullptr ? origin->dst_y : 0;
    std::free (size);
    std::free (origin);
    return inTime ? Answer::given : Answer::notInTime;
}

KwXWindowTree::Answer KwXWindowTree::pointerOn (_XDisplay* display, unsigned long root, int& x, int& y) noexcept
{
    auto* connection = xcbConnectionOf (display);
    if (connection == nullptr)
    {
        ::Window rootReturn = 0, child = 0;
        int windowX = 0, windowY = 0;
        unsigned int mask = 0;
        return juce::X11Symbols::getInstance()->xQueryPointer (display, root, &rootReturn, &child, &x, &y, &windowX,
                                                               &windowY, &mask)
                   ? Answer::given
                   : Answer::gone;
    }

    questionAsked = true;
    if (! mayAsk (connection))
        return Answer::notInTime;
    const auto cookie = xcb_query_pointer (connection, (xcb_window_t) root);
    bool inTime = true;
    xcb_generic_error_t* error = nullptr;
    auto* place = static_cast<xcb_query_pointer_reply_t*> (boundedReply (connection, cookie.sequence, &error, inTime));
    std::free (error);
    if (! inTime)
        return Answer::notInTime;
    if (place == nullptr || ! place->same_screen)
    {
        std::free (place);
        return Answer::gone;
    }
    x = place->root_x;
    y = place->root_y;
    std::free (place);
    return Answer::given;
}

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
