// Everything of the spectral helpers in one include.
//
// The layer's one convention for results: a calculation never fails on its
// inputs (empty or short arrays give the values each function names, such
// as NaN for the mean of nothing); only what needs a configuration or room
// can fail: a configuration that cannot be made is null, a transform into
// an array returns false and leaves the output untouched. Nothing logs.
#pragma once

#include "core/dsp/ButterworthMasks.h"
#include "core/dsp/ComplexArray.h"
#include "core/dsp/ComplexOps.h"
#include "core/dsp/Fft.h"
#include "core/dsp/FftWorkspace.h"
#include "core/dsp/RealChirpZ.h"
#include "core/dsp/RealFft.h"
