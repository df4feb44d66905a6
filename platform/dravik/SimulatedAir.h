#pragma once

#include <string>

// The simulated boards stand for a desk with the networks of the program's user around it.
// The IEEE 802.15.4 chips that also capture Fennet (their Fennet frames carry an 802.15.4
// frame control and sequence number) hear a Fennet network while the program decodes
// Fennet, and the TOLVANE network otherwise; every other chip hears what its kind carries.
// The main program says what it decodes when it has loaded its plug-in.
class SimulatedAir {
public:
    // protocolName: the loaded plug-in's protocol name ("Fennet", "Tolvane", ...).
    static void Decoding(const std::string& protocolName);
    static bool FennetOnIeeeChips();
};
