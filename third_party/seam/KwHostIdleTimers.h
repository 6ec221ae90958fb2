// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// While a window is open the plug-in's messages run only inside the host's idle calls, so a timer
// that fell due waited for the next idle call anyway; yet the timer thread woke for each one to
// post it, and again when the call had run it. The idle calls run the due timers themselves and
// hold a lease on the rounds meanwhile, during which the timer thread sleeps. When the host stops
// idling (the window closed, or a host that idles only now and then) the lease runs out and the
// thread runs the rounds again, as before.
namespace juce::KwHostIdleTimers
{
// Longer than any host's pause between idle calls while a window is open: the thread wakes once
// in a lease to look whether it was renewed.
constexpr int leaseMs = 100;

// Message thread, inside a host's idle call: renews the lease and runs the timers that are due.
void runDueTimers();
} // namespace juce::KwHostIdleTimers
