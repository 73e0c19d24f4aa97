#pragma once
#include "Wav.h"

#include <vector>

namespace tamberly::host {

struct Level {
    double peakDb = -200.0;
    double rmsDb = -200.0;
};

// Peak and RMS over every channel, in dBFS.
Level measureLevel(const Audio& audio);

// RMS in dBFS of a narrow band around hz (a band-pass with the given Q,
// run from the start so it has settled) between fromS and toS seconds,
// power-averaged over the channels.
double bandLevelDb(const Audio& audio, double hz, double q, double fromS, double toS);

// The same band's level in dBFS in each whole window of windowS seconds from
// the start, power-averaged over the channels.
std::vector<double> bandLevelsDb(const Audio& audio, double hz, double q, double windowS);

} // namespace tamberly::host
