/*
 * Sets up a record's identity and keeps its address in step with the engine's table and the
 * attached model. A record starts either from identity data read off the network or, for a TE
 * channel, from fixed values. Its traits are looked up by the current model code at each call, so
 * they follow a changed code.
 */
#include "NodeRecord.h"

#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "hnet/hovHNetEngine.h"

#include <algorithm>
#include <limits>

namespace
{
using Capability = ModelCatalogue::Capability;
} // namespace

NodeRecord::NodeRecord() : message (std::make_unique<HNetMessage>())
{
}

// The message first, then the updaters; the texts go with the members afterwards.
NodeRecord::~NodeRecord()
{
    message.reset();
    updaterGen1_.reset();
    updaterGen2_.reset();
}

bool NodeRecord::initFromNetwork (int64_t id, int address)
{
    // Stored before the read because a device without an address is asked by its id alone. It
    // stays set even when the method returns false. The address parameter serves this read only
    // and is not stored here.
    uniqueId_ = id;
    if (! readIdentityFrom (address) || ! isKnownModel())
        return false;

    const juce::String discoveredType = ModelCatalogue::typeOnDiscovery (modelCode_.get());
    if (discoveredType.isNotEmpty())
        type_ = discoveredType;

    name_ = modelCode_.get() + " - " + juce::String (uniqueId_);
    online_ = true;
    seen_ = true;
    ring_ = index_ = -1;
    layer_ = 1;
    return true;
}

bool NodeRecord::initTeChannel (int64_t id)
{
    uniqueId_ = id;
    modelCode_ = ModelCatalogue::kTeChannelCode;
    type_ = ModelCatalogue::kTypeTwoway;
    hardwareVersion_ = microVersion_ = dspVersion_ = "0001";
    pictureKey_ = "TwowayV000";
    name_ = juce::String (ModelCatalogue::kTeChannelCode) + " - " + juce::String (uniqueId_);
    online_ = true;
    ring_ = index_ = -1;
    layer_ = 1;
    return true;
}

void NodeRecord::setAddress (int newAddress)
{
    // Clears the old entry only while it still holds this node's id; otherwise another device now
    // owns that address. This must come before address_ is overwritten.
    if (address_ != 0 && address_ != newAddress && engine_ != nullptr
        && engine_.load()->getUniqueId (address_) == (uint32_t) uniqueId_)
        engine_.load()->setUniqueId (address_, 0);

    // Done ahead of the early return, so a model attached since the last call gets the address
    // even when the record's own is unchanged.
    if (model_ != nullptr)
        model_.load()->setAddress (newAddress);

    if (newAddress == address_)
        return;
    address_ = newAddress;
    if (newAddress != 0)
        (void) readIdentity();   // unread texts stay as they were
}

juce::String NodeRecord::serialText()
{
    juce::String text (uniqueId_.load());
    // Outputs pair up under one number: 1 gives _TE_1A, 2 gives _TE_1B, 3 gives _TE_2A. The sum is
    // widened so the largest int cannot overflow.
    if (isTeChannel())
        text << "_TE_" << ((juce::int64) teOutput_ + 1) / 2 << (teOutput_ % 2 != 0 ? "A" : "B");
    serialText_ = text;
    return text;
}

juce::String NodeRecord::className() const
{
    return model_ != nullptr ? model_.load()->getClassName() : juce::String();
}

bool NodeRecord::inGroup() const
{
    return model_ != nullptr && model_.load()->getGroupOn();
}

void NodeRecord::applyModelDefaults()
{
    if (address_ == 0 || model_ == nullptr)
        return;
    model_.load()->setModelCode (modelCode_.get());
    model_.load()->sendAllSettings();
}

bool NodeRecord::ensureCrossoverSent()
{
    // After one successful send later calls return at once; a failed send leaves the flag false,
    // so the next call tries again.
    if (crossoverSent_)
        return true;
    if (model_ == nullptr)
        return false;
    int stored = 0;
    model_.load()->getCrossoverFrequency (&stored);
    if (model_.load()->setCrossoverFrequency (stored, true))
        crossoverSent_ = true;
    return crossoverSent_;
}

// Flattens ring and index into one number: ring 3, index 4 gives 20 + 4 = 24. Results stay
// distinct while the index fits the gap to the next offset, such as 0 to 5 in ring 1. Any ring
// outside 1 to 5 adds nothing, so an unplaced node gives -1.
int NodeRecord::layoutPositionIndex() const
{
    int offset = 0;
    switch (ring_)
    {
        case 1: offset = 2; break;
        case 2: offset = 8; break;
        case 3: offset = 20; break;
        case 4: offset = 39; break;
        case 5: offset = 63; break;
        default: break;
    }
    // The index may come from a file as anything up to the int limit.
    return (int) std::min<juce::int64> ((juce::int64) index_ + offset, std::numeric_limits<int>::max());
}

std::array<int, 4> NodeRecord::statusWords() const
{
    // Each word is loaded atomically but the four are not read as a unit, so a poll may change
    // some in between.
    return { statusWords_[0].load(), statusWords_[1].load(), statusWords_[2].load(), statusWords_[3].load() };
}

bool NodeRecord::isTeChannel() const
{
    return ModelCatalogue::isTeChannel (modelCode_.get());
}

bool NodeRecord::isKnownModel() const
{
    return ModelCatalogue::has (modelCode_.get(), Capability::Known);
}

bool NodeRecord::hasStoredSwitch() const
{
    return ModelCatalogue::has (modelCode_.get(), Capability::StoredSwitch);
}

bool NodeRecord::hasOptionalGain() const
{
    return ModelCatalogue::has (modelCode_.get(), Capability::OptionalGain);
}

bool NodeRecord::isAddressed() const
{
    return address_ != 0 && engine_ != nullptr && engine_.load()->getUniqueId (address_) == (uint32_t) uniqueId_;
}

bool NodeRecord::isModelOnline() const
{
    return model_ != nullptr && model_.load()->isOnline();
}
