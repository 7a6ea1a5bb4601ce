// What the three plots of the main window draw besides their axes: each
// channel's epoch line and the overlays all three plots share. The engine's
// device thread appends to the lines and the device-annotations overlay, its
// scoring thread switches the no-signal and not-recording overlays; each of these objects
// has its own lock (or an atomic flag), so the GUI thread may draw meanwhile.
#pragma once

#include <array>

#include "app/gui/FrameIds.h"
#include "plot/plot2d/ComplexPlottableLine.h"
#include "plot/plot2d/PlottableAnnotations.h"

struct FramePlotObjects {
  FramePlotObjects();

  PlottableAnnotations zeroLine;           // a line across the plot at 0
  PlottableAnnotations noSignal;           // "No EEG Signal, Check Connections!", off at first
  PlottableAnnotations notRecording;       // "Not Recording", on at first
  PlottableAnnotations deviceAnnotations;  // the current epoch's device annotations
  std::array<ComplexPlottableLine, frame::kChannelCount> epochLines;
};
