#pragma once
// Short, bounded calls on the session bus for the desktop settings writers.
// A desktop service that does not answer within the bound is skipped (one
// line on standard error) and not asked again for a while, so a hung service
// costs Apply one bound at most, never a hang.
#include <QString>

#include <chrono>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace vela {

// How long one connect or call may take.
constexpr std::chrono::milliseconds kSessionBusBound{500};
// How long a service that missed the bound is left alone.
constexpr std::chrono::seconds kUnansweredServicePause{30};

// Whether the service known as `key` missed the bound less than
// kUnansweredServicePause ago; and marking it so, with one line on standard
// error naming it as `what`. Any thread.
bool ServicePaused(const QString &key);
void PauseService(const QString &key, const char *what);

// One private connection to $DBUS_SESSION_BUS_ADDRESS, opened by the
// constructor within kSessionBusBound and closed by the destructor. Any thread
// (each object is used by one thread at a time).
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    bool connected() const { return connection_ != nullptr; }

    // Calls service's method and returns its reply (owned by the caller, free
    // with g_variant_unref), or null on an error, a reply not of `replyType`
    // (null: any), a missed bound or a service paused after one. Takes a
    // floating `args`.
    GVariant *call(const char *service, const char *path, const char *interface,
                   const char *method, GVariant *args, const char *replyType = nullptr);
    // A property through org.freedesktop.DBus.Properties: the value (owned by
    // the caller) or null; true when the set was accepted. Take a floating value.
    GVariant *property(const char *service, const char *path, const char *interface,
                       const char *name);
    bool setProperty(const char *service, const char *path, const char *interface,
                     const char *name, GVariant *value);
    // Broadcasts a signal and flushes it out; true when sent. Takes floating args.
    bool emitSignal(const char *path, const char *interface, const char *name, GVariant *args);

private:
    GDBusConnection *connection_ = nullptr;
    QString address_;
};

} // namespace vela
