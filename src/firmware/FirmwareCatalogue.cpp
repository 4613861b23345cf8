/*
 * Finds the firmware image that fits a loudspeaker or accessory from the identity text it reports,
 * along two separate paths. For the second generation the text is cut into model, hardware version
 * and build; model and hardware select a table row, the build decides the state text, and the
 * image must then exist. One controller model leaves that path and is judged by its version
 * numbers instead. For the first generation the leading words select a chain of variants and the
 * two version words select one of them, giving just an image name. The tables are constant, so
 * lookups share no changing state.
 */
#include "FirmwareCatalogue.h"

#include "FirmwareImages.h"
#include "platform/TextDecoding.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace firmware
{
// These texts are also keys: the second-generation lookup writes them and updateStateOf reads them
// back by exact comparison. The second and third differ only in the final full stop, so tidying
// the punctuation would merge two states.
const char* const kUpdateAvailableText = "Update available.";
const char* const kAtImageBuildText = "Up-to-date.";
const char* const kNoUpdateText = "Up-to-date";

int updateStateOf (const juce::String& stateText)
{
    if (stateText == kUpdateAvailableText)
        return kUpdateAvailable;
    if (stateText == kAtImageBuildText)
        return kAtImageBuild;
    // Any text that is not one of the two above, including an empty one, counts as no update.
    return kNoUpdate;
}

namespace
{
// ---- Second generation ----

struct Gen2Row
{
    // Alternative names that share one image, as R715B, R715R and R715 do.
    std::vector<const char*> models;
    // Hardware tags in the form the lookup builds, with a literal x in third place. Two tags in a
    // row mean that one image serves both hardware revisions.
    std::vector<const char*> tags;
    // Compared with the build the device reports. The same number stands inside the image name,
    // but nothing checks one against the other, so a new image needs both changed.
    int64_t build;
    const char* image;
};

// Built on the first call and kept until the program ends, so references to rows stay valid. The
// lookup takes the first row that fits both model and tag.
const std::vector<Gen2Row>& gen2Table()
{
    static const std::vector<Gen2Row> table {
        { { "V810A" }, { "hw0_2_x" }, 5047, "_V810A_sw1_12_2_5047_hw0_2_0_bin" },
        { { "V820A" }, { "hw0_2_x" }, 5027, "_V820A_sw1_12_1_5027_hw0_2_0_bin" },
        { { "V830A" }, { "hw0_0_x" }, 5027, "_V830A_sw1_12_1_5027_hw0_0_0_bin" },
        { { "V840A" }, { "hw0_0_x" }, 5027, "_V840A_sw1_12_1_5027_hw0_0_0_bin" },
        { { "V825A" }, { "hw0_1_x" }, 5009, "_V825A_sw1_20_2_5009_hw0_1_0_bin" },
        { { "V835A" }, { "hw0_0_x" }, 5009, "_V835A_sw1_20_2_5009_hw0_0_0_bin" },
        { { "V845B" }, { "hw0_0_x" }, 5009, "_V845B_sw1_20_2_5009_hw0_0_0_bin" },
        { { "V855A" }, { "hw0_0_x" }, 5009, "_V855A_sw1_20_2_5009_hw0_0_0_bin" },
        { { "X610A" }, { "hw0_0_x" }, 3733, "_X610A_sw1_6_2_3733_hw0_0_0_bin" },
        { { "T630A" }, { "hw0_0_x" }, 5027, "_T630A_sw1_12_1_5027_hw0_0_0_bin" },
        { { "T640A" }, { "hw0_0_x" }, 5047, "_T640A_sw1_12_2_5047_hw0_0_0_bin" },
        // One model, two hardware revisions: two images.
        { { "T650A" }, { "hw0_0_x" }, 5047, "_T650A_sw1_12_2_5047_hw0_0_0_bin" },
        { { "T650A" }, { "hw0_1_x" }, 5047, "_T650A_sw1_12_2_5047_hw0_1_0_bin" },
        { { "T660A" }, { "hw0_0_x" }, 5047, "_T660A_sw1_12_2_5047_hw0_0_0_bin" },
        { { "T665A" }, { "hw0_1_x" }, 5009, "_T665A_sw1_20_2_5009_hw0_1_0_bin" },
        { { "TAV Adapter" }, { "hw0_0_x" }, 5053, "TAVAdapter_sw1_3_2_5053_hw0_0_0_bin" },
        { { "Z110A" }, { "hw0_1_x" }, 4437, "_Z110A_sw1_2_0_4437_hw0_1_0_bin" },
        { { "Z110B" }, { "hw0_0_x" }, 5331, "_Z110B_sw1_22_2_5331_hw0_0_0_bin" },
        { { "Z130A" }, { "hw0_0_x" }, 6455, "_Z130A_sw1_21_71_6455_hw0_0_296_bin" },
        { { "Q510C" }, { "hw0_0_x" }, 5027, "_Q510C_sw1_12_1_5027_hw0_0_0_bin" },
        { { "Y900A" }, { "hw0_1_x" }, 5027, "Y900A_sw1_12_1_5027_hw0_1_0_bin" },
        { { "N920A" }, { "hw0_1_x" }, 3724, "N920A_sw1_14_2_3724_hw0_1_0_bin" },
        { { "DUZI870D" }, { "hw0_1_x", "hw0_3_x" }, 5331, "DUZI870D_sw1_22_2_5331_hw0_1_0_bin" },
        { { "RIDU870Z" }, { "hw0_1_x", "hw0_3_x" }, 5331, "RIDU870Z_sw1_22_2_5331_hw0_1_0_bin" },
        { { "R715B", "R715R", "R715" }, { "hw0_0_x" }, 5027, "_R715_sw1_12_1_5027_hw0_0_0_bin" },
    };
    return table;
}

const char* const kReferenceControllerModel = "Z120A";
const char* const kReferenceControllerImage = "_Z120A_sw1_3_3_hw0_0_0_bin";
// Only these three numbers are compared; the fourth number of the reported version has to be
// present and numeric but does not count.
constexpr std::array<int64_t, 3> kReferenceControllerVersion { 1, 3, 3 };

// The check for empty text is needed because containsOnly is true for an empty string, which would
// let a version such as 1..3.4 through.
bool isWholeNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

// Neighbouring separators give empty parts and empty text gives no parts, so the callers' exact
// part counts also reject doubled separators.
juce::StringArray splitAt (const juce::String& text, const char* separator)
{
    juce::StringArray parts;
    parts.addTokens (text, separator, "");
    return parts;
}

// Compares whole names with case respected, so R715 does not match R715B by its beginning.
bool namesModel (const Gen2Row& row, const juce::String& model)
{
    for (const auto* name : row.models)
        if (model == name)
            return true;
    return false;
}

bool hasTag (const Gen2Row& row, const juce::String& tag)
{
    for (const auto* t : row.tags)
        if (tag == t)
            return true;
    return false;
}

// Versions below the reference version get its image; equal or higher ones have no update.
void lookupReferenceController (const juce::String& identity, Gen2Lookup& result)
{
    // Each early return leaves the result as the caller prepared it: no image name and the
    // no-update text.
    const auto words = splitAt (identity, " ");
    if (words.size() != 4)
        return;
    const auto numbers = splitAt (words[3], ".");
    if (numbers.size() != 4)
        return;
    for (const auto& number : numbers)
        if (! isWholeNumber (number))
            return;

    for (size_t i = 0; i < kReferenceControllerVersion.size(); ++i)
    {
        const auto part = platform::leadingInteger (numbers[static_cast<int> (i)]);
        if (part > kReferenceControllerVersion[i])
            return;
        if (part < kReferenceControllerVersion[i])
        {
            result.imageName = kReferenceControllerImage;
            result.stateText = kUpdateAvailableText;
            return;
        }
    }
}

// ---- First generation ----

struct Gen1Variant
{
    // Has to be a single digit, since the lookup adds it to the character '0' and compares the sum
    // with one character.
    int digit;
    const char* image;
    // Each entry is joined to the prefix with one space and compared as a whole, so its spacing
    // and leading zeros matter.
    std::vector<const char*> pairs;   // "microcontroller DSP"
};

// One model, class and hardware combination with the images available for it.
struct Gen1Chain
{
    // Has to be in upper case, because chainFor converts only the identity.
    const char* prefix;
    // When set, the versions are ignored and the first variant is used, so the list needs at least
    // one variant and its pairs may stay empty.
    bool anyVersion;
    std::vector<Gen1Variant> variants;
};

// Shared by two chains. gen1Chains copies these lists on its first call, so that call must come
// after this file's globals are initialised.
const std::vector<const char*> kQ560DFPairs { "0026 0227", "0027 0227", "0030 0227", "0125 0232", "0129 0237",
                                              "0131 0237", "0140 0240", "0150 0240", "0151 0240", "0152 0240",
                                              "0153 0240", "0154 0250", "0300 0300" };
const std::vector<const char*> kQ530APairs { "0024 0224", "0027 0228", "0125 0232", "0130 0238", "0131 0238",
                                             "0140 0240", "0150 0240", "0151 0240", "0152 0240", "0153 0240",
                                             "0154 0250", "0160 0250", "0300 0300" };

const std::vector<Gen1Chain>& gen1Chains()
{
    static const std::vector<Gen1Chain> chains {
        { "U730A 2 0008", true, { { 0, "_U730A_2_0008_0300_0300_bin", {} } } },
        { "U740A 2 0008", false,
          { { 0, "_U740A_2_0008_0300_0300_bin",
              { "0057 0026", "0058 0026", "0059 0027", "0060 0028", "0070 0170", "0071 0180", "0140 0240",
                "0150 0240", "0151 0240", "0152 0240", "0153 0240", "0154 0250", "0159 0270", "0300 0300" } },
            { 1, "_U740A_2_0008_0300_0301_bin",
              { "0061 0030", "0070 0171", "0071 0181", "0140 0241", "0150 0241", "0151 0241", "0152 0241",
                "0153 0241", "0154 0251", "0159 0271", "0300 0301" } } } },
        { "U750A 3 0010", false,
          { { 0, "_U750A_3_0010_0300_0300_bin",
              { "0040 0040", "0043 0140", "0050 0160", "0052 0170", "0140 0240", "0150 0240", "0151 0240",
                "0152 0240", "0153 0240", "0154 0250", "0157 0260", "0158 0260", "0300 0300" } },
            { 1, "_U750A_3_0010_0300_0301_bin",
              { "0041 0041", "0043 0141", "0050 0161", "0052 0171", "0140 0241", "0150 0241", "0151 0241",
                "0152 0241", "0153 0241", "0154 0251", "0157 0261", "0158 0261", "0300 0301" } },
            { 2, "_U750A_3_0010_0300_0302_bin",
              { "0044 0142", "0050 0162", "0052 0172", "0140 0242", "0150 0242", "0151 0242", "0152 0242",
                "0153 0242", "0154 0252", "0157 0262", "0158 0262", "0300 0302" } } } },
        { "Q560CF 3 0010", false,
          { { 0, "_Q560CF_3_0010_0300_0300_bin",
              { "0044 0004", "0046 0104", "0052 0170", "0140 0240", "0150 0240", "0151 0240", "0152 0240",
                "0153 0240", "0154 0250", "0157 0260", "0158 0260", "0300 0300" } },
            { 1, "_Q560CF_3_0010_0300_0301_bin",
              { "0047 0105", "0052 0171", "0140 0241", "0150 0241", "0151 0241", "0152 0241", "0153 0241",
                "0154 0251", "0157 0261", "0158 0261", "0300 0301" } } } },
        { "V845A 3 0013", false,
          { { 0, "_V845A_3_0013_0300_0300_bin",
              { "0107 0216", "0108 0218", "0109 0219", "0111 0220", "0111 0221", "0112 0222", "0113 0222",
                "0114 0222", "0115 0222", "0121 0223", "0121 0226", "0122 0225", "0123 0226", "0124 0231",
                "0125 0231", "0128 0236", "0129 0236", "0140 0240", "0150 0240", "0151 0240", "0152 0240",
                "0153 0240", "0154 0250", "0156 0260", "0157 0260", "0300 0300" } } } },
        { "V845A 3 0015", false,
          { { 0, "_V845A_3_0015_0300_0300_bin",
              { "0121 0226", "0122 0225", "0123 0226", "0124 0231", "0125 0231", "0128 0236", "0129 0236",
                "0140 0240", "0150 0240", "0151 0240", "0152 0240", "0153 0240", "0154 0250", "0156 0260",
                "0157 0260", "0300 0300" } } } },
        { "Q550A 3 0014", false,
          { { 0, "_Q550A_3_0014_0300_0300_bin",
              { "0016 0212", "0017 0212", "0018 0214", "0019 0218", "0020 0218", "0021 0218", "0022 0218",
                "0025 0227", "0026 0227", "0027 0227", "0030 0227", "0125 0232", "0129 0237", "0131 0237",
                "0140 0240", "0150 0240", "0151 0240", "0152 0240", "0153 0240", "0154 0250", "0300 0300" } } } },
        { "Q550A 3 0016", false,
          { { 0, "_Q550A_3_0016_0300_0300_bin",
              { "0027 0227", "0030 0227", "0125 0232", "0129 0237", "0131 0237", "0140 0240", "0150 0240",
                "0151 0240", "0152 0240", "0153 0240", "0154 0250", "0300 0300" } } } },
        { "Q560A 3 0014", false,
          { { 0, "_Q560A_3_0014_0300_0300_bin",
              { "0015 0211", "0016 0212", "0017 0213", "0017 0214", "0018 0214", "0019 0218", "0020 0218",
                "0021 0218", "0022 0218", "0025 0227", "0026 0227", "0027 0227", "0030 0227", "0125 0232",
                "0129 0237", "0131 0237", "0140 0240", "0150 0240", "0151 0240", "0152 0240", "0153 0240",
                "0154 0250", "0300 0300" } } } },
        { "Q560A 3 0016", false,
          { { 0, "_Q560A_3_0016_0300_0300_bin",
              { "0027 0227", "0030 0227", "0125 0232", "0129 0237", "0131 0237", "0140 0240", "0150 0240",
                "0151 0240", "0152 0240", "0153 0240", "0154 0250", "0300 0300" } } } },
        { "Q560AC 3 0014", false,
          { { 0, "_Q560AC_3_0014_0300_0300_bin",
              { "0027 0227", "0125 0232", "0129 0237", "0131 0237", "0140 0240", "0150 0240", "0151 0240",
                "0152 0240", "0153 0240", "0153 0250", "0154 0250", "0300 0300" } } } },
        { "Q560AC 3 0016", false,
          { { 0, "_Q560AC_3_0016_0300_0300_bin",
              { "0027 0227", "0125 0232", "0129 0237", "0131 0237", "0140 0240", "0150 0240", "0151 0240",
                "0152 0240", "0153 0240", "0154 0250", "0300 0300" } } } },
        { "Q560DF 3 0014", false, { { 0, "_Q560DF_3_0014_0300_0300_bin", kQ560DFPairs } } },
        { "Q560DF 3 0016", false, { { 0, "_Q560DF_3_0016_0300_0300_bin", kQ560DFPairs } } },
        { "Q530A 3 0014", false, { { 0, "_Q530A_3_0014_0300_0300_bin", kQ530APairs } } },
        { "Q530AC 3 0014", false, { { 0, "_Q530AC_3_0014_0300_0300_bin", kQ530APairs } } },
        { "Q540A 3 0014", false,
          { { 0, "_Q540A_3_0014_0300_0300_bin",
              { "0029 0230", "0125 0232", "0130 0238", "0131 0238", "0140 0240", "0150 0240", "0151 0240",
                "0152 0240", "0153 0240", "0154 0250", "0160 0250", "0300 0300" } } } },
    };
    return chains;
}

// Finds the prefix anywhere in the identity, ignoring case, and returns the first chain that fits,
// or null. The space after the model name keeps Q560A and Q560AC apart. The pointer refers to the
// static table and stays valid.
const Gen1Chain* chainFor (const juce::String& identity)
{
    const auto upper = identity.toUpperCase();
    for (const auto& chain : gen1Chains())
        if (upper.contains (chain.prefix))
            return &chain;
    return nullptr;
}
} // namespace

FirmwareIdentity parseFirmwareIdentity (const juce::String& identity)
{
    juce::StringArray words;
    // Double quotes hold words together, so a space inside a quoted part does not shift the
    // positions read below.
    words.addTokens (identity.trim(), " ", "\"");

    FirmwareIdentity parsed;
    // With fewer than four words the fields stay as the structure initialises them.
    if (words.size() < 4)
        return parsed;

    juce::String softwareVersion;
    // This model name contains a space, so hardware and software versions sit one word further
    // along than for other models.
    if (words[0] == "TAV")
    {
        parsed.firmwareModelName = words[0] + " " + words[1];
        parsed.firmwareHardwareVersion = words[3];
        softwareVersion = words[4];   // empty when there is no fifth word
    }
    else
    {
        parsed.firmwareModelName = words[0];
        parsed.firmwareHardwareVersion = words[2];
        softwareVersion = words[3];
    }

    const auto parts = splitAt (softwareVersion, ".");
    // The build is the fourth dotted number: 1.12.2.5047 gives 5047. A shorter version leaves the
    // field unset.
    if (parts.size() >= 4)
        parsed.firmwareBuildNumber = parts[3];
    return parsed;
}

Gen2Lookup lookupGen2FirmwareImage (const juce::String& identity)
{
    Gen2Lookup result;
    result.stateText = kNoUpdateText;

    const auto parsed = parseFirmwareIdentity (identity);
    // Filled in before any early return, so the caller gets the model name even when no image
    // fits.
    result.modelName = parsed.firmwareModelName;
    const int64_t build = platform::leadingInteger (parsed.firmwareBuildNumber);

    // This model has no row in the table and would find nothing there.
    if (parsed.firmwareModelName == kReferenceControllerModel)
    {
        lookupReferenceController (identity, result);
    }
    else
    {
        auto tag = "hw" + parsed.firmwareHardwareVersion.replace (".", "_");
        // Hardware written as 0000 has no dots to replace and would fail the three-part check
        // below, so it is treated as 0.0.0.
        if (tag == "hw0000")
            tag = "hw0_0_0";
        const auto tagParts = splitAt (tag, "_");
        if (tagParts.size() != 3)
            return result;
        // Hardware 0.2.5 becomes hw0_2_5 and then hw0_2_x, the form used in the table.
        tag = tagParts[0] + "_" + tagParts[1] + "_x";   // the third hardware number is not compared

        for (const auto& row : gen2Table())
        {
            if (! namesModel (row, parsed.firmwareModelName))
                continue;
            if (! hasTag (row, tag))
                continue;
            result.imageName = row.image;
            // For V810A with table build 5047, a reported 5027 gives an available update, 5047 the
            // image-build text and 5100 no update. The image name is set in all three cases, so it
            // does not by itself mean an update.
            result.stateText = build < row.build ? kUpdateAvailableText : build == row.build ? kAtImageBuildText : kNoUpdateText;
            break;
        }
    }

    if (result.imageName.isEmpty())
        return result;
    result.found = firmwareImageExists (result.imageName);
    // Withdraws an update whose image is absent; the image name stays in the result.
    if (! result.found)
        result.stateText = kNoUpdateText;
    return result;
}

// Expects exactly five words once outer spaces are trimmed. On any other count it returns false
// and leaves the output strings untouched.
bool splitGen1Identity (const juce::String& identity, juce::String& model, juce::String& deviceClass,
                        juce::String& hardware, juce::String& microVersion, juce::String& dspVersion)
{
    const auto words = splitAt (identity.trim(), " ");
    if (words.size() != 5)
        return false;
    model = words[0];
    deviceClass = words[1];
    hardware = words[2];
    microVersion = words[3];
    dspVersion = words[4];
    return true;
}

// Sets imageName only when it returns true. It neither checks that the image exists nor tells
// whether the device already runs it.
bool lookupGen1FirmwareImage (const juce::String& identity, juce::String& imageName)
{
    juce::String model, deviceClass, hardware, microVersion, dspVersion;
    if (! splitGen1Identity (identity, model, deviceClass, hardware, microVersion, dspVersion))
        return false;

    const auto* chain = chainFor (identity);
    if (chain == nullptr)
        return false;
    if (chain->anyVersion)
    {
        imageName = chain->variants.front().image;
        return true;
    }

    // Known pairs first, compared with the identity exactly as received.
    for (const auto& variant : chain->variants)
        for (const auto* pair : variant.pairs)
            if (identity == juce::String (chain->prefix) + " " + pair)
            {
                // Listed pairs must win over the digit rule below: U740A with 0061 0030 belongs to
                // variant 1, though the fourth character of 0030 would select variant 0.
                imageName = variant.image;
                return true;
            }

    // Otherwise the DSP version's fourth character names the variant.
    const auto digit = dspVersion.length() >= 4 ? dspVersion[3] : juce::juce_wchar (0);
    // Handles unlisted pairs: U750A with DSP version 0282 gets variant 2. Identities in lower case
    // or with outer spaces also arrive here, as they pass chainFor but fail the exact comparison.
    // A DSP version under four characters yields character 0, which equals no digit, so the result
    // is false.
    for (const auto& variant : chain->variants)
        if (digit == static_cast<juce::juce_wchar> ('0' + variant.digit))
        {
            imageName = variant.image;
            return true;
        }
    return false;
}
} // namespace firmware
