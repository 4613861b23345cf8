/*
 * Turns stored channel selectors and an LFE channel into routing frames for AES/EBU interfaces
 * with four or eight pairs. The shared base keeps the state, packs it into one bit word and
 * decides between real and cleared routing; the two subclasses fix the pair count and put the word
 * into their own frame format. A change is stored first and sent second, so settings made while
 * the device is offline can go out with a later sendAllSettings. Setup records carry the selectors
 * and the LFE channel under keys that writing and reading share.
 */
#include "AesEbuInterface.h"

#include "DeviceRecord.h"
#include "hnet/Encoders.h"

#include <array>
#include <string>

namespace
{
constexpr const char* kLfeChannelKey = "LFE_Channel";

// "Input1_AES_EBUChannel" .. "Input8_AES_EBUChannel".
std::string selectorKey (int pair)
{
    return "Input" + std::to_string (pair) + "_AES_EBUChannel";
}

// Sent in both routed frames; the cleared frames carry 0x00 in its place.
constexpr uint8_t kRoutedSelection = 0x02;
} // namespace

// ---- the shared base ----

AesEbuInterface::AesEbuInterface (const char* name, int selectors, int defaultLfeChannel)
    : selectorCount (selectors), lfeChannel (defaultLfeChannel)
{
    // Inherited members cannot stand in the initialiser list, so these defaults are assigned here,
    // over whatever DeviceModel set.
    className = name;
    inputMode = kRoutingInputMode;
    groupOn = false;
}

AesEbuInterface::AesEbuInterface (const AesEbuInterface& source, bool withCalibration)
    : DeviceModel (source, withCalibration),
      selectorCount (source.selectorCount),
      lfeChannel (source.lfeChannel),
      optionA (source.optionA),
      optionB (source.optionB),
      optionC (source.optionC)
{
    className = source.className;
}

// The index counts pairs from 1. One outside the interface answers 0, the same value as a pair
// with neither channel selected.
int AesEbuInterface::getAesEbuChannel (int index)
{
    return index >= 1 && index <= selectorCount ? aesEbuChannel[(size_t) (index - 1)] : 0;
}

uint32_t AesEbuInterface::selectorWord() const
{
    // Packs two bits per pair, starting at the last pair so that pair 1 ends in the lowest bits.
    // Selectors 1, 0, 2, 3 give 3, then 14, 56 and 225 (0xE1). Each selector must be 0..3, because
    // the addition carries a larger one into the bits of the next pair.
    uint32_t word = 0;
    for (int pair = selectorCount - 1; pair >= 0; --pair)
        word = (word << 2) + (uint32_t) aesEbuChannel[(size_t) pair];
    return word;
}

uint32_t AesEbuInterface::lfeBit() const
{
    // A channel the interface does not have (a file may hold any number) marks none.
    const bool onInterface = lfeChannel >= 1 && lfeChannel <= 2 * selectorCount;
    // The range test also keeps the shift count within the word; a negative count, or one of 32
    // and more, is undefined in C++.
    return onInterface ? 1u << (lfeChannel - 1) : 0u;
}

void AesEbuInterface::sendRouting()
{
    if (inputMode != kRoutingInputMode)
    {
        sendClearedRouting();
        return;
    }
    // The two frames split the word without overlap: 0xE1 with LFE channel 8 gives 0x61 and 0x80.
    // An LFE channel that no selector picks leaves the second frame at zero.
    const uint32_t word = selectorWord();
    sendRoutingFrames (word & ~lfeBit(), word & lfeBit());
}

// The frames are built from the stored selectors, so noStore together with send repeats the
// earlier routing and does not try out the values passed in. The array must hold at least
// selectorCount entries.
void AesEbuInterface::storeSelectorsAndRoute (const int* selectors, bool send, bool noStore)
{
    if (! noStore)
        for (int i = 0; i < selectorCount; ++i)
            aesEbuChannel[(size_t) i] = selectors[i];
    if (send && isOnline())
        sendRouting();
}

void AesEbuInterface::setInputMode (int mode, bool flagA, bool, bool send, bool noStore)
{
    if (! noStore)
        inputMode = mode;
    // Only modes 0 and 4 send from here, and they clear the routing even with noStore. Switching
    // to mode 3 sends nothing; its routing goes out with the next sent selector change or
    // sendAllSettings.
    if (send && ! flagA && (mode == 0 || mode == 4) && isOnline())
        sendClearedRouting();
}

void AesEbuInterface::sendAllSettings()
{
    if (isOnline())
        sendRouting();
    // Stands outside the online test because it makes its own; handing the stored values back
    // leaves them unchanged.
    setLfeSettings (lfeChannel, 0, optionA, optionB, optionC, false);
}

bool AesEbuInterface::setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                                        bool allDrivers, bool woofer, bool middle, bool tweeter, int level,
                                        int frequency)
{
    // The values fill the argument by position, so their order matters: two swapped bools would
    // still compile.
    return sendOperatingMode ({ generator, pinkNoise, unused, sineTone, measurement, allDrivers, woofer, middle,
                                tweeter, level, frequency });
}

void AesEbuInterface::getLfeSettings (int* channel, int* crossoverHz, int* a, int* b, int* c)
{
    if (channel != nullptr)
        *channel = lfeChannel;
    if (crossoverHz != nullptr)
        *crossoverHz = 0;
    if (a != nullptr)
        *a = optionA;
    if (b != nullptr)
        *b = optionB;
    if (c != nullptr)
        *c = optionC;
}

void AesEbuInterface::setLfeSettings (int channel, int, int newOptionA, int newOptionB, int newOptionC, bool)
{
    // Stored before the online test, so values set offline are kept. The routing frames are not
    // resent here; the next sendRouting uses the new LFE channel.
    lfeChannel = channel;
    optionA = newOptionA;
    optionB = newOptionB;
    optionC = newOptionC;
    if (! isOnline())
        return;
    const bool plus10 = optionA != 0, redirect = optionB != 0;
    // A local copy, so that the lambda captures a plain value and not this.
    const int lfe = lfeChannel;
    // Neither reply is read.
    (void) sendWhenOnline ([=] (HNetMessage& m, uint8_t a) { hnet::encodeBassManagement (m, a, lfe, plus10, redirect); });
    (void) sendWhenOnline ([] (HNetMessage& m, uint8_t a) { hnet::encodeBassManagementTail (m, a); });
}

bool AesEbuInterface::setAutoStandby (int delaySetting, int)
{
    return sendWhenOnline ([delaySetting] (HNetMessage& m, uint8_t a) { hnet::encodeAutoStandbyDelay (m, a, delaySetting); });
}

// Options A, B and C are not written to the record, and readSetupRecord does not set them.
bool AesEbuInterface::writeSetupRecord (juce::OutputStream& out)
{
    using devicerecord::formatInteger;
    writeBlockStart (out);
    writeCommonRecordKeys (out, { CommonKey::Serial, CommonKey::GroupOn, CommonKey::Input });
    for (int pair = 1; pair <= selectorCount; ++pair)
        writeRecordValue (out, selectorKey (pair).c_str(), formatInteger (aesEbuChannel[(size_t) (pair - 1)]));
    writeRecordValue (out, kLfeChannelKey, formatInteger (lfeChannel));
    writeBlockEnd (out);
    return true;
}

bool AesEbuInterface::readSetupRecord (juce::InputStream& in)
{
    const CommonKeySet commonKeys { CommonKey::Serial, CommonKey::Input, CommonKey::GroupOn };
    return readRecordBlock (in, commonKeys, [this] (const juce::String& key, const juce::String& value,
                                                    devicerecord::BlockReader&) {
        if (key == kLfeChannelKey)
        {
            lfeChannel = devicerecord::parseInteger (value);
            return;
        }
        // Bounded by selectorCount, so a four-pair interface drops Input5 to Input8 when a record
        // holds them.
        for (int pair = 1; pair <= selectorCount; ++pair)
            if (key == selectorKey (pair).c_str())
                aesEbuChannel[(size_t) (pair - 1)] = devicerecord::parseInteger (value);
    });
}

// ---- the four-pair interface ----

AesEbuDev::AesEbuDev() : AesEbuInterface (kClassName, 4, 8)
{
}

AesEbuDev::AesEbuDev (const AesEbuDev& source, bool withCalibration) : AesEbuInterface (source, withCalibration)
{
}

void AesEbuDev::setAesEbuChannels (int c1, int c2, int c3, int c4, bool send, bool noStore)
{
    const int selectors[] { c1, c2, c3, c4 };
    storeSelectorsAndRoute (selectors, send, noStore);
}

// Four pairs fill exactly eight bits, so the cast to one byte loses nothing while selectors are
// 0..3. The first byte tells the main frame (0) from the LFE frame (1).
void AesEbuDev::sendRoutingFrames (uint32_t mainChannels, uint32_t lfeChannels)
{
    (void) sendRequestWhenOnline (HNetCommand::InputRouting, { 0x00, kRoutedSelection, 0x00, (uint8_t) mainChannels });
    (void) sendRequestWhenOnline (HNetCommand::InputRouting, { 0x01, kRoutedSelection, 0x00, (uint8_t) lfeChannels });
}

void AesEbuDev::sendClearedRouting()
{
    (void) sendRequestWhenOnline (HNetCommand::InputRouting, { 0x00, 0x00, 0x00, 0x00 });
    (void) sendRequestWhenOnline (HNetCommand::InputRouting, { 0x01, 0x00, 0x00, 0x00 });
}

// ---- the eight-pair interfaces ----

AesEbuDevGen2::AesEbuDevGen2() : AesEbuInterface (kClassName, 8, 16)
{
}

AesEbuDevGen2::AesEbuDevGen2 (const AesEbuDevGen2& source, bool withCalibration)
    : AesEbuInterface (source, withCalibration)
{
}

void AesEbuDevGen2::setAesEbuChannels8 (int c1, int c2, int c3, int c4, int c5, int c6, int c7, int c8, bool send,
                                        bool noStore)
{
    const int selectors[] { c1, c2, c3, c4, c5, c6, c7, c8 };
    storeSelectorsAndRoute (selectors, send, noStore);
}

// Eight pairs need 16 bits, hence the wide frame; the mask limits the word to that width.
void AesEbuDevGen2::sendRoutingFrames (uint32_t mainChannels, uint32_t lfeChannels)
{
    (void) sendWhenOnline ([=] (HNetMessage& m, uint8_t a) { hnet::encodeRoutingGen2 (m, a, 0x00, kRoutedSelection, mainChannels & 0xFFFF); });
    (void) sendWhenOnline ([=] (HNetMessage& m, uint8_t a) { hnet::encodeRoutingGen2 (m, a, 0x01, kRoutedSelection, lfeChannels & 0xFFFF); });
}

void AesEbuDevGen2::sendClearedRouting()
{
    (void) sendWhenOnline ([] (HNetMessage& m, uint8_t a) { hnet::encodeRoutingGen2 (m, a, 0x00, 0x00, 0); });
    (void) sendWhenOnline ([] (HNetMessage& m, uint8_t a) { hnet::encodeRoutingGen2 (m, a, 0x01, 0x00, 0); });
}
