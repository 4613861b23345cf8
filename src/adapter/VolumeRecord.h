#pragma once

#include "FieldChanges.h"
#include "Z120Records.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

// The reference controller's volume record. Several threads store it: the poll passing the
// controller's own keys and knob on, MIDI, the windows, the group push. Each field carries the
// order of the store that last changed it (and the thread that made it), so that
// - a copy taken out of it knows which of its fields were stored since (Z120VolumeSettings::takenAt):
//   a set leaves those as stored rather than sending an older value back;
// - a query knows which fields a store made after the controller answered changed: for those the
//   reply is older than the record.
// Read and stored under the records mutex, like every GuardedRecord.
class VolumeRecord
{
public:
    enum Field { level, max, ref, start, mute, dim, presetLevel, presetState, fieldCount };

    // Each field with its member, in the order of Field: the one list of the record's fields, so
    // that every field is stamped, kept and stored alike.
    template <class Visit>
    static constexpr void forEachField (Visit&& visit)
    {
        visit (level, &Z120VolumeSettings::level);
        visit (max, &Z120VolumeSettings::max);
        visit (ref, &Z120VolumeSettings::ref);
        visit (start, &Z120VolumeSettings::start);
        visit (mute, &Z120VolumeSettings::mute);
        visit (dim, &Z120VolumeSettings::dim);
        visit (presetLevel, &Z120VolumeSettings::presetLevel);
        visit (presetState, &Z120VolumeSettings::presetState);
    }

    struct Stamp
    {
        uint64_t order = 0;     // the store count after the store that changed the field; 0 never changed
        std::thread::id by;     // the thread that made that store
    };
    using Stamps = std::array<Stamp, fieldCount>;

    // The value with its stamps and the store count, taken in one step.
    struct Snapshot
    {
        Z120VolumeSettings value;
        Stamps stamps;
        uint64_t stores = 0;
    };

    VolumeRecord() = default;
    VolumeRecord (const VolumeRecord&) = delete;
    VolumeRecord& operator= (const VolumeRecord&) = delete;

    // A copy that remembers when it was taken.
    Z120VolumeSettings get() const
    {
        std::lock_guard<std::mutex> lock (settingsRecordsMutex());
        Z120VolumeSettings copy (value);
        copy.takenAt = stores;
        return copy;
    }

    Snapshot snapshot() const
    {
        std::lock_guard<std::mutex> lock (settingsRecordsMutex());
        Snapshot s { value, stamps, stores };
        s.value.takenAt = stores;
        return s;
    }

    void set (const Z120VolumeSettings& record)
    {
        update ([&record] (Z120VolumeSettings& now) { now = record; });
    }

    // Changes fields in one step, so that a store on another thread between a copy and its store
    // cannot be lost. `change` only assigns fields: it runs under the records mutex.
    template <class Change>
    void update (Change&& change)
    {
        updateSeeing ([&change] (Z120VolumeSettings& now, const Stamps&) { change (now); });
    }

    // As update, with the stamps as they are before the change handed to `change` as well.
    template <class Change>
    void updateSeeing (Change&& change)
    {
        std::lock_guard<std::mutex> lock (settingsRecordsMutex());
        const Z120VolumeSettings before (value);
        change (value, static_cast<const Stamps&> (stamps));
        value.takenAt = Z120VolumeSettings::kWhole;
        ++stores;
        const Stamp stamp { stores, std::this_thread::get_id() };
        forEachField ([&] (Field field, auto member) {
            if (fieldchanges::differs (before.*member, value.*member))
                stamps[(size_t) field] = stamp;
        });
    }

    // Whether a store made since the copy was taken changed the field (never for a copy meant whole).
    bool storedSince (Field field, const Z120VolumeSettings& copy) const
    {
        std::lock_guard<std::mutex> lock (settingsRecordsMutex());
        return copy.takenAt != Z120VolumeSettings::kWhole && stamps[(size_t) field].order > copy.takenAt;
    }

    static Z120VolumeSettings newerOverLocked (const Z120VolumeSettings& copy, const Z120VolumeSettings& stored, const Stamps& storedStamps)
    {
        Z120VolumeSettings result = copy;
        if (copy.takenAt == Z120VolumeSettings::kWhole)
            return result;
        forEachField ([&] (Field field, auto member) {
            if (storedStamps[(size_t) field].order > copy.takenAt)
                result.*member = stored.*member;
        });
        return result;
    }

    // How often the record was stored.
    uint64_t storeCount() const
    {
        std::lock_guard<std::mutex> lock (settingsRecordsMutex());
        return stores;
    }

private:
    Z120VolumeSettings value;
    Stamps stamps {};
    uint64_t stores = 0;
};

namespace volumerecordcheck
{
// Stands for a value of any type in a braced list.
struct AnyValue
{
    template <class T>
    constexpr operator T() const { return T {}; }
};

template <class Aggregate, class Indices, class = void>
struct TakesValues : std::false_type {};
template <class Aggregate, size_t... I>
struct TakesValues<Aggregate, std::index_sequence<I...>, std::void_t<decltype (Aggregate { ((void) I, AnyValue {})... })>>
    : std::true_type {};

// How many values the aggregate's braced list takes at most: one a field (an array field takes
// one an element).
template <class Aggregate, size_t counted = 0>
constexpr size_t fieldsOf()
{
    if constexpr (TakesValues<Aggregate, std::make_index_sequence<counted + 1>>::value)
        return fieldsOf<Aggregate, counted + 1>();
    else
        return counted;
}
} // namespace volumerecordcheck

// Every field of Z120VolumeSettings but the copy's mark has its Field, and forEachField visits
// them all, distinct members in the order of Field: a field added to the struct and not to the
// list, or one left out of or repeated in the list, stops this from compiling.
static_assert (volumerecordcheck::fieldsOf<Z120VolumeSettings>() == VolumeRecord::fieldCount + 1,
               "Z120VolumeSettings has a field without its VolumeRecord::Field");
static_assert ([] {
    double Z120VolumeSettings::* doubles[VolumeRecord::fieldCount] {};
    bool Z120VolumeSettings::* bools[VolumeRecord::fieldCount] {};
    size_t visits = 0, doubleCount = 0, boolCount = 0;
    bool listed = true;
    const auto seen = [] (const auto& members, size_t count, auto member) {
        for (size_t i = 0; i < count; ++i)
            if (members[i] == member)
                return true;
        return false;
    };
    VolumeRecord::forEachField ([&] (VolumeRecord::Field field, auto member) {
        listed = listed && (size_t) field == visits;
        if constexpr (std::is_same_v<decltype (member), double Z120VolumeSettings::*>)
        {
            listed = listed && ! seen (doubles, doubleCount, member);
            doubles[doubleCount++] = member;
        }
        else
        {
            listed = listed && ! seen (bools, boolCount, member);
            bools[boolCount++] = member;
        }
        ++visits;
    });
    return listed && visits == VolumeRecord::fieldCount;
}(), "VolumeRecord::forEachField leaves out, repeats or reorders a field");
