#pragma once

#include "Z120Records.h"

// The output is the headphones: what turns the headphone correction on. The panel's Tessel ID
// label and the companion link's bypass message both ask this.
inline bool isHeadphoneOutput (const Z120ConnectorSettings& connectors)
{
    return connectors.out.equalsIgnoreCase ("HEADPHONE");
}
