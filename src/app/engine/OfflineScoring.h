// Scoring of a signal offline, faster than real time: the experiment's epoch
// cycle with the application's default rules, without units or a file. Tools
// and benchmarks measure with it how well the rules score a known signal.
#pragma once

#include <functional>
#include <vector>

#include "scoring/ScoreCode.h"

// Scores `epochs` epochs of `channels` channels at `rate` samples per second
// and epochs of `epochLength` seconds; `nextFrame` fills one sample of each
// channel, in microvolts, in the order the acquisition unit sends them. The
// scores come in epoch order.
std::vector<ScoreCode> ScoreOffline(int channels, double rate, double epochLength, int epochs,
                                    const std::function<void(double* frame)>& nextFrame);
