// Every limit a host's call into KW-ORVIK2 waits under, in one place: the entry, the audio gate,
// the close, the processor's message-thread gate and the engine's node builder name these, and
// docs/architecture.md's table of waits lists them by these names.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kwvst2::limits
{
// An idle call starts no message of the plug-in's after this long, and waits no longer than this
// for the message thread's owner: an idle call skipped costs nothing, the next one comes soon.
constexpr int editIdleBudgetMs = 10;

// A framework thread that has been woken and asked to end ends within microseconds; one still
// busy after this is left to the framework's own wait.
constexpr int threadEndMs = 20;

// The message manager's lock, for the framework's close of an instance: a message thread that is
// only busy (a restore, a paint) lets go within this; one that waits on the host costs it this once.
constexpr int closeLockMs = 250;
// Every close waits this long for another host thread's hold of the message thread (an idle
// call, a creation, a window call; a window's first paint, done whole in effEditOpen, may last
// longer); past it the close is posted to the message thread and the host goes on. A close so
// handed over, while an open window keeps the framework's own message thread stopped, is left
// this long to the host's idle calls, and then, every this long, run by the parked thread, which
// takes its turn for the owner as an idle call does: a host that stops idling never leaves it
// waiting.
constexpr int closeOwnerMs = closeLockMs;
// A close posted to the message thread while calls are still inside the instance looks again
// this much later: a call leaving never closes the instance itself.
constexpr int postedCloseLookAgainMs = 5;

// The whole of a re-prepare's wait (for another thread's re-prepare, then for the process call
// inside): a process call of the largest block takes milliseconds, one still inside after this is
// stuck (a host's audio thread in a debugger, or waiting on the host's own lock inside a callback).
constexpr int reprepareMs = 500;

// A host thread's work on the message thread (a restore, a save) waits this long for it, then is
// posted; long enough for a paint, short enough that a host whose GUI thread waits on the caller
// loses half a second per restore. Work the message thread started just as the limit ran out gets
// one more such limit.
constexpr int messageThreadWorkMs = 500;

// effClose waits this long for the calls already inside the instance: longer than a restore whose
// message-thread work waits twice the gate's limit, and than the message manager's lock.
constexpr int closeWaitMs = 2000;
// A window call and an instance's creation wait their turn for the message thread's owner behind
// the holds before them, however many and however long, as long as the holder makes progress: on
// a busy machine a queue of creations and window opens takes seconds and every one is served.
// Only a holder that has been inside one call of the host's callback for this long (a host that
// blocks a callback made in its idle or window call) makes them give up: the creation returns no
// instance, the window call 0.
constexpr int windowCallOwnerMs = closeWaitMs;

// A host that exits right after a close was handed to the message thread waits this long for it:
// it may never come, and the host exits anyway.
constexpr int exitWaitMs = 2000;

// A close that destroys an instance right after a settings change waits this long for that save
// (one flush to the disk, which a busy disk makes last a hundred milliseconds and more), holding
// the message thread's owner; past it the save is finished without the instance. Most saves end
// well within it, so a host that ends the plug-in's process right after the close keeps the change.
constexpr int settingsCloseMs = 100;
// A settings save waits this long for another's (in this process or another) to let go of the
// file's lock, held for one merge, write and flush; past it (a holder stopped in a debugger) the
// save goes on without the lock.
constexpr int settingsLockMs = 5000;
// A host that exits right after a settings change waits this long for the saves under way.
constexpr int settingsExitMs = exitWaitMs;
// How long a block of a sure render (a second ahead of the clock) waits at most for the engine's
// node builder. The builder is the instance's own and no host thread holds it: the wait is the rest
// of one node's build, and this limit only guards against a builder that cannot finish. A machine
// kept busy by the render and others may leave the builder without a core for a few hundred
// milliseconds; a render a second ahead of the clock is no playback and can wait for it. A wait
// that ran out is not made again until the builder has finished a round since.
constexpr int fastRenderBuildWaitMs = 2000;
// How long any other block that comes fast waits at most for the node builder: before the render
// is a second ahead (it may be one of a burst of playback), and for a node not due yet.
constexpr int fastBlockBuildWaitMs = 1;
// How soon the node builder looks again after a round that found a change it could not serve yet
// (no one wakes it for that change).
constexpr int pendingLookMs = 2;
} // namespace kwvst2::limits
