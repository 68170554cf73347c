/*
 * Keeps a process-wide table of session-bus services that missed the time bound, and opens one
 * private connection to the session bus without waiting longer than that bound. The constructor
 * finds the bus address, connects asynchronously on a main context of its own, and gives up after
 * kSessionBusBound, pausing the whole bus. call makes bounded synchronous calls and pauses a
 * service whose call timed out; property and setProperty go through call. Pause keys are
 * "address|service", and a null service stands for the bus itself. Qt defines signals as a macro,
 * so it is set aside while the GLib headers are read.
 */
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/session_bus.h"

#include <QFileInfo>

#include <cstdio>
#include <map>
#include <mutex>

namespace vela {
namespace {

using Clock = std::chrono::steady_clock;

// Guards g_pausedUntil, because ServicePaused and PauseService may run on any thread.
std::mutex g_pausedLock;
std::map<QString, Clock::time_point> g_pausedUntil;  // "address|service"

QString pauseKey(const QString &address, const char *service)
{
    // A null service gives the key of the address followed by '|' alone, which the constructor
    // uses for the bus as a whole.
    return address + u'|' + QString::fromUtf8(service ? service : "");
}

bool paused(const QString &address, const char *service)
{
    return ServicePaused(pauseKey(address, service));
}

void pause(const QString &address, const char *service, const char *what)
{
    PauseService(pauseKey(address, service), what);
}

QString sessionAddress()
{
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    // What the session bus of a systemd login answers on when the variable is unset.
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
    return {};
}

struct PendingConnect {
    GDBusConnection *connection = nullptr;
    bool done = false;
};

void connectDone(GObject *, GAsyncResult *result, gpointer data)
{
    auto *pending = static_cast<PendingConnect *>(data);
    // Errors are not kept: a failed connect still sets done, with connection left null.
    pending->connection = g_dbus_connection_new_for_address_finish(result, nullptr);
    pending->done = true;
}

gboolean timedOut(gpointer data)
{
    *static_cast<bool *>(data) = true;
    // The timer fires once and is then removed.
    return G_SOURCE_REMOVE;
}

} // namespace

bool ServicePaused(const QString &key)
{
    std::lock_guard lock(g_pausedLock);
    auto it = g_pausedUntil.find(key);
    // An expired entry stays in the map but reads as not paused; a later pause overwrites it.
    return it != g_pausedUntil.end() && Clock::now() < it->second;
}

void PauseService(const QString &key, const char *what)
{
    {
        std::lock_guard lock(g_pausedLock);
        g_pausedUntil[key] = Clock::now() + kUnansweredServicePause;
    }
    std::fprintf(stderr,
                 "vela-pro-software: %s did not answer within %lld ms; its pointer settings are skipped\n",
                 what, static_cast<long long>(kSessionBusBound.count()));
}

SessionBus::SessionBus()
{
    address_ = sessionAddress();
    if (address_.isEmpty() || paused(address_, nullptr))
        return;
    // Connecting includes the bus's authentication, which a stopped bus never
    // answers: done asynchronously on a context of our own so it can be given up.
    GMainContext *context = g_main_context_new();
    // Made the thread default so the asynchronous connect dispatches connectDone on this context,
    // which only wait() below iterates.
    g_main_context_push_thread_default(context);
    GCancellable *cancellable = g_cancellable_new();
    auto *pending = new PendingConnect;
    QByteArray address = address_.toUtf8();
    g_dbus_connection_new_for_address(
        address.constData(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                             | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable, connectDone, pending);
    // Waits up to `bound` for the connect to finish.
    auto wait = [&](std::chrono::milliseconds bound) {
        bool late = false;
        GSource *timer = g_timeout_source_new(static_cast<guint>(bound.count()));
        g_source_set_callback(timer, timedOut, &late, nullptr);
        g_source_attach(timer, context);
        // Each iteration blocks until some source dispatches; the timer makes sure one does within
        // the bound.
        while (!pending->done && !late)
            g_main_context_iteration(context, TRUE);
        // Destroyed so the timer cannot write into `late` after this lambda has returned.
        g_source_destroy(timer);
        g_source_unref(timer);
    };
    wait(kSessionBusBound);
    const bool gaveUp = !pending->done;
    if (gaveUp) {
        pause(address_, nullptr, "the session bus");
        // A cancelled connect reports back at once; should it not, it keeps
        // `pending` (a few bytes, once per pause).
        g_cancellable_cancel(cancellable);
        // Gives the cancelled connect up to 100 ms to report back, so that `pending` can be freed.
        wait(std::chrono::milliseconds(100));
    }
    if (pending->done) {
        // A connect that finished only during the grace wait is dropped, since the bus is already
        // paused; connection_ then stays null.
        if (pending->connection && gaveUp)
            g_object_unref(pending->connection);
        else
            connection_ = pending->connection;
        delete pending;
    }
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

SessionBus::~SessionBus()
{
    if (!connection_)
        return;
    // Flushed first so that queued messages, such as emitted signals, go out before the close.
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
}

GVariant *SessionBus::call(const char *service, const char *path, const char *interface,
                           const char *method, GVariant *args, const char *replyType)
{
    // Sinking takes over a floating args, so the unref below frees it on every path, including
    // when the call is skipped.
    if (args)
        g_variant_ref_sink(args);
    GVariant *reply = nullptr;
    if (connection_ && !paused(address_, service)) {
        GError *error = nullptr;
        reply = g_dbus_connection_call_sync(
            connection_, service, path, interface, method, args,
            replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE,
            static_cast<int>(kSessionBusBound.count()), nullptr, &error);
        if (error) {
            // Only a timeout pauses the service; other errors, such as an unknown service or a
            // wrong reply type, just return null.
            if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
                pause(address_, service, service);
            g_error_free(error);
        }
    }
    if (args)
        g_variant_unref(args);
    return reply;
}

GVariant *SessionBus::property(const char *service, const char *path, const char *interface,
                               const char *name)
{
    GVariant *reply = call(service, path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", interface, name), "(v)");
    if (!reply)
        return nullptr;
    GVariant *value = nullptr;
    // Unwraps the single variant of the reply; the unwrapped value stays owned by the caller.
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

bool SessionBus::setProperty(const char *service, const char *path, const char *interface,
                             const char *name, GVariant *value)
{
    GVariant *reply = call(service, path, "org.freedesktop.DBus.Properties", "Set",
                           g_variant_new("(ssv)", interface, name, value), nullptr);
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

bool SessionBus::emitSignal(const char *path, const char *interface, const char *name, GVariant *args)
{
    if (!connection_) {
        if (args)
            g_variant_unref(g_variant_ref_sink(args));
        return false;
    }
    bool sent = g_dbus_connection_emit_signal(connection_, nullptr, path, interface, name, args, nullptr);
    // True only when the signal was queued and the flush also succeeded.
    return sent && g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

} // namespace vela
