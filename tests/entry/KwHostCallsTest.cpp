// The state machine of KwHostCalls' slots, without a plug-in: fake instances, a host that counts
// what it is told, and the message thread's take-over of a close handed over.
#include "KwHostCalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using kwvst2::HostCalls;
using Route = HostCalls::Ticket::Route;

struct Heard
{
    int automates = 0;
    int displays = 0;
    int ioChanges = 0;
};

Heard heard;

Vst2::VstIntPtr countingHost (Vst2::AEffect*, int opcode, int, Vst2::VstIntPtr, void*, float)
{
    if (opcode == Vst2::audioMasterAutomate)
        ++heard.automates;
    if (opcode == Vst2::audioMasterUpdateDisplay)
        ++heard.displays;
    if (opcode == Vst2::audioMasterIOChanged)
        ++heard.ioChanges;
    return 0;
}

float readParameter (Vst2::AEffect*, int)
{
    return 0.5f;
}

// Instances live until the end of the run, so that no two cases share an address.
Vst2::AEffect* newInstance()
{
    static std::deque<Vst2::AEffect> instances;
    auto& effect = instances.emplace_back();
    effect.numParams = 100;
    return &effect;
}

enum class Step
{
    enterCall,    // a host call begins (nested in the ones already open on this thread)
    leaveCall,    // the innermost open call ends
    holdNotices,  // the plug-in's own thread makes an automation, a display and a latency notice
    openWindow,   // the host opened the instance's window
    beginClose,   // effClose begins (on this thread, inside the calls open here)
    finish,       // the instance has been closed
    heardNothing, // the host has been told nothing so far
};

struct Case
{
    const char* name;
    std::vector<Step> steps;
    Route route;           // of the close
    int takenOver;         // 1: a close handed over could be taken over only once the calls left
    int automates;         // what the host heard
    bool windowOpen;       // what the ticket said
    bool laterCallRefused; // a call after everything
};

// Cases are named in the test's name; gtest need not print their bytes.
void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

class HostCallsStates : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        HostCalls::setParameterReader (readParameter);
        heard = {};
    }
};

TEST_P (HostCallsStates, CloseGoesAsTheTableSays)
{
    const auto& c = GetParam();
    auto* effect = newInstance();
    ASSERT_TRUE (HostCalls::add (effect, countingHost));

    std::vector<std::unique_ptr<HostCalls::Inside>> calls;
    HostCalls::Ticket ticket;
    bool closed = false;
    for (const auto step : c.steps)
    {
        switch (step)
        {
            case Step::enterCall:
                calls.push_back (std::make_unique<HostCalls::Inside> (effect, HostCalls::Inside::Notices::deliver));
                break;
            case Step::leaveCall: calls.pop_back(); break;
            case Step::holdNotices:
                EXPECT_TRUE (HostCalls::deferNotice (effect, Vst2::audioMasterAutomate, 7));
                EXPECT_TRUE (HostCalls::deferNotice (effect, Vst2::audioMasterUpdateDisplay, 0));
                EXPECT_TRUE (HostCalls::deferNotice (effect, Vst2::audioMasterIOChanged, 0));
                break;
            case Step::openWindow: HostCalls::noteEditorOpen (effect, true); break;
            case Step::beginClose:
                ticket = HostCalls::beginClose (effect, 0);
                closed = true;
                break;
            case Step::finish: ticket.finish(); break;
            case Step::heardNothing: EXPECT_EQ (heard.automates + heard.displays + heard.ioChanges, 0); break;
        }
    }
    int takenOver = 0;
    if (closed && ticket.route() == Route::handedOver)
    {
        // Not while a call is inside: the message thread looks again later.
        EXPECT_EQ (ticket.takeOver(), calls.empty());
        while (! calls.empty())
            calls.pop_back();
        // The last call out closed nothing: the slot waits, still closing, for the take-over.
        EXPECT_FALSE (HostCalls::Inside (effect));
        if (ticket.route() == Route::handedOver && ticket.takeOver())
            ++takenOver;
        EXPECT_EQ (ticket.route(), Route::now);
        ticket.finish();
    }
    while (! calls.empty())
        calls.pop_back();

    if (closed)
    {
        EXPECT_EQ (takenOver == 0 ? ticket.route() : Route::handedOver, c.route);
        EXPECT_EQ (ticket.windowOpen(), c.windowOpen);
        // Nothing reaches the host for an instance whose close has begun.
        EXPECT_EQ (HostCalls::hostOf (effect), nullptr);
    }
    EXPECT_EQ (takenOver, c.takenOver);
    EXPECT_EQ (heard.automates, c.automates);
    EXPECT_EQ (heard.displays, c.automates);
    EXPECT_EQ (heard.ioChanges, c.automates);

    const HostCalls::Inside later (effect);
    EXPECT_EQ (! later, c.laterCallRefused);
}

using S = Step;
INSTANTIATE_TEST_SUITE_P (
    Slots, HostCallsStates,
    ::testing::Values (
        Case { "OpenCallsAreLetIn", { S::enterCall, S::leaveCall }, Route::notOpen, 0, 0, false, false },
        Case { "CloseWithNoCallInsideIsNow", { S::beginClose, S::finish }, Route::now, 0, 0, false, true },
        Case { "CloseTellsOfTheWindowLeftOpen", { S::openWindow, S::beginClose, S::finish }, Route::now, 0, 0, true, true },
        Case { "CloseWithACallInsideIsTakenOverOnceItLeft",
               { S::enterCall, S::enterCall, S::beginClose, S::leaveCall }, Route::handedOver, 1, 0, false, true },
        Case { "TheEndOfTheOutermostCallDeliversTheNotices",
               { S::holdNotices, S::enterCall, S::enterCall, S::leaveCall, S::heardNothing, S::leaveCall },
               Route::notOpen, 0, 1, false, false },
        Case { "NoticesHeldAtTheCloseAreDropped", { S::holdNotices, S::beginClose, S::finish }, Route::now, 0, 0, false, true },
        Case { "ACallStillInsideDeliversNothing",
               { S::enterCall, S::holdNotices, S::beginClose }, Route::handedOver, 1, 0, false, true },
        Case { "NoticesAfterTheCloseBeganAreDropped",
               { S::enterCall, S::beginClose, S::holdNotices }, Route::handedOver, 1, 0, false, true },
        Case { "AClosedInstanceStaysClosedWithoutItsFinish", { S::beginClose }, Route::now, 0, 0, false, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (HostCalls, ASecondCloseFindsNothingToClose)
{
    auto* effect = newInstance();
    ASSERT_TRUE (HostCalls::add (effect, countingHost));
    auto first = HostCalls::beginClose (effect, 0);
    EXPECT_EQ (HostCalls::beginClose (effect, 0).route(), Route::notOpen);
    first.finish();
    EXPECT_EQ (HostCalls::beginClose (effect, 0).route(), Route::notOpen);
    EXPECT_EQ (HostCalls::beginClose (newInstance(), 0).route(), Route::notOpen);
}

TEST (HostCalls, AnUnknownInstanceHasAHostOnlyWhileThisThreadMakesOne)
{
    auto* unknown = newInstance();
    EXPECT_EQ (HostCalls::hostOf (unknown), nullptr);
    {
        const HostCalls::MakingInstance making (countingHost);
        EXPECT_EQ (HostCalls::hostOf (unknown), countingHost);
        Vst2::audioMasterCallback elsewhere = countingHost;
        std::thread ([&] { elsewhere = HostCalls::hostOf (unknown); }).join();
        EXPECT_EQ (elsewhere, nullptr);
    }
    EXPECT_EQ (HostCalls::hostOf (unknown), nullptr);

    // An instance closed and gone is unknown again: no host for it.
    ASSERT_TRUE (HostCalls::add (unknown, countingHost));
    EXPECT_EQ (HostCalls::hostOf (unknown), countingHost);
    HostCalls::beginClose (unknown, 0).finish();
    EXPECT_EQ (HostCalls::hostOf (unknown), nullptr);
}

TEST (HostCalls, CloseWaitsForACallOnAnotherThread)
{
    auto* effect = newInstance();
    ASSERT_TRUE (HostCalls::add (effect, countingHost));

    std::atomic<bool> inside { false }, leave { false };
    std::thread call ([&] {
        const HostCalls::Inside in (effect);
        inside.store (true);
        while (! leave.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
    while (! inside.load())
        std::this_thread::yield();

    // The call leaves well inside the close's wait: the close is then this thread's to make.
    std::thread leaver ([&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        leave.store (true);
    });
    auto ticket = HostCalls::beginClose (effect, 60000);
    EXPECT_EQ (ticket.route(), Route::now);
    ticket.finish();
    leaver.join();
    call.join();
}
} // namespace
