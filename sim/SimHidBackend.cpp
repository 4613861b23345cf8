/*
 * Stands in for a HID stack with devices kept in memory. A write on an open device collects report
 * contents until one ends a frame, checks escaping and CRC, and calls the frame handler on the
 * writing thread. The handler answers through a ReplyPort, which queues input for later reads.
 * Backend, open devices and ports share one State, whose mutex guards its contents. Handles and
 * ports hold a path and a session number instead of a device pointer, so plugging or unplugging
 * cuts them off.
 */
#include "SimHidBackend.h"

#include "hnet/HNetFrame.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <optional>
#include <thread>

namespace sim
{
namespace
{
using Clock = std::chrono::steady_clock;

struct Input
{
    // Silence makes a read return 0 and Failure makes it return -1. A Restart is never read: it
    // takes effect on reaching the head of the queue.
    enum class Kind { Report, Silence, Failure, Restart };
    std::vector<uint8_t> report;
    Kind kind = Kind::Report;
    int downMs = 0;   // Restart: how long the device stays away
};

struct PluggedDevice
{
    SimHidBackend::DeviceSpec spec;
    std::shared_ptr<SimFrameHandler> handler;
    bool plugged = false;
    uint64_t session = 0;   // bumped by plug and unplug: handles opened before go dead
    bool writeFails = false;
    // The front is the next read. No Restart is left at the front when the lock is released,
    // because ReplyPort::push and readTimeout both call restartWhenDue.
    std::deque<Input> inputs;
    std::optional<Clock::time_point> backAt;   // restarting: plugged in again from then on

    std::vector<std::vector<uint8_t>> written;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int> timeouts;
    std::vector<std::string> errors;
    int opens = 0;

    // Starts a new session even if the device is already plugged, so that older handles fail
    // instead of reading the new device's input.
    void plugIn()
    {
        plugged = true;
        writeFails = false;
        inputs.clear();
        backAt.reset();
        ++session;
    }

    void unplugNow()
    {
        plugged = false;
        inputs.clear();
        // Cancels a restart under way; otherwise the next enumerate or openPath after its deadline
        // would undo an explicit unplug.
        backAt.reset();
        ++session;
    }

    // A restart that has come to the head of the input goes ahead: the device is away until
    // `backAt`. True when it went.
    bool restartWhenDue()
    {
        if (! plugged || inputs.empty() || inputs.front().kind != Input::Kind::Restart)
            return false;
        const int downMs = inputs.front().downMs;
        // unplugNow resets backAt, so the time is set after it. It also drops whatever was queued
        // behind the restart.
        unplugNow();
        backAt = Clock::now() + std::chrono::milliseconds (downMs);
        return true;
    }

    // A device whose restart is over is plugged in again.
    void backWhenRestarted()
    {
        // No timer runs: enumerate and openPath call this, so the device returns with the first
        // such call at or after backAt.
        if (! plugged && backAt.has_value() && Clock::now() >= *backAt)
            plugIn();
    }
};

std::vector<uint8_t> padded (std::vector<uint8_t> report, int size)
{
    // resize works both ways: a short report is filled with zeros, a long one is cut to size.
    report.resize ((size_t) size, 0);
    return report;
}
} // namespace

struct SimHidBackend::State
{
    std::mutex lock;
    // Shared by all devices, hence notify_all: waking a single reader could pick one that waits on
    // another device.
    std::condition_variable inputArrived;
    std::vector<std::unique_ptr<PluggedDevice>> devices; // in plug order; never removed, so pointers stay valid
    bool initFails = false;
    bool silentAtOnce = false;
    bool recording = true;
    int latencyMicros = 0;
    int enumerations = 0;

    PluggedDevice* find (const std::string& path) const
    {
        for (const auto& d : devices)
            if (d->spec.path == path)
                return d.get();
        return nullptr;
    }

    // Expects the lock held. A handle opened in session 1 finds session 2 after an unplug and 3
    // after the replug, so it stays dead although the path is plugged again.
    PluggedDevice* live (const std::string& path, uint64_t session) const
    {
        PluggedDevice* d = find (path);
        return d != nullptr && d->plugged && d->session == session ? d : nullptr;
    }

    // A copy of one record of a device; empty for a path never plugged.
    template <typename Record>
    Record recordOf (const std::string& path, Record PluggedDevice::*record)
    {
        // The copy is made under the lock, so the caller can go through it while the device keeps
        // recording.
        std::lock_guard<std::mutex> guard (lock);
        const PluggedDevice* d = find (path);
        return d != nullptr ? d->*record : Record {};
    }
};

namespace
{
// The answer channel of one open device, handed to the frame handler with each frame.
class ReplyPort final : public SimReplyOut
{
public:
    ReplyPort (std::shared_ptr<SimHidBackend::State> s, std::string p, uint64_t sessionId, int reportBytes)
        : state (std::move (s)), path (std::move (p)), session (sessionId), size (reportBytes)
    {
    }

    void replyFrame (const std::vector<uint8_t>& plainReply) override
    {
        std::vector<uint8_t> wire;
        // The CRC covers the plain bytes and is appended high byte first, the order in which
        // deliver reads it back from requests.
        const uint16_t crc = hnetCrc16 (plainReply.data(), plainReply.size());
        std::vector<uint8_t> body (plainReply);
        body.push_back ((uint8_t) (crc >> 8));
        body.push_back ((uint8_t) (crc & 0xFF));
        for (size_t i = 0; i < body.size(); ++i)
        {
            const uint8_t b = body[i];
            // Bytes 0 and 1 go out unchanged. The CRC bytes are already in the body and get
            // escaped like data: 7E becomes 7D 5E.
            if (i >= 2 && (b == hnet::kEscape || b == hnet::kEndFlag))
            {
                wire.push_back (hnet::kEscape);
                wire.push_back ((uint8_t) (b ^ 0x20));
            }
            else
                wire.push_back (b);
        }
        // Added after the escaping, so from byte 2 on a raw end flag can only mean the end.
        wire.push_back (hnet::kEndFlag);

        // Byte 0 counts the frame bytes of the report (+0x80 on the last); frame bytes from byte 1.
        const size_t perReport = (size_t) size - 1;
        std::vector<std::vector<uint8_t>> reports;
        for (size_t at = 0; at < wire.size(); at += perReport)
        {
            const size_t n = std::min (perReport, wire.size() - at);
            // A frame that fills its report exactly is not followed by an empty one: 64 bytes in a
            // 65-byte report go out once, with count byte 0xC0.
            const bool last = at + n == wire.size();
            std::vector<uint8_t> report ((size_t) size, 0);
            // With 65-byte reports a 70-byte frame gives the count bytes 64 and 0x86 (6 + 0x80).
            // With 256-byte reports a last part of 200 bytes gives 200 + 128 = 328, which wraps to
            // 72.
            report[0] = (uint8_t) ((n + (last ? 0x80 : 0)) & 0xFF);
            std::memcpy (report.data() + 1, wire.data() + at, n);
            reports.push_back (std::move (report));
        }
        // All parts go in under one lock, so input queued by another thread cannot land inside the
        // frame.
        push (std::move (reports), Input::Kind::Report);
    }

    void pushReport (const std::vector<uint8_t>& report) override { push ({ padded (report, size) }, Input::Kind::Report); }
    // push adds one entry per vector, so one empty vector is needed to queue the entry at all.
    void pushSilence() override { push ({ {} }, Input::Kind::Silence); }
    void pushFailedRead() override { push ({ {} }, Input::Kind::Failure); }
    void restartLink (int downMs) override { push ({ {} }, Input::Kind::Restart, downMs); }
    int reportSize() const override { return size; }

private:
    void push (std::vector<std::vector<uint8_t>> reports, Input::Kind kind, int downMs = 0)
    {
        {
            // A port whose session has ended drops its input here, so a late reply cannot reach a
            // device plugged in since.
            std::lock_guard<std::mutex> lock (state->lock);
            PluggedDevice* d = state->live (path, session);
            if (d == nullptr)
                return;
            for (auto& r : reports)
                d->inputs.push_back ({ std::move (r), kind, downMs });
            (void) d->restartWhenDue();   // readers are woken either way
        }
        // Called after the lock is released, so woken readers can take it. After a restart they
        // find their session gone and return -1.
        state->inputArrived.notify_all();
    }

    std::shared_ptr<SimHidBackend::State> state;
    std::string path;
    uint64_t session;
    int size;
};

// One open simulated device: reassembles output reports into frames and serves input reports.
class SimOpenDevice final : public platform::HidDevice
{
public:
    SimOpenDevice (std::shared_ptr<SimHidBackend::State> s, std::string p, uint64_t sessionId)
        : state (std::move (s)), path (std::move (p)), session (sessionId)
    {
    }

    bool setNonBlocking (bool) override { return true; }

    // Only the bookkeeping runs under the lock. The pacing sleep and the handler come after it,
    // since the handler's replies lock the same mutex and would deadlock.
    int write (const uint8_t* report, size_t length) override
    {
        std::vector<uint8_t> frame;
        std::shared_ptr<SimFrameHandler> handler;
        int size = 0;
        int latency = 0;
        {
            std::lock_guard<std::mutex> lock (state->lock);
            PluggedDevice* d = state->live (path, session);
            if (d == nullptr || d->writeFails)
                return -1;
            // Recorded before the framing check, so rejected reports are listed too.
            if (state->recording)
                d->written.emplace_back (report, report + length);
            size = d->spec.reportSize;
            latency = state->latencyMicros;
            // The shared_ptr copy keeps the handler alive through onFrame even if a plug replaces
            // it meanwhile.
            if (takeReport (*d, report, length, frame))
                handler = d->handler;
        }
        link.send (latency);
        if (! frame.empty())
            deliver (frame, handler, size);
        // Bad framing does not show in the result; it is found in the framing errors, if recording
        // is on.
        return (int) length;
    }

    int readTimeout (uint8_t* buffer, size_t length, int timeoutMs) override
    {
        Input input;
        int latency = 0;
        bool waitOut = false;
        bool restarted = false;
        {
            std::unique_lock<std::mutex> lock (state->lock);
            PluggedDevice* d = state->live (path, session);
            if (d == nullptr)
                return -1;
            // Noted before any wait, so reads that time out or fail later are included.
            if (state->recording)
                d->timeouts.push_back (timeoutMs);
            latency = state->latencyMicros;
            if (d->inputs.empty())
            {
                if (state->silentAtOnce || timeoutMs <= 0)
                    return 0;   // nothing to wait for (a wait of 0 ms is still a system call)
                // The wait gives up the lock, so the predicate looks the device up anew each time.
                // It also ends when the session does, which lets an unplug cut a long read short.
                // A wake-up meant for another device just resumes the wait.
                state->inputArrived.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] {
                    PluggedDevice* now = state->live (path, session);
                    return now == nullptr || ! now->inputs.empty();
                });
                d = state->live (path, session);
                if (d == nullptr)
                    return -1;
                if (d->inputs.empty())
                    return 0;
            }
            input = std::move (d->inputs.front());
            d->inputs.pop_front();
            // Must follow the pop, because a restart clears the queue. With a report and a Restart
            // queued, this read still returns the report and the next one returns -1.
            restarted = d->restartWhenDue();
            // Decided under the lock, which guards silentAtOnce; the sleep itself happens after
            // its release.
            waitOut = input.kind == Input::Kind::Silence && ! state->silentAtOnce;
        }
        if (restarted)
            state->inputArrived.notify_all();   // other readers of the device that has gone
        if (input.kind == Input::Kind::Failure)
            return -1;
        if (input.kind == Input::Kind::Silence)
        {
            // Sleeps the full timeout like a read that got nothing. Input arriving meanwhile is
            // left for the next read.
            if (waitOut)
                std::this_thread::sleep_for (std::chrono::milliseconds (timeoutMs));
            return 0;
        }
        link.receive (latency);
        // A buffer shorter than the report gets its first bytes; the rest is lost, as the entry
        // has left the queue.
        const size_t n = std::min (length, input.report.size());
        std::memcpy (buffer, input.report.data(), n);
        return (int) n;
    }

private:
    // The link carries one report per latency period. A written report is on its way when the
    // write returns and its time is owed: the next report, read or written, waits for it first.
    // A request and its reply thus take two periods in one sleep of the reader, as a blocking
    // read of a real device does, instead of a sleep for each report.
    class PacedLink
    {
    public:
        void send (int latencyMicros)
        {
            // At 1000 us latency a write at 0 returns at once and sets freeAt to 1000. Another at
            // 300 sleeps until 1000 and sets it to 2000.
            if (latencyMicros > 0)
                freeAt = waitForFree() + std::chrono::microseconds (latencyMicros);
        }

        void receive (int latencyMicros)
        {
            if (latencyMicros <= 0)
                return;
            // Adds this report's period to any time still owed: with freeAt at 1000, a read at 200
            // sleeps until 2000.
            freeAt = std::max (Clock::now(), freeAt) + std::chrono::microseconds (latencyMicros);
            std::this_thread::sleep_until (freeAt);
        }

    private:
        Clock::time_point waitForFree() const
        {
            const Clock::time_point now = Clock::now();
            if (freeAt <= now)
                return now;
            std::this_thread::sleep_until (freeAt);
            // Returns the planned time, not the time of waking, so late wake-ups do not add up
            // over a run of reports.
            return freeAt;
        }

        Clock::time_point freeAt {};
    };

    // Checks one output report's framing and adds its frame bytes. True when it completed a
    // frame, which is then moved to `frame`.
    bool takeReport (PluggedDevice& d, const uint8_t* report, size_t length, std::vector<uint8_t>& frame)
    {
        const int size = d.spec.reportSize;
        // Report id and count byte take two bytes, leaving 63 frame bytes of 65 or 254 of 256.
        const int maxBytes = size - 2;
        // Any fault also discards the parts collected so far, so the next report is taken as the
        // start of a new frame.
        auto fail = [&] (const std::string& why) {
            if (state->recording)
                d.errors.push_back (why);
            partial.clear();
            return false;
        };

        // Comes first because the checks below index the report up to size - 1.
        if ((int) length != size)
            return fail ("report of " + std::to_string (length) + " bytes, expected " + std::to_string (size));
        if (report[0] != 0x00)
            return fail ("report id " + std::to_string (report[0]));

        const uint8_t countByte = report[1];
        int lastCount = -1;
        if (size == 65)
        {
            // At most 63 frame bytes leave the top bit free as the mark of a last report: 0x85 is
            // a last one with 5 bytes, 0x3F a full one with more to follow.
            if ((countByte & 0x80) != 0)
                lastCount = countByte & 0x7F;
        }
        else
        {
            // The 256-byte count byte wraps (254 + 0x80 does not fit), so a last report is known
            // by its count pointing at the end flag.
            const int count = (countByte - 0x80) & 0xFF;
            // Count byte 72 gives (72 - 128) & 0xFF = 200, a last report if report[201] is the end
            // flag. A full continuation has 254, which gives 126; its report[127] is no end flag
            // as long as the data is escaped properly.
            if (count >= 1 && count <= maxBytes && report[2 + count - 1] == hnet::kEndFlag)
                lastCount = count;
        }

        if (lastCount < 0)
        {
            // Only the last report may be partly filled, so a continuation has to carry the full
            // count.
            if (countByte != maxBytes)
                return fail ("continuation report with count " + std::to_string (countByte));
            partial.insert (partial.end(), report + 2, report + 2 + maxBytes);
            return false;
        }
        // Matters for 65-byte reports, as the other branch has checked its range: 0x80 would give
        // 0 and 0xC0 gives 64, over the limit of 63. It also keeps the copy below inside the
        // report.
        if (lastCount < 1 || lastCount > maxBytes)
            return fail ("last report with count " + std::to_string (lastCount));
        for (int i = 2 + lastCount; i < size; ++i)
            if (report[i] != 0)
                return fail ("padding byte " + std::to_string (i) + " is not 0");

        partial.insert (partial.end(), report + 2, report + 2 + lastCount);
        if (partial.back() != hnet::kEndFlag)
            return fail ("frame does not end with the end flag");
        frame.swap (partial);
        partial.clear();
        if (state->recording)
            d.frames.push_back (frame);
        return true;
    }

    // From byte 2 up to the end flag a sender escapes every 7D and 7E, so only the pairs 7D 5D
    // and 7D 5E may appear there. Empty when the frame keeps to that.
    static std::string escapingError (const std::vector<uint8_t>& wireFrame)
    {
        const size_t endFlagAt = wireFrame.size() - 1;
        for (size_t i = 2; i < endFlagAt; ++i)
        {
            if (wireFrame[i] == hnet::kEndFlag)
                return "unescaped end flag at byte " + std::to_string (i);
            if (wireFrame[i] != hnet::kEscape)
                continue;
            // An escape directly before the end flag has no partner: 10 08 7D 7E fails at byte 2.
            if (i + 1 >= endFlagAt || (wireFrame[i + 1] != 0x5D && wireFrame[i + 1] != 0x5E))
                return "bad escape at byte " + std::to_string (i);
            // Skips the second byte of the pair, which has just been checked.
            ++i;
        }
        return {};
    }

    void deliver (const std::vector<uint8_t>& wireFrame, const std::shared_ptr<SimFrameHandler>& handler, int size)
    {
        // A badly escaped frame is garbled on the bus: recorded, and handed on as failing its CRC.
        const std::string escaping = escapingError (wireFrame);
        if (! escaping.empty())
            recordError (escaping);

        std::vector<uint8_t> plain;
        for (size_t i = 0; i + 1 < wireFrame.size(); ++i)
        {
            // The end flag is left out by the loop, and an escape right before it is copied as it
            // stands. 10 08 7D 5D 84 7E becomes 10 08 7D 84, whose last two bytes are then taken
            // as the CRC.
            if (i >= 2 && wireFrame[i] == hnet::kEscape && i + 2 < wireFrame.size())
                plain.push_back ((uint8_t) (wireFrame[++i] ^ 0x20));
            else
                plain.push_back (wireFrame[i]);
        }
        // Address, command and two CRC bytes are the minimum; anything shorter is recorded and
        // does not reach the handler.
        if (plain.size() < 4)
        {
            recordError ("frame of " + std::to_string (wireFrame.size()) + " bytes is too short");
            return;
        }
        const uint16_t sentCrc = (uint16_t) ((plain[plain.size() - 2] << 8) | plain.back());
        plain.resize (plain.size() - 2);
        // A CRC mismatch alone is not recorded as a framing error: the handler still runs and
        // learns of it through crcOk.
        const bool crcOk = escaping.empty() && hnetCrc16 (plain.data(), plain.size()) == sentCrc;

        if (handler != nullptr)
        {
            // Exists for this call only, so a handler must not keep the reference after onFrame
            // returns.
            ReplyPort out (state, path, session, size);
            handler->onFrame (wireFrame, plain, crcOk, out);
        }
    }

    void recordError (const std::string& why)
    {
        std::lock_guard<std::mutex> lock (state->lock);
        // Uses find, not live: the device may have been unplugged since write released the lock,
        // and the error still belongs in its records.
        if (PluggedDevice* d = state->find (path); d != nullptr && state->recording)
            d->errors.push_back (why);
    }

    std::shared_ptr<SimHidBackend::State> state;
    std::string path;
    uint64_t session;
    std::vector<uint8_t> partial; // frame bytes of the reports written so far
    PacedLink link;
};
} // namespace

// Open devices and reply ports share ownership of the State, so it outlives the backend while any
// of them exists.
SimHidBackend::SimHidBackend() : state (std::make_shared<State>())
{
}

SimHidBackend::~SimHidBackend() = default;

bool SimHidBackend::init()
{
    std::lock_guard<std::mutex> lock (state->lock);
    return ! state->initFails;
}

// Leaves devices plugged and open handles usable.
void SimHidBackend::exit()
{
}

std::vector<platform::HidDeviceInfo> SimHidBackend::enumerate (uint16_t vendorId, uint16_t productId)
{
    std::lock_guard<std::mutex> lock (state->lock);
    ++state->enumerations;
    std::vector<platform::HidDeviceInfo> found;
    for (const auto& d : state->devices)
    {
        // Comes before the plugged test, or a device whose restart has just ended would be missing
        // from this list.
        d->backWhenRestarted();
        // Both ids must match exactly; 0 is not a wildcard.
        if (! d->plugged || d->spec.vendorId != vendorId || d->spec.productId != productId)
            continue;
        platform::HidDeviceInfo info;
        info.vendorId = d->spec.vendorId;
        info.productId = d->spec.productId;
        info.path = d->spec.path;
        info.serialNumber = d->spec.serialNumber;
        found.push_back (std::move (info));
    }
    return found;
}

std::unique_ptr<platform::HidDevice> SimHidBackend::openPath (const std::string& path)
{
    std::lock_guard<std::mutex> lock (state->lock);
    PluggedDevice* d = state->find (path);
    if (d != nullptr)
        d->backWhenRestarted();
    if (d == nullptr || ! d->plugged)
        return nullptr;
    ++d->opens;
    // Handles opened in the same session share one input queue, so each entry goes to whichever
    // reads first.
    return std::make_unique<SimOpenDevice> (state, path, d->session);
}

void SimHidBackend::plug (const DeviceSpec& spec, std::shared_ptr<SimFrameHandler> handler)
{
    std::lock_guard<std::mutex> lock (state->lock);
    PluggedDevice* d = state->find (spec.path);
    if (d == nullptr)
    {
        state->devices.push_back (std::make_unique<PluggedDevice>());
        d = state->devices.back().get();
    }
    d->spec = spec;
    d->handler = std::move (handler);
    d->plugIn();
}

void SimHidBackend::unplug (const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock (state->lock);
        PluggedDevice* d = state->find (path);
        if (d == nullptr)
            return;
        d->unplugNow();
    }
    // Wakes blocked readers so that they return -1 now instead of at their timeout.
    state->inputArrived.notify_all();
}

bool SimHidBackend::replug (const std::string& path)
{
    std::shared_ptr<SimFrameHandler> handler;
    DeviceSpec spec;
    {
        std::lock_guard<std::mutex> lock (state->lock);
        const PluggedDevice* d = state->find (path);
        if (d == nullptr)
            return false;
        // Copied out because plug takes the same lock and then assigns to the device's own spec
        // and handler.
        spec = d->spec;
        handler = d->handler;
    }
    plug (spec, std::move (handler));
    return true;
}

void SimHidBackend::setInitFails (bool fails)
{
    std::lock_guard<std::mutex> lock (state->lock);
    state->initFails = fails;
}

void SimHidBackend::setWriteFailsFromNow (const std::string& path, bool fails)
{
    std::lock_guard<std::mutex> lock (state->lock);
    // Lasts until switched off or until the next plugIn, a finished restart included.
    if (PluggedDevice* d = state->find (path))
        d->writeFails = fails;
}

void SimHidBackend::setLatencyMicros (int micros)
{
    std::lock_guard<std::mutex> lock (state->lock);
    state->latencyMicros = std::max (0, micros);
}

void SimHidBackend::setRecording (bool on)
{
    std::lock_guard<std::mutex> lock (state->lock);
    state->recording = on;
}

void SimHidBackend::setSilentReadsReturnAtOnce (bool atOnce)
{
    std::lock_guard<std::mutex> lock (state->lock);
    state->silentAtOnce = atOnce;
}

void SimHidBackend::queueInputReport (const std::string& path, const std::vector<uint8_t>& report)
{
    {
        std::lock_guard<std::mutex> lock (state->lock);
        PluggedDevice* d = state->find (path);
        if (d == nullptr || ! d->plugged)
            return;
        // Goes to whatever session is current. A report added at the back cannot bring a Restart
        // to the front, so restartWhenDue is not needed.
        d->inputs.push_back ({ padded (report, d->spec.reportSize), Input::Kind::Report });
    }
    state->inputArrived.notify_all();
}

std::vector<std::vector<uint8_t>> SimHidBackend::writtenReports (const std::string& path) const
{
    return state->recordOf (path, &PluggedDevice::written);
}

std::vector<std::vector<uint8_t>> SimHidBackend::receivedFrames (const std::string& path) const
{
    return state->recordOf (path, &PluggedDevice::frames);
}

std::vector<int> SimHidBackend::readTimeouts (const std::string& path) const
{
    return state->recordOf (path, &PluggedDevice::timeouts);
}

std::vector<std::string> SimHidBackend::framingErrors (const std::string& path) const
{
    return state->recordOf (path, &PluggedDevice::errors);
}

int SimHidBackend::openCount (const std::string& path) const
{
    return state->recordOf (path, &PluggedDevice::opens);
}

int SimHidBackend::enumerationCount() const
{
    std::lock_guard<std::mutex> lock (state->lock);
    return state->enumerations;
}

// Touches the records only: plugged state, sessions and queued input stay as they are.
void SimHidBackend::clearRecords()
{
    std::lock_guard<std::mutex> lock (state->lock);
    state->enumerations = 0;
    for (auto& d : state->devices)
    {
        d->written.clear();
        d->frames.clear();
        d->timeouts.clear();
        d->errors.clear();
        d->opens = 0;
    }
}
} // namespace sim
