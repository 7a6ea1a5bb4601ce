// Everything of the spectral helpers in one include.
#pragma once

#include "core/dsp/ButterworthMasks.h"
#include "core/dsp/ComplexArray.h"
#include "core/dsp/ComplexOps.h"
#include "core/dsp/Fft.h"
#include "core/dsp/FftWorkspace.h"
#include "core/dsp/RealChirpZ.h"
#include "core/dsp/RealFft.h"
