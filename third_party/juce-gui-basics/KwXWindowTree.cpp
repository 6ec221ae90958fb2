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
// while the server has not read what was sent before (a question's write would wait too). A question
// this turns down counts as asked all the same (takeQuestionAsked): this reads the connection for
// the one left unanswered, which may move events into XCB's queue.
bool mayAsk (xcb_connection_t* connection) noexcept
{
    return ! inIdleCall()
        || (serverAnswersAgain (connection) && KwXConnectionRoom::serverHasReadAll (xcb_get_file_descriptor (connection)));
}

bool carries (const xcb_list_properties_reply_t* list, unsigned long property) noexcept
{
    const auto* atoms = xcb_list_properties_atoms (list);
    const auto* end = atoms + xcb_list_properties_atoms_length (list);
    return std::find (atoms, end, (xcb_atom_t) property) != end;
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

// A question asked within an idle call's bounds (ask sends the request and returns its cookie),
// with its reply for the caller to free; an error is dropped. gone, with no reply, when it came back
// without one; notInTime, with none, when it may not be asked now or did not come in time.
template <typename Reply, typename Ask>
KwXWindowTree::Answer askInTime (xcb_connection_t* connection, Ask&& ask, Reply*& reply) noexcept
{
    reply = nullptr;
    if (! mayAsk (connection))
        return KwXWindowTree::Answer::notInTime;
    bool inTime = true;
    xcb_generic_error_t* error = nullptr;
    reply = static_cast<Reply*> (boundedReply (connection, ask().sequence, &error, inTime));
    std::free (error);
    if (! inTime)
        return KwXWindowTree::Answer::notInTime;
    return reply != nullptr ? KwXWindowTree::Answer::given : KwXWindowTree::Answer::gone;
}

// The same for two questions asked at once, with one wait for both: gone when the first came back
// without a reply; notInTime, with neither reply, when either did not come in time.
template <typename FirstReply, typename SecondReply, typename AskFirst, typename AskSecond>
KwXWindowTree::Answer askBothInTime (xcb_connection_t* connection, AskFirst&& askFirst, AskSecond&& askSecond,
                                     FirstReply*& firstReply, SecondReply*& secondReply) noexcept
{
    firstReply = nullptr;
    secondReply = nullptr;
    if (! mayAsk (connection))
        return KwXWindowTree::Answer::notInTime;
    const unsigned int first = askFirst().sequence;
    const unsigned int second = askSecond().sequence;

    bool inTime = true;
    xcb_generic_error_t* error = nullptr;
    firstReply = static_cast<FirstReply*> (boundedReply (connection, first, &error, inTime));
    std::free (error);
    error = nullptr;
    if (! inTime)
    {
        xcb_discard_reply (connection, second);
        return KwXWindowTree::Answer::notInTime;
    }
    secondReply = static_cast<SecondReply*> (boundedReply (connection, second, &error, inTime));
    std::free (error);
    if (! inTime)
    {
        std::free (firstReply);
        firstReply = nullptr;
        return KwXWindowTree::Answer::notInTime;
    }
    return firstReply != nullptr ? KwXWindowTree::Answer::given : KwXWindowTree::Answer::gone;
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

    // Both asked at once. The origin on the root is asked of the window's own root, which its
    // geometry's answer names; the screen's root is the same one.
    questionAsked = true;
    const auto* screen = xcb_setup_roots_iterator (xcb_get_setup (connection)).data;
    xcb_get_geometry_reply_t* size = nullptr;
    xcb_translate_coordinates_reply_t* origin = nullptr;
    const auto answer = askBothInTime (
        connection, [&] { return xcb_get_geometry (connection, (xcb_drawable_t) window); },
        [&] { return xcb_translate_coordinates (connection, (xcb_window_t) window, screen->root, 0, 0); }, size, origin);
    if (answer == Answer::given)
    {
        geometry.x = size->x;
        geometry.y = size->y;
        geometry.width = size->width;
        geometry.height = size->height;
        geometry.rootX = origin != nullptr ? origin->dst_x : 0;
        geometry.rootY = origin != nullptr ? origin->dst_y : 0;
    }
    std::free (size);
    std::free (origin);
    return answer;
}

KwXWindowTree::Answer KwXWindowTree::pointerOn (_XDisplay* display, unsigned long root, int& x, int& y) noexcept
{
    auto* connection = xcbConnectionOf (display);
    if (connection == nullptr)
    {
        ::Window rootReturn = 0, child = 0;
        int windowX = 0, windowY = 0;
        unsigned int mask = 0;
        pointerLate = false;
        return juce::X11Symbols::getInstance()->xQueryPointer (display, root, &rootReturn, &child, &x, &y, &windowX,
                                                               &windowY, &mask)
                   ? Answer::given
                   : Answer::gone;
    }

    questionAsked = true;
    pointerLate = true;
    xcb_query_pointer_reply_t* place = nullptr;
    const auto answer = askInTime (connection, [&] { return xcb_query_pointer (connection, (xcb_window_t) root); }, place);
    if (answer == Answer::notInTime)
        return answer;
    pointerLate = false;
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

KwXWindowTree::Answer KwXWindowTree::viewableOf (_XDisplay* display, unsigned long window, bool& viewable) noexcept
{
    auto* connection = xcbConnectionOf (display);
    if (connection == nullptr)
    {
        XWindowAttributes attributes {};
        if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0)
            return Answer::gone;
        viewable = attributes.map_state == IsViewable;
        return Answer::given;
    }

    questionAsked = true;
    xcb_get_window_attributes_reply_t* attributes = nullptr;
    const auto answer = askInTime (
        connection, [&] { return xcb_get_window_attributes (connection, (xcb_window_t) window); }, attributes);
    if (answer == Answer::given)
        viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free (attributes);
    return answer;
}

KwXWindowTree::Answer KwXWindowTree::minimisedOf (_XDisplay* display, unsigned long window, unsigned long wmState,
                                                  bool& minimised) noexcept
{
    auto* connection = xcbConnectionOf (display);
    if (connection == nullptr)
    {
        juce::XWindowSystemUtilities::GetXProperty state (display, window, wmState, 0, 1, false, wmState);
        minimised = state.success && state.actualType == wmState && state.actualFormat == 32 && state.numItems > 0
                    && *reinterpret_cast<const unsigned long*> (state.data) == IconicState;
        return Answer::given;
    }

    questionAsked = true;
    xcb_get_property_reply_t* state = nullptr;
    const auto answer = askInTime (
        connection,
        [&] { return xcb_get_property (connection, 0, (xcb_window_t) window, (xcb_atom_t) wmState, (xcb_atom_t) wmState, 0, 1); },
        state);
    if (answer == Answer::given)
        minimised = state->type == wmState && state->format == 32 && xcb_get_property_value_length (state) >= 4
                    && *static_cast<const uint32_t*> (xcb_get_property_value (state)) == IconicState;
    std::free (state);
    return answer;
}

KwXWindowTree::Answer KwXWindowTree::parentageOf (_XDisplay* display, unsigned long window, unsigned long property,
                                                  Parentage& parentage) noexcept
{
    auto* connection = xcbConnectionOf (display);
    if (connection == nullptr)
    {
        if (! parentOf (display, window, parentage.parent, parentage.root))
            return Answer::gone;
        parentage.carriesProperty = hasProperty (display, window, property);
        return Answer::given;
    }

    questionAsked = true;
    xcb_query_tree_reply_t* tree = nullptr;
    xcb_list_properties_reply_t* properties = nullptr;
    const auto answer = askBothInTime (
        connection, [&] { return xcb_query_tree (connection, (xcb_window_t) window); },
        [&] { return xcb_list_properties (connection, (xcb_window_t) window); }, tree, properties);
    if (answer == Answer::given)
    {
        parentage.parent = tree->parent;
        parentage.root = tree->root;
        parentage.carriesProperty = properties != nullptr && carries (properties, property);
    }
    std::free (tree);
    std::free (properties);
    return answer;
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
        found = carries (list, property);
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
