/*
 * Answers questions about a device from two constant tables, one keyed by model code and one by
 * class name. Most queries about a model code go through a single exact lookup and then read a
 * class, a channel setting or one flag bit from the row found. A second group of rules does not
 * use the rows: it looks for a part of the code, or compares it with one fixed code, so it can
 * also match codes that have no row. Picture keys come from a third table whose rows are tried in
 * order. The tables are built on first use and not changed afterwards, so the calls need no set
 * order.
 */
#include "ModelCatalogue.h"

namespace
{
using Capability = ModelCatalogue::Capability;
using ClassTrait = ModelCatalogue::ClassTrait;
using MemberChannels = ModelCatalogue::MemberChannels;

// The enums are scoped and do not convert to integers on their own, so the flags pass through here
// before they can be combined with |. OptionalGain, for instance, is 1u << 2 and comes out as 4.
constexpr uint32_t bit (Capability capability)
{
    return static_cast<uint32_t> (capability);
}

// The overload for class traits; the argument's enum type picks the right one.
constexpr uint32_t bit (ClassTrait trait)
{
    return static_cast<uint32_t> (trait);
}

// These short names keep the table rows readable. The capabilities fill bits 0 to 23 of the 32-bit
// word, which leaves bits 24 to 31 for new ones; each needs its own bit, or two rules would answer
// together.
constexpr uint32_t kKnown = bit (Capability::Known);
constexpr uint32_t kStoredSwitch = bit (Capability::StoredSwitch);
constexpr uint32_t kOptionalGain = bit (Capability::OptionalGain);
constexpr uint32_t kWooferMemberOnDiscovery = bit (Capability::WooferMemberOnDiscovery);
constexpr uint32_t kSubwooferOnDiscovery = bit (Capability::SubwooferOnDiscovery);
// Separate from the discovery flag because the two moments can differ: RIDU870Z carries this one
// without kWooferMemberOnDiscovery, so its type changes with the version reply and not before.
constexpr uint32_t kWooferMemberByVersion = bit (Capability::WooferMemberByVersion);
constexpr uint32_t kAesEbuInterfaceByVersion = bit (Capability::AesEbuInterfaceByVersion);
constexpr uint32_t kMutedThroughLevel = bit (Capability::MutedThroughLevel);
constexpr uint32_t kOutOfGroupOnAnalog = bit (Capability::OutOfGroupOnAnalog);
constexpr uint32_t kOutOfGroupOnDigital = bit (Capability::OutOfGroupOnDigital);
// A row carries this flag or kDigitalInput3, not both; the difference is whether the rule also
// puts the member in the group.
constexpr uint32_t kInGroupOnDigitalInput3 = bit (Capability::InGroupOnDigitalInput3);
constexpr uint32_t kDigitalInput3 = bit (Capability::DigitalInput3);
// The five placing flags from here to kPlacedAlsoChannel3 exclude one another: no row carries more
// than one of them.
constexpr uint32_t kPlacedSubwooferChannel3 = bit (Capability::PlacedSubwooferChannel3);
constexpr uint32_t kPlacedAllChannels3 = bit (Capability::PlacedAllChannels3);
constexpr uint32_t kPlacedInterface4Channels3 = bit (Capability::PlacedInterface4Channels3);
constexpr uint32_t kPlacedInterface8Channels3 = bit (Capability::PlacedInterface8Channels3);
constexpr uint32_t kPlacedAlsoChannel3 = bit (Capability::PlacedAlsoChannel3);
constexpr uint32_t kTogglesOnlyInAnalogGroup = bit (Capability::TogglesOnlyInAnalogGroup);
constexpr uint32_t kX610Node = bit (Capability::X610Node);
constexpr uint32_t kExtendedPhaseLinearity = bit (Capability::ExtendedPhaseLinearity);
constexpr uint32_t kAnalogOutputHighPass = bit (Capability::AnalogOutputHighPass);
constexpr uint32_t kWooferSystemMainUnit = bit (Capability::WooferSystemMainUnit);
constexpr uint32_t kCompactInfoPopup = bit (Capability::CompactInfoPopup);
constexpr uint32_t kWooferSystemPartner = bit (Capability::WooferSystemPartner);

// Trait bits start again at bit 0, so kStatusRecords has the same value as kKnown. Both sets are
// plain uint32_t and the compiler will not notice a mix-up: these belong in classEntries, the ones
// above in modelEntries.
constexpr uint32_t kStatusRecords = bit (ClassTrait::StatusRecords);
constexpr uint32_t kStateCodeGate = bit (ClassTrait::StateCodeGate);
constexpr uint32_t kGen1Firmware = bit (ClassTrait::Gen1Firmware);
constexpr uint32_t kGen2Firmware = bit (ClassTrait::Gen2Firmware);
constexpr uint32_t kSignalSensing = bit (ClassTrait::SignalSensing);

// How a picture rule compares its parts with the model code. TwoBoxSystem and Anything do not read
// the parts, so their rules leave the list empty.
enum class Match
{
    Contains,           // any part is in the code
    EqualsIgnoringCase, // the code is one of the parts, without regard to case
    TwoBoxSystem,       // a V870 box or one of its halves (isTwoBoxSystem)
    Anything,
};

// One picture-key rule: for nodes of `type` whose code matches, the key.
struct PictureRule
{
    // One of the node type codes, which are texts such as "3" and not numbers.
    const char* type;
    Match match;
    std::vector<const char*> parts;
    const char* key;
};

// Tests the model code alone; pictureKeyFor has already compared the type.
bool matches (const PictureRule& rule, const juce::String& modelCode)
{
    switch (rule.match)
    {
        case Match::Anything: return true;
        // Asks the shared rule instead of listing parts, because the codes of the two halves do
        // not contain the family name.
        case Match::TwoBoxSystem: return ModelCatalogue::isTwoBoxSystem (modelCode);
        case Match::Contains:
            for (const char* part : rule.parts)
                if (modelCode.contains (part))
                    return true;
            // Also the result for a rule with an empty parts list, so a catch-all row must use
            // Match::Anything.
            return false;
        case Match::EqualsIgnoringCase:
            for (const char* part : rule.parts)
                if (modelCode.equalsIgnoreCase (part))
                    return true;
            return false;
    }
    // The switch handles each enumerator and returns from it, so this line serves only a value
    // outside the enum.
    return false;
}

// Tried in order; the first rule of the node's type that matches decides. A type without a
// matching rule keeps its key.
const std::vector<PictureRule>& pictureRules()
{
    using M = Match;
    // Short names for the type codes, so that each rule below fits on one line.
    constexpr const char* t1 = ModelCatalogue::kTypeSubwoofer;
    constexpr const char* t2 = ModelCatalogue::kTypeTwoway;
    constexpr const char* t3 = ModelCatalogue::kTypeThreeway;
    constexpr const char* t4 = ModelCatalogue::kTypeWooferSystemMember;
    constexpr const char* t9 = ModelCatalogue::kTypeAesEbuInterface;
    // A narrower part must stand before a wider one that it contains. "Q560CF" also contains
    // "Q560", so with those two rows swapped it would get "ThreewayQ560" instead of
    // "ThreewayQ560CF". For the same reason an Anything row has to be the last of its type. Rows
    // of different types do not affect each other: Q520A gives "xQ580" as type 2 and
    // "ThreewayQ500" as type 3.
    static const std::vector<PictureRule> rules {
        { t1, M::Contains, { "T665" }, "xT665" },
        { t1, M::Anything, {}, "SubwooferT000" },

        { t2, M::Contains, { "Q510", "Q520", "Q580", "V856" }, "xQ580" },
        { t2, M::Contains, { "Y900" }, "Y900" },
        { t2, M::Contains, { "R715" }, "R715" },
        { t2, M::Anything, {}, "TwowayV000" },

        { t3, M::Contains, { "Q560CF", "Q560DF", "Q570", "Q535" }, "ThreewayQ560CF" },
        { t3, M::Contains, { "Q540" }, "ThreewayQ560CF" },
        { t3, M::Contains, { "Q530" }, "ThreewayQ530" },
        { t3, M::Contains, { "Q560" }, "ThreewayQ560" },
        { t3, M::Contains, { "Q550", "Q520" }, "ThreewayQ500" },
        { t3, M::Contains, { "U750" }, "ThreewayU750" },
        { t3, M::Contains, { "V855", "V845", "V835", "V825" }, "ThreewayV845" },
        { t3, M::TwoBoxSystem, {}, "FSV870" },
        { t3, M::Anything, {}, "TwowayV000" },

        { t4, M::Contains, { "N920", "N910" }, "woofersystem" },
        { t4, M::TwoBoxSystem, {}, "FSV870" },

        { t9, M::EqualsIgnoringCase, { "Z110A" }, "DZ110" },
        { t9, M::EqualsIgnoringCase, { "Z110B", "Z130A" }, "DZ110B" },
    };
    return rules;
}
} // namespace

// The table is a local static, built on the first call and kept until the program ends, so callers
// may hold on to the reference and to pointers into it.
const std::vector<ModelCatalogue::ModelEntry>& ModelCatalogue::modelEntries()
{
    // Each code appears once, and since the lookup compares whole codes, the order of the rows
    // does not matter: R715 does not hide R715B. Having a row is not the same as being known:
    // U745A has a class but no flags, so classFor gives ThreewayGen1_1 while has with Known gives
    // false. A code's flags belong to its own row and are not inherited from the class: V845A and
    // V845B differ in both.
    static const std::vector<ModelEntry> entries {
        { "V810A", kTwowayGen2, MemberChannels::Zero, kKnown | kOutOfGroupOnDigital | kTogglesOnlyInAnalogGroup },
        { "V820A", kTwowayGen2, MemberChannels::NodeChannel, kKnown },
        { "V830A", kTwowayGen2, MemberChannels::NodeChannel, kKnown | kStoredSwitch },
        { "V840A", kTwowayGen2, MemberChannels::NodeChannel, kKnown | kStoredSwitch },
        { "X610A", kTwowayGen2, MemberChannels::NodeChannel, kKnown | kPlacedAlsoChannel3 | kX610Node },
        { "Q510C", kTwowayGen2, MemberChannels::NodeChannel, kKnown | kStoredSwitch },
        { "Q520A", kTwowayGen2, MemberChannels::NodeChannel, kKnown | kStoredSwitch },
        { "Q580A", kTwowayGen2, MemberChannels::NodeChannel, kKnown | kStoredSwitch },
        { "V856A", kTwowayGen2, MemberChannels::NodeChannel, kKnown | kStoredSwitch },
        { "Y900A", kTwowayGen2, MemberChannels::NodeChannel, kKnown | kStoredSwitch | kOptionalGain },
        { "R715B", kTwowayGen2, MemberChannels::NodeChannel, kKnown | kStoredSwitch | kCompactInfoPopup },
        { "R715R", kTwowayGen2, MemberChannels::NodeChannel, kKnown | kStoredSwitch | kCompactInfoPopup },
        { "R715", kTwowayGen2, MemberChannels::NodeChannel, kKnown | kStoredSwitch | kCompactInfoPopup },

        { "U730A", kTwowayGen1, MemberChannels::NodeChannel, kKnown | kStoredSwitch },
        { "U740A", kTwowayGen1, MemberChannels::NodeChannel, kKnown | kStoredSwitch },

        { "V825A", kThreewayGen2, MemberChannels::NodeChannel,
          kKnown | kStoredSwitch | kExtendedPhaseLinearity | kWooferSystemMainUnit | kWooferSystemPartner },
        { "V835A", kThreewayGen2, MemberChannels::NodeChannel,
          kKnown | kStoredSwitch | kExtendedPhaseLinearity | kWooferSystemMainUnit | kWooferSystemPartner },
        { "V845B", kThreewayGen2, MemberChannels::NodeChannel,
          kKnown | kStoredSwitch | kOptionalGain | kExtendedPhaseLinearity | kWooferSystemMainUnit
              | kWooferSystemPartner },
        { "V855A", kThreewayGen2, MemberChannels::NodeChannel,
          kKnown | kStoredSwitch | kOptionalGain | kExtendedPhaseLinearity | kWooferSystemMainUnit
              | kWooferSystemPartner },
        { "RIDU870Z", kThreewayGen2, MemberChannels::NodeChannel,
          kKnown | kOptionalGain | kWooferMemberByVersion | kExtendedPhaseLinearity | kWooferSystemPartner },

        { "U750A", kThreewayGen1, MemberChannels::NodeChannel, kKnown | kStoredSwitch },
        { "Q560CF", kThreewayGen1, MemberChannels::NodeChannel, kKnown | kStoredSwitch },

        { "V845A", kThreewayGen1_1, MemberChannels::NodeChannel, kKnown | kStoredSwitch | kOptionalGain },
        { "Q560A", kThreewayGen1_1, MemberChannels::NodeChannel, kKnown | kOptionalGain },
        { "Q550A", kThreewayGen1_1, MemberChannels::NodeChannel, kKnown | kOptionalGain },
        { "Q560AC", kThreewayGen1_1, MemberChannels::NodeChannel, kKnown },
        { "Q560DF", kThreewayGen1_1, MemberChannels::NodeChannel, kKnown | kStoredSwitch },
        { "U745A", kThreewayGen1_1, MemberChannels::NodeChannel, 0 },
        { "Q540A", kThreewayGen1_1, MemberChannels::NodeChannel, kKnown | kOptionalGain },
        { "Q530A", kThreewayGen1_1, MemberChannels::NodeChannel, kKnown | kOptionalGain },
        { "Q530AC", kThreewayGen1_1, MemberChannels::NodeChannel, kKnown | kOptionalGain },
        { "Q535A", kThreewayGen1_1, MemberChannels::NodeChannel, kKnown | kOptionalGain },
        { "Q570A", kThreewayGen1_1, MemberChannels::NodeChannel, kKnown },

        { "T630A", kSubwooferGen2, MemberChannels::Three, kKnown | kSubwooferOnDiscovery | kPlacedSubwooferChannel3 },
        { "T640A", kSubwooferGen2, MemberChannels::Three,
          kKnown | kStoredSwitch | kPlacedSubwooferChannel3 | kAnalogOutputHighPass },
        { "T650A", kSubwooferGen2, MemberChannels::Three,
          kKnown | kStoredSwitch | kPlacedSubwooferChannel3 | kAnalogOutputHighPass },
        { "T655A", kSubwooferGen2, MemberChannels::Three, kKnown | kStoredSwitch | kAnalogOutputHighPass },
        { "T660A", kSubwooferGen2, MemberChannels::Three,
          kKnown | kStoredSwitch | kOptionalGain | kPlacedSubwooferChannel3 | kAnalogOutputHighPass },
        { "T665A", kSubwooferGen2, MemberChannels::Three, kKnown | kOptionalGain | kPlacedSubwooferChannel3 },

        { "T610A", kSubwooferGen1, MemberChannels::AllThree,
          kKnown | kStoredSwitch | kOutOfGroupOnAnalog | kInGroupOnDigitalInput3 | kPlacedAllChannels3 | kCompactInfoPopup },
        { "T620A", kSubwooferGen1, MemberChannels::AllThree,
          kKnown | kStoredSwitch | kOutOfGroupOnAnalog | kInGroupOnDigitalInput3 | kPlacedAllChannels3 | kCompactInfoPopup },
        { "T625A", kSubwooferGen1, MemberChannels::AllThree,
          kKnown | kStoredSwitch | kOutOfGroupOnAnalog | kInGroupOnDigitalInput3 | kPlacedAllChannels3 },

        { "TE615A", kTESubwooferGen1, MemberChannels::AllThree,
          kKnown | kStoredSwitch | kMutedThroughLevel | kOutOfGroupOnAnalog | kDigitalInput3 | kPlacedAllChannels3 },

        { kTeChannelCode, kTEMonitorGen1, MemberChannels::None,
          kKnown | kMutedThroughLevel | kOutOfGroupOnAnalog | kCompactInfoPopup },

        { "N920A", kWooferExtensionGen2, MemberChannels::NodeChannel,
          kKnown | kOptionalGain | kWooferMemberOnDiscovery | kWooferMemberByVersion },
        { "N910A", kWooferExtensionGen2, MemberChannels::NodeChannel,
          kKnown | kOptionalGain | kWooferMemberOnDiscovery | kWooferMemberByVersion },
        { "DUZI870D", kWooferExtensionGen2, MemberChannels::NodeChannel,
          kKnown | kOptionalGain | kWooferMemberOnDiscovery | kWooferMemberByVersion },

        { "Z110A", kAesEbuDev, MemberChannels::None,
          kKnown | kAesEbuInterfaceByVersion | kOutOfGroupOnAnalog | kDigitalInput3 | kPlacedInterface4Channels3 },

        { "Z110B", kAesEbuDevGen2, MemberChannels::None,
          kKnown | kAesEbuInterfaceByVersion | kOutOfGroupOnAnalog | kDigitalInput3 | kPlacedInterface8Channels3 },
        { "Z130A", kAesEbuDevGen2, MemberChannels::None,
          kKnown | kAesEbuInterfaceByVersion | kOutOfGroupOnAnalog | kDigitalInput3 | kPlacedInterface8Channels3 },
    };
    return entries;
}

// Every class name used in modelEntries has a row here, so a new class needs one as well, or
// hasTrait would answer false for all its traits.
const std::vector<ModelCatalogue::ClassEntry>& ModelCatalogue::classEntries()
{
    // A row with 0 gives the same answers as a missing row; it is there so that the list of class
    // names is complete. The two AES/EBU interface classes have status records but no state code
    // gate, which sets them apart from the other second-generation classes.
    static const std::vector<ClassEntry> entries {
        { kTwowayGen1, kGen1Firmware },
        { kTwowayGen2, kStatusRecords | kStateCodeGate | kGen2Firmware | kSignalSensing },
        { kThreewayGen1, kGen1Firmware },
        { kThreewayGen1_1, kGen1Firmware },
        { kThreewayGen2, kStatusRecords | kStateCodeGate | kGen2Firmware | kSignalSensing },
        { kTEMonitorGen1, 0 },
        { kSubwooferGen1, 0 },
        { kTESubwooferGen1, 0 },
        { kSubwooferGen2, kStatusRecords | kStateCodeGate | kGen2Firmware | kSignalSensing },
        { kAesEbuDev, kStatusRecords | kGen2Firmware | kSignalSensing },
        { kAesEbuDevGen2, kStatusRecords | kGen2Firmware | kSignalSensing },
        { kWooferExtensionGen2, kStatusRecords | kStateCodeGate | kGen2Firmware | kSignalSensing },
        { kUnKnowDevice, 0 },
    };
    return entries;
}

// Scans the rows for the whole text, case included, so "v810a" finds nothing. The pointer refers
// to the static table: the caller does not own it and must check it for null.
const ModelCatalogue::ModelEntry* ModelCatalogue::find (const juce::String& modelCode)
{
    for (const auto& entry : modelEntries())
        if (modelCode == entry.modelCode)
            return &entry;
    return nullptr;
}

// The result is never null, because a code without a row falls back to a class name that has its
// own row in classEntries.
const char* ModelCatalogue::classFor (const juce::String& modelCode)
{
    const auto* entry = find (modelCode);
    return entry != nullptr ? entry->className : kUnKnowDevice;
}

// None is also what the TE channel and the AES/EBU interfaces have in their rows, so this answer
// does not show whether the code has a row.
ModelCatalogue::MemberChannels ModelCatalogue::memberChannelsFor (const juce::String& modelCode)
{
    const auto* entry = find (modelCode);
    return entry != nullptr ? entry->memberChannels : MemberChannels::None;
}

// A code without a row has no capability, not even Known, so callers need no check of their own
// beforehand.
bool ModelCatalogue::has (const juce::String& modelCode, Capability capability)
{
    const auto* entry = find (modelCode);
    // The row's flags are masked with the one bit asked for. U730A holds Known and StoredSwitch, 1
    // | 2 = 3: for StoredSwitch 3 & 2 = 2 gives true, for OptionalGain 3 & 4 = 0 gives false.
    return entry != nullptr && (entry->capabilities & bit (capability)) != 0;
}

// Takes a class name, not a model code; a model code passed here matches no row and gives false.
// The first row with the name decides, and each name appears once.
bool ModelCatalogue::hasTrait (const juce::String& className, ClassTrait trait)
{
    for (const auto& entry : classEntries())
        if (className == entry.className)
            return (entry.traits & bit (trait)) != 0;
    return false;
}

bool ModelCatalogue::isTeChannel (const juce::String& modelCode)
{
    return modelCode == kTeChannelCode;
}

// Compares the whole code, so a variant that merely contains "TE615" is left to
// namesTeSubwooferFamily.
bool ModelCatalogue::hasTeChannels (const juce::String& modelCode)
{
    return modelCode == kTeSubwooferCode;
}

// A wider test than hasTeChannels: it also accepts longer codes around "TE615" that have no row in
// the table.
bool ModelCatalogue::namesTeSubwooferFamily (const juce::String& modelCode)
{
    return modelCode.contains ("TE615");
}

// This code has no row in modelEntries, so classFor gives UnKnowDevice and has gives false for it;
// the controller has to be recognised here.
bool ModelCatalogue::isReferenceController (const juce::String& modelCode)
{
    return modelCode == kReferenceControllerModelCode;
}

// Covers the three interface rows and also variants without a row. The reference controller's
// Z120A contains neither part and stays outside.
bool ModelCatalogue::namesAesEbuInterfaceFamily (const juce::String& modelCode)
{
    return modelCode.contains ("Z110") || modelCode.contains ("Z130");
}

// Narrower than the class WooferExtensionGen2: N910A and DUZI870D share that class but do not
// match here.
bool ModelCatalogue::namesWooferSystemFamily (const juce::String& modelCode)
{
    return modelCode.contains ("N920");
}

// The answer comes from the table flag, at present on V825A, V835A, V845B and V855A. V845A does
// not carry it, although it looks alike.
bool ModelCatalogue::isWooferSystemMainUnit (const juce::String& modelCode)
{
    return has (modelCode, Capability::WooferSystemMainUnit);
}

// The flag is on the four main units and on RIDU870Z, so a new main unit needs both flags in its
// row to be offered as well.
bool ModelCatalogue::isWooferSystemPartnerChoice (const juce::String& modelCode)
{
    return has (modelCode, Capability::WooferSystemPartner);
}

// Works on parts of the code and not on flags, so it accepts more than isWooferSystemMainUnit:
// V845A passes here because it contains "V845", but it is not a main unit there.
bool ModelCatalogue::namesWooferCalibrationCandidate (const juce::String& modelCode)
{
    for (const char* part : { "N920", "V825", "V835", "V845", "V855" })
        if (modelCode.contains (part))
            return true;
    return false;
}

bool ModelCatalogue::usesCompactInfoPopup (const juce::String& modelCode)
{
    return has (modelCode, Capability::CompactInfoPopup);
}

// The union of three tests. "V870A" passes by the family name, the other two by the half they
// name; the picture rules for types 3 and 4 rely on this as well.
bool ModelCatalogue::isTwoBoxSystem (const juce::String& modelCode)
{
    // The halves' codes do not hold the family name, so each is named.
    return modelCode.contains (kTwoBoxFamily) || isTwoBoxUpperHalf (modelCode) || isTwoBoxLowerHalf (modelCode);
}

// Accepts a longer code around the half's name, while the table lookup does not: such a code
// counts as an upper half here and still gets UnKnowDevice from classFor.
bool ModelCatalogue::isTwoBoxUpperHalf (const juce::String& modelCode)
{
    return modelCode.contains (kTwoBoxUpperHalf);
}

bool ModelCatalogue::isTwoBoxLowerHalf (const juce::String& modelCode)
{
    return modelCode.contains (kTwoBoxLowerHalf);
}

// Maps a serial number to that of the partner box by swapping one marker, so applying it to each
// half in turn leads back to the start: a number ending in "TOP" becomes one ending in "BTM" and
// the reverse.
juce::String ModelCatalogue::otherHalfSerialNumber (const juce::String& modelCode, const juce::String& serialNumber)
{
    // An unread serial number names no device, so it has no other half.
    if (serialNumber.isEmpty())
        return {};
    // The replacement is case-sensitive and changes every occurrence. A serial number without the
    // marker comes back unchanged, so a non-empty result does not prove that a different device
    // was named.
    if (isTwoBoxUpperHalf (modelCode))
        return serialNumber.replace ("TOP", "BTM");
    if (isTwoBoxLowerHalf (modelCode))
        return serialNumber.replace ("BTM", "TOP");
    return {};
}

bool ModelCatalogue::playsAlignmentInPhase (const juce::String& modelCode, int dspBuild)
{
    // The last build that counts, itself included: 1675 gives true, 1676 false. Lower values, 0
    // among them, also give true for this model.
    constexpr int kLastBuildInPhase = 1675;
    return modelCode == "V810A" && dspBuild <= kLastBuildInPhase;
}

// Needs the exact code, unlike the picture rule, which accepts any code containing "T665".
bool ModelCatalogue::isEarlierAlignmentSubwoofer (const juce::String& modelCode)
{
    return modelCode == "T665A";
}

bool ModelCatalogue::isNearerAlignmentLoudspeaker (const juce::String& modelCode)
{
    return modelCode == "Q540A";
}

// WooferExtensionGen2 is not in the list, so a woofer extension does not count as a subwoofer
// here.
bool ModelCatalogue::isSubwooferClass (const juce::String& className)
{
    return className == kSubwooferGen2 || className == kSubwooferGen1 || className == kTESubwooferGen1;
}

// Narrower than the Gen2Firmware trait, which subwoofers, woofer extensions and AES/EBU interfaces
// of the second generation carry too.
bool ModelCatalogue::isSecondGenerationLoudspeakerClass (const juce::String& className)
{
    return className == kTwowayGen2 || className == kThreewayGen2;
}

// Derived from the type number so that the interface classes are listed in one place; a new one
// added to aesEbuInterfaceType is recognised here as well.
bool ModelCatalogue::isAesEbuInterfaceClass (const juce::String& className)
{
    return aesEbuInterfaceType (className) != 0;
}

// Not the same set as the OutOfGroupOnAnalog flag: the AES/EBU interfaces carry that flag in their
// rows, but their classes are not listed here.
bool ModelCatalogue::leavesAnalogGroupWhenToggled (const juce::String& className)
{
    return className == kSubwooferGen1 || className == kTESubwooferGen1 || className == kTEMonitorGen1;
}

// 0 doubles as the sign for "not an interface", and isAesEbuInterfaceClass depends on it, so a new
// interface class must get a value other than 0.
int ModelCatalogue::aesEbuInterfaceType (const juce::String& className)
{
    if (className == kAesEbuDev)
        return 1;
    if (className == kAesEbuDevGen2)
        return 2;
    return 0;
}

// The interface test looks for a part of the code and the other two read exact rows, so an
// interface variant without a row still gets type "9". N920A gives "4" and T630A gives "1";
// RIDU870Z gives an empty text here.
juce::String ModelCatalogue::typeOnDiscovery (const juce::String& modelCode)
{
    if (namesAesEbuInterfaceFamily (modelCode))
        return kTypeAesEbuInterface;
    if (has (modelCode, Capability::WooferMemberOnDiscovery))
        return kTypeWooferSystemMember;
    if (has (modelCode, Capability::SubwooferOnDiscovery))
        return kTypeSubwoofer;
    return {};
}

// Both tests read table rows, so a code without a row keeps the type it reported. RIDU870Z, which
// discovery left alone, becomes "4" at this point, while T630A gets an empty text.
juce::String ModelCatalogue::typeAfterVersionReply (const juce::String& modelCode)
{
    if (has (modelCode, Capability::WooferMemberByVersion))
        return kTypeWooferSystemMember;
    if (has (modelCode, Capability::AesEbuInterfaceByVersion))
        return kTypeAesEbuInterface;
    return {};
}

// Walks the rules in table order and skips those of another type. V870A as type 3 passes the
// Contains rows without a match and ends at the two-box rule, "FSV870".
juce::String ModelCatalogue::pictureKeyFor (const juce::String& type, const juce::String& modelCode)
{
    for (const auto& rule : pictureRules())
        if (type == rule.type && matches (rule, modelCode))
            return rule.key;
    // Reached for types 4 and 9 when no rule fits, and for a type without rules. Types 1, 2 and 3
    // end with an Anything row and so always get a key.
    return {};
}
