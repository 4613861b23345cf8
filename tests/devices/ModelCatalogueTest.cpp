/*
 * Pins down what the ModelCatalogue lookups answer for model codes, class names and node types by
 * comparing them with expectations written out by hand. The table kCodes is the shared source: the
 * first test compares it with the catalogue in both directions, and nearMisses and allTexts derive
 * further inputs from it for that test and the capability test. The remaining tests carry small
 * tables of their own, because their lookups match in different ways: whole text, part of the
 * text, or first matching rule. Nothing here changes shared state, so the tests can run in any
 * order.
 */
#include "devices/ModelCatalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Capability = ModelCatalogue::Capability;
using ClassTrait = ModelCatalogue::ClassTrait;
using MemberChannels = ModelCatalogue::MemberChannels;

// The expected catalogue answers for one model code. The two type columns are independent:
// RIDU870Z keeps its type on discovery and is forced to "4" by the version reply, while T630A is
// forced to "1" on discovery and keeps its type afterwards.
struct CodeRow
{
    const char* code;
    const char* className;
    const char* discoveryType;   // "" keeps the reported type
    const char* versionType;     // "" keeps the replied type
    // Follows the class except for V810A, the one TwowayGen2 code that expects Zero. The
    // SubwooferGen2 rows expect Three and the first-generation subwoofer rows AllThree, so these
    // two values must not be swapped.
    MemberChannels channels;
};

// Short name for the value shared by the two-way, three-way and woofer extension rows, which keeps
// the exceptions in the table easy to spot.
constexpr auto kNode = MemberChannels::NodeChannel;

// Every model code with its class, the types the program forces and the channels a group gives it.
const std::vector<CodeRow> kCodes {
    { "V810A", "TwowayGen2", "", "", MemberChannels::Zero },
    { "V820A", "TwowayGen2", "", "", kNode },
    { "V830A", "TwowayGen2", "", "", kNode },
    { "V840A", "TwowayGen2", "", "", kNode },
    { "X610A", "TwowayGen2", "", "", kNode },
    { "Q510C", "TwowayGen2", "", "", kNode },
    { "Q520A", "TwowayGen2", "", "", kNode },
    { "Q580A", "TwowayGen2", "", "", kNode },
    { "V856A", "TwowayGen2", "", "", kNode },
    { "Y900A", "TwowayGen2", "", "", kNode },
    { "R715B", "TwowayGen2", "", "", kNode },
    { "R715R", "TwowayGen2", "", "", kNode },
    { "R715", "TwowayGen2", "", "", kNode },
    { "U730A", "TwowayGen1", "", "", kNode },
    { "U740A", "TwowayGen1", "", "", kNode },
    { "V825A", "ThreewayGen2", "", "", kNode },
    { "V835A", "ThreewayGen2", "", "", kNode },
    { "V845B", "ThreewayGen2", "", "", kNode },
    { "V855A", "ThreewayGen2", "", "", kNode },
    { "RIDU870Z", "ThreewayGen2", "", "4", kNode },
    { "U750A", "ThreewayGen1", "", "", kNode },
    { "Q560CF", "ThreewayGen1", "", "", kNode },
    { "V845A", "ThreewayGen1_1", "", "", kNode },
    { "Q560A", "ThreewayGen1_1", "", "", kNode },
    { "Q550A", "ThreewayGen1_1", "", "", kNode },
    { "Q560AC", "ThreewayGen1_1", "", "", kNode },
    { "Q560DF", "ThreewayGen1_1", "", "", kNode },
    { "U745A", "ThreewayGen1_1", "", "", kNode },
    { "Q540A", "ThreewayGen1_1", "", "", kNode },
    { "Q530A", "ThreewayGen1_1", "", "", kNode },
    { "Q530AC", "ThreewayGen1_1", "", "", kNode },
    { "Q535A", "ThreewayGen1_1", "", "", kNode },
    { "Q570A", "ThreewayGen1_1", "", "", kNode },
    { "T630A", "SubwooferGen2", "1", "", MemberChannels::Three },
    { "T640A", "SubwooferGen2", "", "", MemberChannels::Three },
    { "T650A", "SubwooferGen2", "", "", MemberChannels::Three },
    { "T655A", "SubwooferGen2", "", "", MemberChannels::Three },
    { "T660A", "SubwooferGen2", "", "", MemberChannels::Three },
    { "T665A", "SubwooferGen2", "", "", MemberChannels::Three },
    { "T610A", "SubwooferGen1", "", "", MemberChannels::AllThree },
    { "T620A", "SubwooferGen1", "", "", MemberChannels::AllThree },
    { "T625A", "SubwooferGen1", "", "", MemberChannels::AllThree },
    { "TE615A", "TESubwooferGen1", "", "", MemberChannels::AllThree },
    { "TE Monitor", "TEMonitorGen1", "", "", MemberChannels::None },
    { "N920A", "WooferExtensionGen2", "4", "4", kNode },
    { "N910A", "WooferExtensionGen2", "4", "4", kNode },
    { "DUZI870D", "WooferExtensionGen2", "4", "4", kNode },
    { "Z110A", "AesEbuDev", "9", "9", MemberChannels::None },
    { "Z110B", "AesEbuDevGen2", "9", "9", MemberChannels::None },
    { "Z130A", "AesEbuDevGen2", "9", "9", MemberChannels::None },
};

// Texts that come close to a code: other case, trailing space, a letter missing or added.
std::vector<std::string> nearMisses()
{
    // Texts that no row derives: empty, plainly unknown, and the two words of "TE Monitor" on
    // their own, which must not pass for the whole code.
    std::vector<std::string> texts { "", "ZZ999", "TE", "Monitor" };
    for (const auto& row : kCodes)
    {
        // A juce::String is used for its case and trimming helpers. For "V810A" the five pushes
        // below give "v810a", "V810A ", " V810A", "V810" and "V810AX".
        const juce::String code (row.code);
        texts.push_back (code.toLowerCase().toStdString());
        texts.push_back (code.toStdString() + " ");
        texts.push_back (" " + code.toStdString());
        // The shortened text can be a real code, as "Q560AC" gives "Q560A". Callers that expect a
        // near miss to be unknown have to filter with isListed first.
        texts.push_back (code.dropLastCharacters (1).toStdString());
        texts.push_back (code.toStdString() + "X");
    }
    return texts;
}

// Every code of the table and every near miss.
std::vector<std::string> allTexts()
{
    // The near misses come first and the true codes follow. A text may occur twice, which only
    // repeats a check.
    std::vector<std::string> texts = nearMisses();
    for (const auto& row : kCodes)
        texts.push_back (row.code);
    return texts;
}

// Tells whether the text is exactly a code of kCodes, by a linear search that respects case and
// spaces. The first test uses it to drop near misses that happen to be real codes.
bool isListed (const std::string& text)
{
    for (const auto& row : kCodes)
        if (text == row.code)
            return true;
    return false;
}
} // namespace

// Compares the set of codes first, then each code's answers, then the answers for unknown texts.
// Adding a model to the catalogue therefore needs a row in kCodes, or the set comparison fails.
TEST (ModelCatalogue, CodeTableGivesClassTypesAndMemberChannels)
{
    std::set<std::string> tableCodes;
    // The second member of insert's result is false when the code is already in the set. Without
    // this check a duplicate entry would vanish in the set and the comparison below would still
    // pass.
    for (const auto& entry : ModelCatalogue::modelEntries())
        EXPECT_TRUE (tableCodes.insert (entry.modelCode).second) << "twice: " << entry.modelCode;
    std::set<std::string> expectedCodes;
    for (const auto& row : kCodes)
        expectedCodes.insert (row.code);
    // Sets compare without regard to order, so the catalogue may list its codes in another order
    // than kCodes. A missing code and a surplus one both fail here.
    EXPECT_EQ (tableCodes, expectedCodes);

    for (const auto& row : kCodes)
    {
        SCOPED_TRACE (row.code);
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
        // addresses.
        EXPECT_STREQ (ModelCatalogue::classFor (row.code), row.className);
        EXPECT_EQ (ModelCatalogue::typeOnDiscovery (row.code), row.discoveryType);
        EXPECT_EQ (ModelCatalogue::typeAfterVersionReply (row.code), row.versionType);
        EXPECT_EQ (ModelCatalogue::memberChannelsFor (row.code), row.channels);
    }

    // The discovery type is left out of this loop because it is matched by part of the code:
    // "Z110AX" is unlisted and still gets "9". The next test covers that lookup.
    for (const auto& text : nearMisses())
    {
        // The same happens with "R715R", "Q530AC" and "Q560AC", whose shortened forms are codes in
        // their own right and would fail the unknown-code checks below.
        if (isListed (text))
            continue;   // "R715B" less its last letter is "R715"
        SCOPED_TRACE ("'" + text + "'");
        // An unlisted text still gets a class name, the fallback "UnKnowDevice", whereas find
        // answers with a null pointer that callers must test for.
        EXPECT_STREQ (ModelCatalogue::classFor (text), "UnKnowDevice");
        EXPECT_EQ (ModelCatalogue::find (text), nullptr);
        EXPECT_EQ (ModelCatalogue::typeAfterVersionReply (text), "");
        EXPECT_EQ (ModelCatalogue::memberChannelsFor (text), MemberChannels::None);
    }
}

// Discovery looks for "Z110" or "Z130" anywhere in the code, case-sensitively; its other rules
// compare whole codes.
TEST (ModelCatalogue, DiscoveryTypeOfAnInterfaceGoesByPartOfTheCode)
{
    // The pairs show which kind of rule applies. "Z110A " with its trailing space still gets "9"
    // because it contains "Z110", but "T630A " gets nothing because that rule wants the whole
    // code. "RIDU870Z" is empty here, as its type is forced only after the version reply.
    const struct
    {
        const char* code;
        const char* type;
    } cases[] {
        { "Z110", "9" },     { "Z130", "9" },      { "Z110C", "9" },  { "xZ130Ay", "9" }, { "Z110A ", "9" },
        { "z110a", "" },     { "Z11", "" },        { "Z120A", "" },   { "N920", "" },     { "N920a", "" },
        { "T630A ", "" },    { "DUZI870", "" },    { "RIDU870Z", "" }, { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ModelCatalogue::typeOnDiscovery (c.code), c.type) << "'" << c.code << "'";
}

// Checks each listed capability against every text of allTexts, so a code that wrongly gains a
// capability fails just as one that loses it. A row in kCodes does not imply Known: U745A has a
// class there but appears in none of these sets.
TEST (ModelCatalogue, EachCapabilityHoldsExactlyItsCodes)
{
    const struct
    {
        const char* name;
        Capability capability;
        // The complete set of holders, not a sample. The sets named after discovery and version
        // agree with the forced types in kCodes: the codes forced to "4" by the version reply are
        // those of WooferMemberByVersion, and those forced to "9" are those of
        // AesEbuInterfaceByVersion. A change to one table usually concerns the other.
        std::set<std::string> codes;
    } capabilities[] {
        { "Known", Capability::Known,
          { "Q530A", "Q530AC", "Q535A", "Q540A", "Q550A", "Q560A", "Q560AC", "Q560CF", "Q560DF", "Q570A",
            "T610A", "TE615A", "TE Monitor", "T620A", "T625A", "T630A", "T640A", "T650A", "T655A", "T660A",
            "T665A", "U730A", "U740A", "U750A", "V810A", "V820A", "V830A", "V840A", "V845A", "X610A",
            "Z110A", "Z110B", "Z130A", "Q510C", "Y900A", "Q520A", "Q580A", "V856A", "V825A", "V835A",
            "V845B", "V855A", "N920A", "N910A", "R715B", "R715R", "R715", "RIDU870Z", "DUZI870D" } },
        { "StoredSwitch", Capability::StoredSwitch,
          { "Q560CF", "Q560DF", "T610A", "TE615A", "T620A", "T625A", "T640A", "T650A", "T655A", "T660A",
            "U730A", "U740A", "U750A", "V830A", "V840A", "V845A", "V845B", "V825A", "V835A", "V855A",
            "Q510C", "Y900A", "Q520A", "Q580A", "V856A", "R715B", "R715R", "R715" } },
        { "OptionalGain", Capability::OptionalGain,
          { "V845A", "Q550A", "Q560A", "Q530A", "Q530AC", "Q540A", "Q535A", "Y900A", "T660A", "T665A", "N920A",
            "N910A", "V845B", "V855A", "RIDU870Z", "DUZI870D" } },
        { "WooferMemberOnDiscovery", Capability::WooferMemberOnDiscovery, { "N920A", "N910A", "DUZI870D" } },
        { "SubwooferOnDiscovery", Capability::SubwooferOnDiscovery, { "T630A" } },
        { "WooferMemberByVersion", Capability::WooferMemberByVersion, { "N920A", "N910A", "RIDU870Z", "DUZI870D" } },
        { "AesEbuInterfaceByVersion", Capability::AesEbuInterfaceByVersion, { "Z110A", "Z110B", "Z130A" } },
        { "MutedThroughLevel", Capability::MutedThroughLevel, { "TE Monitor", "TE615A" } },
        { "OutOfGroupOnAnalog", Capability::OutOfGroupOnAnalog,
          { "T610A", "T620A", "T625A", "Z110A", "Z110B", "Z130A", "TE615A", "TE Monitor" } },
        { "OutOfGroupOnDigital", Capability::OutOfGroupOnDigital, { "V810A" } },
        { "InGroupOnDigitalInput3", Capability::InGroupOnDigitalInput3, { "T610A", "T620A", "T625A" } },
        { "DigitalInput3", Capability::DigitalInput3, { "Z110A", "Z110B", "Z130A", "TE615A" } },
        { "PlacedSubwooferChannel3", Capability::PlacedSubwooferChannel3,
          { "T630A", "T640A", "T650A", "T660A", "T665A" } },   // not T655A
        { "PlacedAllChannels3", Capability::PlacedAllChannels3, { "T610A", "T620A", "T625A", "TE615A" } },
        { "PlacedInterface4Channels3", Capability::PlacedInterface4Channels3, { "Z110A" } },
        { "PlacedInterface8Channels3", Capability::PlacedInterface8Channels3, { "Z110B", "Z130A" } },
        { "PlacedAlsoChannel3", Capability::PlacedAlsoChannel3, { "X610A" } },
        { "TogglesOnlyInAnalogGroup", Capability::TogglesOnlyInAnalogGroup, { "V810A" } },
        { "X610Node", Capability::X610Node, { "X610A" } },
        { "ExtendedPhaseLinearity", Capability::ExtendedPhaseLinearity,
          { "V825A", "V835A", "V845B", "V855A", "RIDU870Z" } },   // not V845A, V870A or DUZI870D
        { "AnalogOutputHighPass", Capability::AnalogOutputHighPass,
          { "T640A", "T650A", "T655A", "T660A" } },   // not T630A or T665A
        { "CompactInfoPopup", Capability::CompactInfoPopup, { "R715", "R715B", "R715R", "T610A", "T620A", "TE Monitor" } },
        { "WooferSystemPartner", Capability::WooferSystemPartner,
          { "V825A", "V835A", "V845B", "V855A", "RIDU870Z" } },   // not V845A or DUZI870D
    };

    // Built once and reused for every capability. Near misses that are real codes need no filter
    // here, since the expectation comes from looking the text up in the set: "R715" made from
    // "R715B" is simply expected where "R715" is listed.
    const auto texts = allTexts();
    for (const auto& c : capabilities)
        for (const auto& text : texts)
            EXPECT_EQ (ModelCatalogue::has (text, c.capability), c.codes.count (text) == 1)
                << c.name << " '" << text << "'";
    // The two-box family's own name is no code of the table.
    EXPECT_FALSE (ModelCatalogue::has ("V870A", Capability::ExtendedPhaseLinearity));
}

// Checks the class list in its order, then which classes hold each trait. Unlike the code table,
// the order counts here.
TEST (ModelCatalogue, ClassTraitsAndClassOrder)
{
    // Ends with the fallback class "UnKnowDevice", which holds none of the traits below.
    const std::vector<std::string> classes { "TwowayGen1",      "TwowayGen2",    "ThreewayGen1",  "ThreewayGen1_1",
                                             "ThreewayGen2",    "TEMonitorGen1", "SubwooferGen1", "TESubwooferGen1",
                                             "SubwooferGen2",   "AesEbuDev",     "AesEbuDevGen2", "WooferExtensionGen2",
                                             "UnKnowDevice" };
    std::vector<std::string> tableClasses;
    for (const auto& entry : ModelCatalogue::classEntries())
        tableClasses.push_back (entry.className);
    // Vectors compare element by element, so a class moved to another position fails even when the
    // names are unchanged.
    EXPECT_EQ (tableClasses, classes);

    // Shared by three traits below. AesEbuDev belongs to it although its name lacks "Gen2", so the
    // trait cannot be worked out from the name.
    const std::set<std::string> secondGeneration { "SubwooferGen2", "TwowayGen2",    "ThreewayGen2",
                                                   "WooferExtensionGen2", "AesEbuDev", "AesEbuDevGen2" };
    const struct
    {
        const char* name;
        ClassTrait trait;
        // Gen1Firmware and Gen2Firmware do not divide the classes between them: SubwooferGen1,
        // TESubwooferGen1 and TEMonitorGen1 are expected to have neither.
        std::set<std::string> classes;
    } traits[] {
        { "StatusRecords", ClassTrait::StatusRecords, secondGeneration },
        { "StateCodeGate", ClassTrait::StateCodeGate,
          { "SubwooferGen2", "TwowayGen2", "ThreewayGen2", "WooferExtensionGen2" } },
        { "Gen1Firmware", ClassTrait::Gen1Firmware, { "TwowayGen1", "ThreewayGen1", "ThreewayGen1_1" } },
        { "Gen2Firmware", ClassTrait::Gen2Firmware, secondGeneration },
        { "SignalSensing", ClassTrait::SignalSensing, secondGeneration },
    };

    // A copy, because the expected class list is const and the near misses are added only for the
    // trait checks.
    auto texts = classes;
    // "AesEbuDevGen" begins with one class name and is itself the beginning of another, so a
    // lookup that matched by prefix in either direction would be caught.
    for (const char* other : { "twowaygen2", "TWOWAYGEN2", "TwowayGen2 ", "AesEbuDevGen", "", "StrangeBox" })
        texts.push_back (other);
    for (const auto& t : traits)
        for (const auto& text : texts)
            EXPECT_EQ (ModelCatalogue::hasTrait (text, t.trait), t.classes.count (text) == 1)
                << t.name << " '" << text << "'";
}

// The two flags vary independently: SubwooferGen2 is a subwoofer class that does not leave the
// analog group when toggled, and TEMonitorGen1 leaves it without being a subwoofer class. The
// lower-case row shows that class names are matched with their case.
TEST (ModelCatalogue, ClassGroupsOfTheSetupModel)
{
    const struct
    {
        const char* className;
        bool subwoofer;
        bool leavesAnalogGroup;
        // 1 for AesEbuDev, 2 for AesEbuDevGen2 and 0 for a class that is no such interface.
        int aesEbuType;
    } rows[] {
        { "SubwooferGen2", true, false, 0 },   { "SubwooferGen1", true, true, 0 },
        { "TESubwooferGen1", true, true, 0 },  { "TEMonitorGen1", false, true, 0 },
        { "AesEbuDev", false, false, 1 },      { "AesEbuDevGen2", false, false, 2 },
        { "TwowayGen2", false, false, 0 },     { "WooferExtensionGen2", false, false, 0 },
        { "UnKnowDevice", false, false, 0 },   { "subwoofergen2", false, false, 0 },
        { "", false, false, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.className);
        EXPECT_EQ (ModelCatalogue::isSubwooferClass (row.className), row.subwoofer);
        EXPECT_EQ (ModelCatalogue::leavesAnalogGroupWhenToggled (row.className), row.leavesAnalogGroup);
        EXPECT_EQ (ModelCatalogue::aesEbuInterfaceType (row.className), row.aesEbuType);
        // The yes-or-no lookup has no column of its own; it must agree with the type being other
        // than 0.
        EXPECT_EQ (ModelCatalogue::isAesEbuInterfaceClass (row.className), row.aesEbuType != 0);
    }
}

// Covers the halves and their serial numbers first, then the woofer-system lookups, which differ
// in how strictly they match and in which codes they accept.
TEST (ModelCatalogue, TwoBoxHalvesAndTheirOtherHalf)
{
    const struct
    {
        const char* code;
        const char* serialNumber;
        bool upper, lower;
        // The serial number with TOP and BTM exchanged for the opposite half. Each occurrence is
        // replaced, so "TOPTOP" becomes "BTMBTM". It is empty when the serial number is empty or
        // the code names neither half, even if the serial number contains TOP.
        const char* otherHalf;
    } rows[] {
        { "RIDU870Z", "V870A-TOP-0042", true, false, "V870A-BTM-0042" },
        { "xRIDU870Zy", "TOPTOP", true, false, "BTMBTM" },
        { "DUZI870D", "V870A-BTM-0042", false, true, "V870A-TOP-0042" },
        { "RIDU870Z", "", true, false, "" },
        { "ridu870z", "V870A-TOP-0042", false, false, "" },
        { "V870A", "V870A-TOP-0042", false, false, "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.code) + " " + row.serialNumber);
        EXPECT_EQ (ModelCatalogue::isTwoBoxUpperHalf (row.code), row.upper);
        EXPECT_EQ (ModelCatalogue::isTwoBoxLowerHalf (row.code), row.lower);
        EXPECT_EQ (ModelCatalogue::otherHalfSerialNumber (row.code, row.serialNumber), row.otherHalf);
    }
    // The family is matched by a part of the code, so a prefix does no harm, and N910A stays
    // outside although it has the same class as N920A.
    EXPECT_TRUE (ModelCatalogue::namesWooferSystemFamily ("N920A"));
    EXPECT_TRUE (ModelCatalogue::namesWooferSystemFamily ("xN920"));

    // A V870 box or one of its halves, whose codes lack the family name.
    for (const char* code : { "V870A", "xV870", "RIDU870Z", "DUZI870D", "aDUZI870Db" })
        EXPECT_TRUE (ModelCatalogue::isTwoBoxSystem (code)) << code;
    // "V87" stops short of the family part and the lower-case texts show that case counts.
    for (const char* code : { "V825A", "v870a", "ridu870z", "V87", "N920A", "" })
        EXPECT_FALSE (ModelCatalogue::isTwoBoxSystem (code)) << code;
    EXPECT_FALSE (ModelCatalogue::namesWooferSystemFamily ("N910A"));

    // The main units of a woofer system, exactly.
    for (const char* code : { "V825A", "V835A", "V845B", "V855A" })
        EXPECT_TRUE (ModelCatalogue::isWooferSystemMainUnit (code)) << code;
    // RIDU870Z is refused here yet accepted as a partner choice below, so the two lists are not
    // interchangeable.
    for (const char* code : { "V845A", "v825a", "V825A ", "RIDU870Z", "N920A", "" })
        EXPECT_FALSE (ModelCatalogue::isWooferSystemMainUnit (code)) << code;

    // The partners a woofer unit's settings dialog offers, exactly.
    for (const char* code : { "V825A", "V835A", "V845B", "V855A", "RIDU870Z" })
        EXPECT_TRUE (ModelCatalogue::isWooferSystemPartnerChoice (code)) << code;
    // "TOPRIDU870Z" contains an accepted code and is still refused, which separates this
    // whole-code match from the part matches used for the halves.
    for (const char* code : { "V845A", "DUZI870D", "TOPRIDU870Z", "v825a", "N920A", "" })
        EXPECT_FALSE (ModelCatalogue::isWooferSystemPartnerChoice (code)) << code;

    // The calibration page's woofer-system tiles: any code holding one of the family parts.
    for (const char* code : { "N920A", "V825A", "V835A", "V845A", "V845B", "V855A", "xV855" })
        EXPECT_TRUE (ModelCatalogue::namesWooferCalibrationCandidate (code)) << code;
    // "V84" is too short for any part, and V856A differs from the V855 part by one digit. V845A,
    // refused by the two exact lists above, is accepted by this one.
    for (const char* code : { "N910A", "V810A", "n920a", "V856A", "RIDU870Z", "V84", "" })
        EXPECT_FALSE (ModelCatalogue::namesWooferCalibrationCandidate (code)) << code;
}

// Case, the inner space and a trailing space all count, and TE615A does not qualify by sharing the
// first two letters.
TEST (ModelCatalogue, TeChannelIsTheWholeCode)
{
    EXPECT_TRUE (ModelCatalogue::isTeChannel ("TE Monitor"));
    for (const char* other : { "TE monitor", "TE Monitor ", "TE615A", "TEMonitor", "" })
        EXPECT_FALSE (ModelCatalogue::isTeChannel (other)) << "'" << other << "'";
}

// The first rule of the node's type that matches decides; "" means the node keeps its key.
TEST (ModelCatalogue, PictureKeyByTypeThenFirstMatchingPart)
{
    // Types "1", "2" and "3" end in a default picture when no part matches, while "4" and "9" then
    // give an empty key, as do unlisted types such as "5" or "3 ". Type "9" also matches
    // differently from the others: the whole code, but in either case, so "z110a" gives "DZ110"
    // and "Z110A " gives nothing.
    const struct
    {
        const char* type;
        const char* code;
        const char* key;
    } cases[] {
        { "1", "T665A", "xT665" },               { "1", "xT665", "xT665" },
        { "1", "t665a", "SubwooferT000" },       { "1", "T630A", "SubwooferT000" },
        { "1", "", "SubwooferT000" },

        { "2", "Q510C", "xQ580" },               { "2", "Q520A", "xQ580" },
        { "2", "Q580A", "xQ580" },               { "2", "V856A", "xQ580" },
        { "2", "Y900A", "Y900" },                { "2", "y900a", "TwowayV000" },
        { "2", "R715", "R715" },                 { "2", "R715R", "R715" },
        { "2", "TE Monitor", "TwowayV000" },     { "2", "V810A", "TwowayV000" },

        // Q520 is in a rule of type 2 and in one of type 3: the type picks the rule.
        { "3", "Q520A", "ThreewayQ500" },        { "3", "Q550A", "ThreewayQ500" },
        // Q560CF and Q560DF match their own rule before the Q560 rule.
        { "3", "Q560CF", "ThreewayQ560CF" },     { "3", "Q560DF", "ThreewayQ560CF" },
        { "3", "Q570A", "ThreewayQ560CF" },      { "3", "Q535A", "ThreewayQ560CF" },
        { "3", "Q540A", "ThreewayQ560CF" },      { "3", "Q530AC", "ThreewayQ530" },
        { "3", "Q560A", "ThreewayQ560" },        { "3", "Q560AC", "ThreewayQ560" },
        { "3", "U750A", "ThreewayU750" },        { "3", "V825A", "ThreewayV845" },
        { "3", "V845B", "ThreewayV845" },        { "3", "V855A", "ThreewayV845" },
        { "3", "V870A", "FSV870" },              { "3", "RIDU870Z", "FSV870" },
        { "3", "q560cf", "TwowayV000" },         { "3", "", "TwowayV000" },

        { "4", "N920A", "woofersystem" },        { "4", "N910A", "woofersystem" },
        { "4", "xxV870yy", "FSV870" },           { "4", "DUZI870D", "FSV870" },
        { "4", "V845A", "" },                    { "4", "n920a", "" },

        { "9", "Z110A", "DZ110" },               { "9", "z110a", "DZ110" },
        { "9", "Z110B", "DZ110B" },              { "9", "z130A", "DZ110B" },
        { "9", "Z110A ", "" },                   { "9", "Z110", "" },
        { "9", "Z130AX", "" },

        { "5", "Q520A", "" },                    { "", "T665A", "" },
        { "3 ", "V845A", "" },
    };
    // The quotes in the message make trailing spaces and empty texts visible when a row fails.
    for (const auto& c : cases)
        EXPECT_EQ (ModelCatalogue::pictureKeyFor (c.type, c.code), c.key) << "type '" << c.type << "' code '"
                                                                          << c.code << "'";
}
} // namespace
} // namespace TAV_FILE_ID
