#pragma once
// Handing work to the thread that owns a QObject (in practice the UI thread).
//
// Qt's queued calls synchronise inside Qt, which a ThreadSanitizer build
// cannot see, so every value that crosses such a call looks like a race. These
// helpers add what the tool can follow: the post is announced as a release that
// the receiving side acquires before it runs anything, and the blocking call
// waits on a mutex and condition variable of ours instead of inside Qt. In an
// ordinary build the announcement compiles to nothing.
#include <functional>

class QObject;

namespace vela {

// Queues fn to run on context's thread and returns at once. fn does not run
// when context is destroyed first.
void PostToThreadOf(QObject *context, std::function<void()> fn);

// Runs fn on context's thread and waits until it has run; on that thread it
// runs at once. False when fn could not run because context was destroyed
// first (or its thread's event loop was torn down with the call still queued).
// The owning thread must not be waiting for the caller.
bool CallOnThreadOf(QObject *context, const std::function<void()> &fn);

} // namespace vela
