/*
 * Saves a node record as lines of "Key:" and value, and fills it again from such a block. The two
 * methods are linked only by the key texts: the writer adds a colon, while the reader compares
 * without it. A renamed key must change in both, or its value is silently skipped on loading.
 */
#include "NodeRecord.h"

#include "devices/DeviceRecord.h"

namespace
{
// The node block's separator line is two hyphens longer than the device block's.
const char* const kNodeHyphenLine = "------------------------------------------------";
} // namespace

bool NodeRecord::writeSetupRecord (juce::OutputStream& out)
{
    using namespace devicerecord;
    // A failing line is not reported: the next line is still written.
    writeLine (out, "Model:", modelCode_.get());
    writeLine (out, kNodeHyphenLine, {});
    writeLine (out, "Type:", type_.get());
    // Serial carries the numeric unique ID, while the serial number text goes under Barcode.
    writeLine (out, "Serial:", formatInteger (uniqueId_));
    writeLine (out, "Name:", name_.get());
    writeLine (out, "Uniq_ID:", uniqIdText_.get());
    writeLine (out, "Barcode:", serialNumber_.get());
    writeLine (out, "Hardware_Version:", hardwareVersion_.get());
    writeLine (out, "DSP_Sw_Version:", dspVersion_.get());
    writeLine (out, "Micro_Sw_Version:", microVersion_.get());
    writeLine (out, "DBM_Filter:", formatFlag (crossoverSent_));
    // Fixed to false and backed by no field, so the reader has no branch for it.
    writeLine (out, "SineTone_Supported:", formatFlag (false));
    // The three positions are the layout's ring, index and layer, not distances.
    writeLine (out, "XPos:", formatInteger (ring_));
    writeLine (out, "YPos:", formatInteger (index_));
    writeLine (out, "ZPos:", formatInteger (layer_));
    writeLine (out, "TE_Output:", formatInteger (teOutput_));
    writeLine (out, "Data_End: ", {});
    writeLine (out, " ", {});
    return true;
}

bool NodeRecord::readSetupRecord (juce::InputStream& in)
{
    using namespace devicerecord;
    BlockReader block (in);
    juce::String key, value;
    // Keys may come in any order. An unknown key is ignored, a repeated one overwrites the earlier
    // value, and a missing one leaves its field as it was.
    while (block.next (key, value))
    {
        if (key == "Serial")
            uniqueId_ = parseInteger (value);
        else if (key == "TE_Output")
            teOutput_ = parseInteger (value);
        else if (key == "Name")
            name_ = value;
        else if (key == "Uniq_ID")
            uniqIdText_ = value;
        else if (key == "Barcode")
            serialNumber_ = value;
        else if (key == "Model")
            modelCode_ = value;
        else if (key == "Type")
            type_ = value;
        else if (key == "Hardware_Version")
            hardwareVersion_ = value;
        else if (key == "DSP_Sw_Version")
            dspVersion_ = value;
        else if (key == "Micro_Sw_Version")
            microVersion_ = value;
        else if (key == "DBM_Filter")
            crossoverSent_ = parseFlag (value);
        else if (key == "XPos")
            ring_ = parseInteger (value);
        else if (key == "YPos")
            index_ = parseInteger (value);
        else if (key == "ZPos")
            layer_ = parseInteger (value);
    }
    return block.ended();
}
