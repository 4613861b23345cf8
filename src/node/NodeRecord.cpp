#include "NodeRecord.h"
#include "TextMatch.h"

#include "devices/DeviceModel.h"
#include "hnet/hovHNetEngine.h"

#include <algorithm>
#include <limits>

namespace
{
using nodetext::isOneOf;

const char* const kTeChannelCode = "TE Monitor";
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

bool NodeRecord::initFromNetwork (int64_t id)
{
    uniqueId_ = id;
    if (! readIdentity() || ! isKnownModel())
        return false;

    if (modelCode_.contains ("Z110") || modelCode_.contains ("Z130"))
        type_ = "9";
    else if (isOneOf (modelCode_, { "N920A", "N910A", "DUZI870D" }))
        type_ = "4";
    else if (modelCode_ == "T630A")
        type_ = "1";

    name_ = modelCode_ + " - " + juce::String (uniqueId_);
    online_ = true;
    ring_ = index_ = -1;
    layer_ = 1;
    return true;
}

bool NodeRecord::initTeChannel (int64_t id)
{
    uniqueId_ = id;
    modelCode_ = kTeChannelCode;
    type_ = "2";
    hardwareVersion_ = microVersion_ = dspVersion_ = "0001";
    pictureKey_ = "TwowayV000";
    name_ = juce::String (kTeChannelCode) + " - " + juce::String (uniqueId_);
    online_ = true;
    ring_ = index_ = -1;
    layer_ = 1;
    return true;
}

void NodeRecord::setAddress (int newAddress)
{
    if (address_ != 0 && address_ != newAddress && engine_ != nullptr
        && engine_->getUniqueId (address_) == (uint32_t) uniqueId_)
        engine_->setUniqueId (address_, 0);

    if (model_ != nullptr)
        model_->setAddress (newAddress);

    if (newAddress == address_)
        return;
    address_ = newAddress;
    if (newAddress != 0)
        readIdentity();
}

juce::String NodeRecord::serialText()
{
    serialText_ = juce::String (uniqueId_);
    if (isTeChannel())
        serialText_ << "_TE_" << ((juce::int64) teOutput_ + 1) / 2 << (teOutput_ % 2 != 0 ? "A" : "B");
    return serialText_;
}

juce::String NodeRecord::className() const
{
    return model_ != nullptr ? model_->getClassName() : juce::String();
}

bool NodeRecord::inGroup() const
{
    return model_ != nullptr && model_->getGroupOn();
}

void NodeRecord::applyModelDefaults()
{
    if (address_ == 0 || model_ == nullptr)
        return;
    model_->setModelCode (modelCode_);
    model_->sendAllSettings();
}

bool NodeRecord::ensureCrossoverSent()
{
    if (crossoverSent_)
        return true;
    if (model_ == nullptr)
        return false;
    int stored = 0;
    model_->getCrossoverFrequency (&stored);
    if (model_->setCrossoverFrequency (stored, true))
        crossoverSent_ = true;
    return crossoverSent_;
}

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

bool NodeRecord::isTeChannel() const
{
    return modelCode_ == kTeChannelCode;
}

bool NodeRecord::isKnownModel() const
{
    return isOneOf (modelCode_,
                    { "Q530A", "Q530AC", "Q535A", "Q540A", "Q550A", "Q560A", "Q560AC", "Q560CF", "Q560DF", "Q570A",
                      "T610A", "TE615A", "TE Monitor", "T620A", "T625A", "T630A", "T640A", "T650A", "T655A", "T660A",
                      "T665A", "U730A", "U740A", "U750A", "V810A", "V820A", "V830A", "V840A", "V845A", "X610A",
                      "Z110A", "Z110B", "Z130A", "Q510C", "Y900A", "Q520A", "Q580A", "V856A", "V825A", "V835A",
                      "V845B", "V855A", "N920A", "N910A", "R715B", "R715R", "R715", "RIDU870Z", "DUZI870D" });
}

bool NodeRecord::hasStoredSwitch() const
{
    return isOneOf (modelCode_,
                    { "Q560CF", "Q560DF", "T610A", "TE615A", "T620A", "T625A", "T640A", "T650A", "T655A", "T660A",
                      "U730A", "U740A", "U750A", "V830A", "V840A", "V845A", "V845B", "V825A", "V835A", "V855A",
                      "Q510C", "Y900A", "Q520A", "Q580A", "V856A", "R715B", "R715R", "R715" });
}

bool NodeRecord::hasOptionalGain() const
{
    return isOneOf (modelCode_, { "V845A", "Q550A", "Q560A", "Q530A", "Q530AC", "Q540A", "Q535A", "Y900A", "T660A",
                                  "T665A", "N920A", "N910A", "V845B", "V855A", "RIDU870Z", "DUZI870D" });
}

bool NodeRecord::isAddressed() const
{
    return address_ != 0 && engine_ != nullptr && engine_->getUniqueId (address_) == (uint32_t) uniqueId_;
}

bool NodeRecord::isModelOnline() const
{
    return model_ != nullptr && model_->isOnline();
}
