/*
 * Sets the starting look and state of the objects the three channel plots share: a black
 * horizontal zero line, two big red text overlays of which only the not-recording one starts
 * shown, the device-annotations overlay, and one line per channel named and coloured from
 * frame::kChannels.
 */
#include "app/gui/FramePlotObjects.h"

#include <wx/font.h>

namespace {

// The look of a text overlay: big bold red text in the plot.
void StyleTextOverlay(PlottableAnnotations& overlay, const char* text) {
  overlay.AddAnnotation(0.0, 0.0, text);
  overlay.SetMarkerStyle(0);
  overlay.SetFont(wxFont(30, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
  overlay.SetOrientation(wxVERTICAL);
  overlay.SetPen(wxPen(*wxRED, 3, wxPENSTYLE_SOLID));
}

}  // namespace

FramePlotObjects::FramePlotObjects() {
  zeroLine.AddAnnotation(0.0, 0.0, "");
  zeroLine.SetMarkerStyle(4);
  zeroLine.SetOrientation(wxHORIZONTAL);
  zeroLine.SetColour(*wxBLACK);
  zeroLine.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
  zeroLine.SetBrush(wxBrush(*wxBLACK, wxBRUSHSTYLE_SOLID));
  zeroLine.Enable();

  // Both overlays get the same style, so they differ only in their text and whether they start
  // enabled.
  StyleTextOverlay(noSignal, frame::kNoSignalText);
  noSignal.Disable();
  StyleTextOverlay(notRecording, frame::kNotRecordingText);
  notRecording.Enable();

  deviceAnnotations.SetMarkerStyle(4);
  deviceAnnotations.SetLabelPosition(wxBOTTOM);

  // The index runs over epochLines, so kChannels needs an entry for each line.
  for (size_t channel = 0; channel < epochLines.size(); ++channel) {
    ComplexPlottableLine& line = epochLines[channel];
    line.SetName(frame::kChannels[channel].name);
    line.SetPen(wxPen(frame::kChannels[channel].Colour(), 1, wxPENSTYLE_SOLID));
    line.SetColour(frame::kChannels[channel].Colour());
    line.ShowLines(true);
    line.ShowPoints(false);
    // Playback later replaces this cap with the recorded file's samples per record.
    line.SetMaxPoints(frame::kDefaultEpochPoints);
  }
}
