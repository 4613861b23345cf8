/*
 * Follows logind's sleep signal on a thread of its own and delays a sleep while the program gets
 * ready. The constructor makes a private main context and loop, then starts the thread, which
 * connects to the bus, subscribes, takes the delay and runs the loop until the destructor quits
 * it. A signal passes through onPrepareForSleep to the handler, and after waking a new delay is
 * taken. The bus pointer is used on the listener's thread alone, while the delay's descriptor is
 * shared with releasing threads under inhibitorMutex.
 */
#include "SleepListener.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

namespace platform
{
namespace
{
const char* const kLogindName = "org.freedesktop.login1";
const char* const kLogindPath = "/org/freedesktop/login1";
const char* const kLogindManager = "org.freedesktop.login1.Manager";
constexpr int kCallTimeoutMs = 5000;
} // namespace

SleepListener::SleepListener (std::function<void (bool)> sleepHandler) : handler (std::move (sleepHandler))
{
    context = g_main_context_new();
    loop = g_main_loop_new (context, FALSE);
    // Started last, because run() uses the context and loop made above.
    thread = std::thread ([this] { run(); });
}

SleepListener::~SleepListener()
{
    // The quit is queued on the loop's context, so it also stops a loop not yet running.
    g_main_context_invoke (context, [] (gpointer data) -> gboolean {
        g_main_loop_quit (static_cast<GMainLoop*> (data));
        return G_SOURCE_REMOVE;
    }, loop);
    // The thread may still take a delay until it ends, so the join comes before the final release
    // and before the loop and context are freed.
    thread.join();
    releaseSleepDelay();
    g_main_loop_unref (loop);
    g_main_context_unref (context);
}

void SleepListener::run()
{
    // GDBus delivers a subscription's signals to the context that is the thread's default when
    // subscribing; without this they would go to the global one and miss this loop.
    g_main_context_push_thread_default (context);

    GError* error = nullptr;
    bus = g_bus_get_sync (G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (bus == nullptr)
    {
        juce::Logger::writeToLog ("No system bus: suspend and resume are not followed.");
        if (error != nullptr)
            g_error_free (error);
        g_main_context_pop_thread_default (context);
        return;
    }

    const guint subscription = g_dbus_connection_signal_subscribe (
        bus, kLogindName, kLogindManager, "PrepareForSleep", kLogindPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [] (GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
            gpointer self) {
            if (! g_variant_is_of_type (parameters, G_VARIANT_TYPE ("(b)")))
                return;
            gboolean start = FALSE;
            g_variant_get (parameters, "(b)", &start);
            static_cast<SleepListener*> (self)->onPrepareForSleep (start != FALSE);
        },
        this, nullptr);

    takeSleepDelay();
    g_main_loop_run (loop);

    g_dbus_connection_signal_unsubscribe (bus, subscription);
    // The system bus connection is shared within the process, so the reference is given up and the
    // connection is not closed.
    g_object_unref (bus);
    bus = nullptr;
    g_main_context_pop_thread_default (context);
}

void SleepListener::onPrepareForSleep (bool goingToSleep)
{
    if (! goingToSleep)
        takeSleepDelay();   // ready for the next sleep
    // The delay stays held after a call with true, so the handler may pass the work to another
    // thread that calls releaseSleepDelay when done.
    if (handler)
        handler (goingToSleep);
}

// logind's Inhibit("sleep", who, why, "delay") hands back a descriptor; sleep waits until it
// is closed (or logind's delay limit passes).
void SleepListener::takeSleepDelay()
{
    {
        // Locked for the check alone: the call below can take up to 5 seconds and must not block
        // releaseSleepDelay. No second descriptor can slip in meanwhile, as this method runs on
        // the listener's thread only.
        const std::lock_guard<std::mutex> lock (inhibitorMutex);
        if (inhibitorFd >= 0)
            return;
    }
    GUnixFDList* fds = nullptr;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync (
        bus, kLogindName, kLogindPath, kLogindManager, "Inhibit",
        g_variant_new ("(ssss)", "sleep", "TAVv5", "Powering the loudspeaker system down", "delay"),
        G_VARIANT_TYPE ("(h)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &fds, nullptr, &error);
    if (reply == nullptr)
    {
        juce::Logger::writeToLog ("No sleep delay from logind: "
                                  + juce::String::fromUTF8 (error != nullptr ? error->message : ""));
        if (error != nullptr)
            g_error_free (error);
        return;
    }
    gint32 index = -1;
    // The "h" value is an index into the descriptor list, not a descriptor.
    g_variant_get (reply, "(h)", &index);
    g_variant_unref (reply);
    // The list hands out a duplicate that the caller owns, so it stays open when the list is freed
    // and closes its own copy.
    const int fd = fds != nullptr ? g_unix_fd_list_get (fds, index, nullptr) : -1;
    if (fds != nullptr)
        g_object_unref (fds);
    if (fd < 0)
        return;
    const std::lock_guard<std::mutex> lock (inhibitorMutex);
    inhibitorFd = fd;
}

void SleepListener::releaseSleepDelay()
{
    const std::lock_guard<std::mutex> lock (inhibitorMutex);
    if (inhibitorFd >= 0)
        ::close (inhibitorFd);
    // Marks the delay as released, so a second call closes nothing and takeSleepDelay can fetch a
    // new one.
    inhibitorFd = -1;
}
} // namespace platform
