#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// What the program knows about a device from its model code or from the class name of its model.
// Behaviour that depends on the device family asks here and never spells a model code itself.
//
// Model codes are compared as whole texts, exactly and case-sensitively, unless a rule says it
// looks for a part of the code ("contains", still case-sensitive) or ignores case. Rules that are
// tried in order are kept as ordered tables: the first match decides.
//
// A new model code is one row of the code table in ModelCatalogue.cpp; a new rule over model
// codes is one Capability and its flag on the rows it covers.
class ModelCatalogue
{
public:
    // Class names of the device models, as the "Class:" lines of a setup file write them.
    static constexpr const char* kTwowayGen1 = "TwowayGen1";
    static constexpr const char* kTwowayGen2 = "TwowayGen2";
    static constexpr const char* kThreewayGen1 = "ThreewayGen1";
    static constexpr const char* kThreewayGen1_1 = "ThreewayGen1_1";
    static constexpr const char* kThreewayGen2 = "ThreewayGen2";
    static constexpr const char* kTEMonitorGen1 = "TEMonitorGen1";
    static constexpr const char* kSubwooferGen1 = "SubwooferGen1";
    static constexpr const char* kTESubwooferGen1 = "TESubwooferGen1";
    static constexpr const char* kSubwooferGen2 = "SubwooferGen2";
    static constexpr const char* kAesEbuDev = "AesEbuDev";
    static constexpr const char* kAesEbuDevGen2 = "AesEbuDevGen2";
    static constexpr const char* kWooferExtensionGen2 = "WooferExtensionGen2";
    static constexpr const char* kUnKnowDevice = "UnKnowDevice";

    // The "ways" type codes of a node.
    static constexpr const char* kTypeSubwoofer = "1";
    static constexpr const char* kTypeTwoway = "2";
    static constexpr const char* kTypeThreeway = "3";
    static constexpr const char* kTypeWooferSystemMember = "4";
    static constexpr const char* kTypeAesEbuInterface = "9";

    // The model code of one output channel of a TE subwoofer system; such a node has no address
    // of its own and is told apart by this code alone.
    static constexpr const char* kTeChannelCode = "TE Monitor";
    // The model code of the TE subwoofer whose eight output channels are nodes of their own.
    static constexpr const char* kTeSubwooferCode = "TE615A";
    // A printed serial number that contains this code is cut to begin at it.
    static constexpr const char* kSerialTrimmedModelCode = "V870A";
    // The AES/EBU interfaces by their codes: four channel pairs, eight pairs, and eight pairs
    // with a web page of its own.
    static constexpr const char* kFourPairInterfaceCode = "Z110A";
    static constexpr const char* kEightPairInterfaceCode = "Z110B";
    static constexpr const char* kWebPageInterfaceCode = "Z130A";
    // The model code the reference controller at address 1 is given when it connects.
    static constexpr const char* kReferenceControllerModelCode = "Z120A";
    // The family name of the two-box system, and its two halves: a code containing the first
    // half's code is the upper half,
    // one containing the second the lower half.
    static constexpr const char* kTwoBoxFamily = "V870";
    static constexpr const char* kTwoBoxUpperHalf = "RIDU870Z";
    static constexpr const char* kTwoBoxLowerHalf = "DUZI870D";

    // Rules over the exact model code. Each is true for the codes whose rows carry its flag.
    enum class Capability : uint32_t
    {
        Known = 1u << 0,                      // a device the program takes into the network
        StoredSwitch = 1u << 1,               // back-panel stored switch (isStoredSwitchOn)
        OptionalGain = 1u << 2,               // optional gain (setOptionalGain / getOptionalGain)
        WooferMemberOnDiscovery = 1u << 3,    // discovery gives the woofer-system member type
        SubwooferOnDiscovery = 1u << 4,       // discovery gives the subwoofer type
        WooferMemberByVersion = 1u << 5,      // a version reply gives the woofer-system member type
        AesEbuInterfaceByVersion = 1u << 6,   // a version reply gives the AES/EBU interface type
        MutedThroughLevel = 1u << 7,          // muted by a level of -120 dB, not by the mute frame
        OutOfGroupOnAnalog = 1u << 8,         // analog group: out of the group, input 0
        OutOfGroupOnDigital = 1u << 9,        // digital group: out of the group, input 0
        InGroupOnDigitalInput3 = 1u << 10,    // digital group: input 3, in the group
        DigitalInput3 = 1u << 11,             // digital group: input 3
        PlacedSubwooferChannel3 = 1u << 12,   // placing: pair 0, channels (3, 0, 0, 0), in the group
        PlacedAllChannels3 = 1u << 13,        // placing: pair 0, channels (3, 3, 3, 3), out of the group
        PlacedInterface4Channels3 = 1u << 14, // placing: channels (3, 3, 3, 3), out of the group
        PlacedInterface8Channels3 = 1u << 15, // placing: eight channels 3, out of the group
        PlacedAlsoChannel3 = 1u << 16,        // placing: channels (3, 0, 0, 0) after the side channel
        TogglesOnlyInAnalogGroup = 1u << 17,  // membership toggles only while the group is analog
        X610Node = 1u << 18,                  // what hasX610Node looks for; its AES/EBU selector assigns no channel
        ExtendedPhaseLinearity = 1u << 19,    // offers extended phase linearity (the group's delay compensation)
        AnalogOutputHighPass = 1u << 20,      // a subwoofer that can high-pass its analog outputs at 85 Hz
        WooferSystemMainUnit = 1u << 21,      // a monitor that pairs with a woofer extension as its main unit
        CompactInfoPopup = 1u << 22,          // its information popup is the compact one
        WooferSystemPartner = 1u << 23,       // offered as a woofer unit's partner in its settings dialog
    };

    // Rules over the class name of a node's model (exact, case-sensitive).
    enum class ClassTrait : uint32_t
    {
        StatusRecords = 1u << 0,     // identity by version request; ping replies carry status records
        StateCodeGate = 1u << 1,     // mute and LED frames only while the device state code is 1
        Gen1Firmware = 1u << 2,      // updated by the first-generation firmware updater
        Gen2Firmware = 1u << 3,      // updated by the second-generation firmware updater
        SignalSensing = 1u << 4,     // reports its input level, so the auto power-off can judge its signal
    };

    // How a group sets the AES/EBU channels of a member it creates for a code.
    enum class MemberChannels
    {
        None,          // no channels are set
        NodeChannel,   // (the node's first channel, 0, 0, 0)
        Zero,          // (0, 0, 0, 0)
        Three,         // (3, 0, 0, 0)
        AllThree,      // (3, 3, 3, 3)
    };

    struct ModelEntry
    {
        const char* modelCode;
        const char* className;
        MemberChannels memberChannels;
        uint32_t capabilities;
    };

    struct ClassEntry
    {
        const char* className;
        uint32_t traits;
    };

    // Every model code, grouped by class, with its class and flags.
    static const std::vector<ModelEntry>& modelEntries();
    // Every class name a setup file may name, UnKnowDevice last.
    static const std::vector<ClassEntry>& classEntries();

    // The row of a model code; null for a code the program has no row for.
    static const ModelEntry* find (const juce::String& modelCode);

    // The class that stands for a model code; UnKnowDevice for any other code.
    static const char* classFor (const juce::String& modelCode);
    static MemberChannels memberChannelsFor (const juce::String& modelCode);

    static bool has (const juce::String& modelCode, Capability capability);
    static bool hasTrait (const juce::String& className, ClassTrait trait);

    static bool isTeChannel (const juce::String& modelCode);
    // Exactly the TE subwoofer code: the device that brings its eight channel nodes along.
    static bool hasTeChannels (const juce::String& modelCode);
    // Contains "TE615": a TE subwoofer, whose measurement silences every other device.
    static bool namesTeSubwooferFamily (const juce::String& modelCode);
    // Exactly the reference controller's model code.
    static bool isReferenceController (const juce::String& modelCode);
    // Contains "Z110" or "Z130".
    static bool namesAesEbuInterfaceFamily (const juce::String& modelCode);
    // Contains "N920": the main unit of a woofer system.
    static bool namesWooferSystemFamily (const juce::String& modelCode);
    // Exactly one of the monitor codes that form a woofer system with a woofer extension.
    static bool isWooferSystemMainUnit (const juce::String& modelCode);
    // Exactly one of the monitor codes a woofer unit's settings dialog offers as its partner:
    // the main units and the upper box of the two-box system.
    static bool isWooferSystemPartnerChoice (const juce::String& modelCode);
    // Contains "N920", "V825", "V835", "V845" or "V855": a tile the calibration page offers as
    // one half of a woofer system to calibrate.
    static bool namesWooferCalibrationCandidate (const juce::String& modelCode);
    // Exactly one of the codes whose information popup is the compact one.
    static bool usesCompactInfoPopup (const juce::String& modelCode);
    // A V870 box or one of its halves: the code contains "V870", the upper-half or the
    // lower-half code. Every rule that looks for a V870 in a model code asks this.
    static bool isTwoBoxSystem (const juce::String& modelCode);
    // Contains the upper-half or the lower-half code of the two-box system.
    static bool isTwoBoxUpperHalf (const juce::String& modelCode);
    static bool isTwoBoxLowerHalf (const juce::String& modelCode);
    // The printed serial number of the other half of a two-box system: "TOP" replaced by "BTM"
    // for an upper half, "BTM" by "TOP" for a lower half. Empty for any other code and for an
    // empty serial number.
    static juce::String otherHalfSerialNumber (const juce::String& modelCode, const juce::String& serialNumber);
    // Phase alignment of a subwoofer with its loudspeaker (exact codes). A V810A whose DSP build
    // is at most 1675 plays in phase without the half-turn the others need.
    static bool playsAlignmentInPhase (const juce::String& modelCode, int dspBuild);
    // The T665A: its alignment delay is one millisecond shorter than other subwoofers'.
    static bool isEarlierAlignmentSubwoofer (const juce::String& modelCode);
    // The Q540A: the subwoofer's alignment delay with it is one millisecond shorter than with the
    // other loudspeakers that are not of the second generation.
    static bool isNearerAlignmentLoudspeaker (const juce::String& modelCode);

    // Rules over the class name of a node's model.
    // SubwooferGen2, SubwooferGen1 and TESubwooferGen1.
    static bool isSubwooferClass (const juce::String& className);
    // TwowayGen2 and ThreewayGen2.
    static bool isSecondGenerationLoudspeakerClass (const juce::String& className);
    // AesEbuDev and AesEbuDevGen2.
    static bool isAesEbuInterfaceClass (const juce::String& className);
    // SubwooferGen1, TESubwooferGen1 and TEMonitorGen1: they leave an analog group when toggled.
    static bool leavesAnalogGroupWhenToggled (const juce::String& className);
    // The AES/EBU type an interface class gives the group's subwoofers: 1 AesEbuDev, 2 AesEbuDevGen2,
    // 0 for every other class.
    static int aesEbuInterfaceType (const juce::String& className);

    // The type a discovered device is given in place of the one it reported; empty keeps the
    // reported type.
    static juce::String typeOnDiscovery (const juce::String& modelCode);
    // The type a version reply is given in place of the one it carried; empty keeps it.
    static juce::String typeAfterVersionReply (const juce::String& modelCode);

    // The picture key of a node of this type and model code; empty where the node keeps the key
    // it has.
    static juce::String pictureKeyFor (const juce::String& type, const juce::String& modelCode);

    // ---- the optimisers' names (ModelCatalogueCalibration.cpp) ----
    // The model names the optimiser input files use for the adapter at address 1.
    static constexpr const char* kUsbAdapterModelCode = "Z105-416";
    // The model name the cloud optimiser knows a device by: the code itself, or the name that
    // stands for a family of codes.
    static juce::String optimiserModelName (const juce::String& modelCode);
    // The model whose measurement data the local optimiser uses for a device: the first exact
    // match of an ordered table, else the code itself.
    static juce::String referenceModel (const juce::String& modelCode);
    // The processing latency in seconds calibration assumes for a model whose own latency
    // query failed; false for a code with no such value.
    static bool fallbackLatency (const juce::String& modelCode, double& seconds);
};
