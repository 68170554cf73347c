/*
 * Checks three things about handing work to the thread that owns a context object. CallOnThreadOf
 * called from a worker runs the lambda on that thread and returns only after it has run. Called on
 * the owning thread, it runs the lambda at once. PostToThreadOf only queues the lambda to run
 * later.
 */
#include "platform/handover.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_try.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using vela::CallOnThreadOf;
using vela::PostToThreadOf;

TEST(Handover, AWorkersCallRunsOnTheOwningThreadAndItsResultsComeBack)
{
    QApplication &app = vela::test::EnsureApp();
    QObject context;
    std::vector<int> values{1, 2, 3}; // written by the worker, then by the UI thread
    std::atomic<bool> ran{false}, done{false};
    QThread *runOn = nullptr;
    std::thread worker([&] {
        values.push_back(4);
        ran = CallOnThreadOf(&context, [&] {
            runOn = QThread::currentThread();
            // The worker pushed 4 before the call, so size() is 4 here and 5 is appended; the
            // final order 1..6 holds only if the call finished before CallOnThreadOf returned.
            values.push_back(int(values.size()) + 1);
        });
        values.push_back(6); // after the call: sees the UI thread's write
        done = true;
    });
    // done is awaited before join because the worker's call is carried out on this thread, which a
    // bare join would keep blocked.
    VELA_TRY_VERIFY(done.load());
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(runOn, app.thread());
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(Handover, OnTheOwningThreadTheCallRunsAtOnce)
{
    vela::test::EnsureApp();
    QObject context;
    int calls = 0;
    EXPECT_TRUE(CallOnThreadOf(&context, [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
}

TEST(Handover, APostRunsLaterOnTheOwningThread)
{
    vela::test::EnsureApp();
    QObject context;
    QString text;
    std::thread worker([&] {
        QString made = QStringLiteral("from the worker");
        PostToThreadOf(&context, [&text, made] { text = made; });
    });
    worker.join();
    // Nothing has run yet after the join: the queued lambda runs only once this thread handles
    // events in the wait below.
    EXPECT_TRUE(text.isEmpty());
    VELA_TRY_COMPARE(text, QStringLiteral("from the worker"));
}
