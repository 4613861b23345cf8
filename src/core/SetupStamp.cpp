/*
 * Keeps one process-wide clock behind a mutex, which setClock replaces and now reads, and builds
 * English date and time texts from whatever time the caller passes in.
 */
#include "SetupStamp.h"

#include <mutex>

namespace setupstamp
{
namespace
{
std::mutex& clockMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The reference is unguarded, so callers hold clockMutex for as long as they use it.
Clock& installedClock()
{
    static Clock clock;
    return clock;
}
} // namespace

void setClock (Clock clock)
{
    const std::lock_guard<std::mutex> lock (clockMutex());
    installedClock() = std::move (clock);
}

juce::Time now()
{
    // Copied under the lock but called after its release, so a clock that itself calls now or
    // setClock cannot deadlock.
    Clock clock;
    {
        const std::lock_guard<std::mutex> lock (clockMutex());
        clock = installedClock();
    }
    return clock ? clock() : juce::Time::getCurrentTime();
}

juce::String dateText (const juce::Time& time)
{
    // Not the framework's month names: those follow no fixed language.
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const int month = juce::jlimit (0, 11, time.getMonth());
    return juce::String (time.getDayOfMonth()) + " " + months[month] + " " + juce::String (time.getYear());
}

juce::String timeText (const juce::Time& time)
{
    const int hours = time.getHours();
    // Hour 13 leaves 1, while 0 and 12 leave 0 and become 12.
    const int hour12 = hours % 12 == 0 ? 12 : hours % 12;
    return juce::String (hour12) + ":" + juce::String (time.getMinutes()).paddedLeft ('0', 2)
           + (hours < 12 ? "am" : "pm");
}
} // namespace setupstamp
