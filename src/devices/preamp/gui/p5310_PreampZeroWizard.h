// The zeroing wizard: measures the input offset of one BIO channel of the
// preamplifier and stores it as the channel's preamp offset. Three pages:
// disconnect the sensor, average a chosen number of the channel's values,
// reconnect the sensor.
//
// The channel's old offset stays in use until the measurement is complete,
// so the values recorded meanwhile keep their correction; the values
// averaged carry that old offset, which the new one then includes. While a
// measurement runs the wizard does not leave its page; Cancel aborts it,
// keeping the old offset. Streaming that Begin switched on is switched off
// again through the device, so that its watchdog does not restart it.
//
// Threads: the values arrive on the device's packet thread, which only adds
// them up; progress and the end of a measurement reach the page on the GUI
// thread as queued calls and events.
#pragma once

#include <cstdint>
#include <string>
#include <wx/wizard.h>

#include "core/pod/gui/PanelProcedures.h"
#include "core/streams/DataSink.h"
#include "core/util/PlainMutex.h"
#include "core/util/ThreadAnnotations.h"

class p5310;
class wxButton;
class wxGauge;
class wxSpinCtrl;
class wxStaticText;

class p5310_ZeroingPreampWizardPage : public wxWizardPage, public DataSink {
 public:
  enum { kBeginId = 0, kDoneId = 1 };

  p5310_ZeroingPreampWizardPage(wxWizard* parent, const wxBitmap& bitmap);
  ~p5310_ZeroingPreampWizardPage() override;

  void SetPages(wxWizardPage* previous, wxWizardPage* next);
  wxWizardPage* GetPrev() const override { return previous_; }
  wxWizardPage* GetNext() const override { return next_; }

  // Either ends a measurement in progress first (as Cancel does).
  void SetDevice(p5310* device);
  void SetChannel(uint8_t channel);
  // "Offset = %0.3f" with the channel's stored offset, or "Offset = Unknown".
  void UpdateOffsetLabel();

  // Starts a measurement of the spin control's number of values, after the
  // checks (a device, a channel 0-3, a BIO channel, a stream, at least one
  // value) whose failures are told in a message box.
  void Begin();
  // Ends a measurement in progress without storing anything.
  void Abort();
  bool IsMeasuring() const;

  // DataSink: a value of the channel's stream (the packet thread).
  void OnData(int32_t index, double value, cpHighTime* time) override;
  void OnStreamEvent(int32_t, data_stream_event_t*) override {}

  wxSpinCtrl* GetSampleCountForTesting() const { return samples_; }
  wxGauge* GetGaugeForTesting() const { return gauge_; }
  wxStaticText* GetCountLabelForTesting() const { return countLabel_; }
  wxStaticText* GetOffsetLabelForTesting() const { return offsetLabel_; }

 private:
  void OnBeginButton(wxCommandEvent& event);
  void OnMeasurementDone(wxCommandEvent& event);
  void ShowProgress(uint64_t run, int count, int wanted);
  // Disconnects the sink and switches streaming off when Begin switched it on.
  void StopMeasuring();

  p5310* device_ = nullptr;
  uint8_t channel_ = 0;
  wxWizardPage* previous_ = nullptr;
  wxWizardPage* next_ = nullptr;
  wxButton* begin_;
  wxSpinCtrl* samples_;
  wxGauge* gauge_;
  wxStaticText* offsetLabel_;
  wxStaticText* countLabel_;

  // Shared with the packet thread.
  mutable PlainMutex lock_;
  bool measuring_ JEX_GUARDED_BY(lock_) = false;
  uint64_t run_ JEX_GUARDED_BY(lock_) = 0;  // numbers each measurement
  double sum_ JEX_GUARDED_BY(lock_) = 0.0;
  int count_ JEX_GUARDED_BY(lock_) = 0;
  int wanted_ JEX_GUARDED_BY(lock_) = 0;

  // The GUI thread's own.
  bool wasStreaming_ = false;
  float oldOffset_ = 0.0f;
  std::string streamName_;

  // Last: its worker (switching the stream on and off) is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "5310-zeroing"};
};

class p5310_PreampZeroWizard : public wxWizard {
 public:
  p5310_PreampZeroWizard(wxWindow* parent, const wxString& title = "Zeroing Preamp",
                         long style = wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER, const wxBitmap& bitmap = wxNullBitmap,
                         const wxPoint& pos = wxDefaultPosition);

  void SetDevice(p5310* device);
  void SetChannel(uint8_t channel);
  // Runs the wizard modally from its first page; true when it was finished.
  bool Run();
  // Modal pop-ups go through the program's seam (RunWizard calls this).
  int ShowModal() override;

  wxWizardPage* GetFirstPageForTesting() const { return disconnect_; }
  p5310_ZeroingPreampWizardPage* GetZeroingPageForTesting() const { return zeroing_; }
  wxWizardPage* GetLastPage() const { return reconnect_; }

 private:
  void OnPageChanging(wxWizardEvent& event);
  void OnCancel(wxWizardEvent& event);

  wxWizardPageSimple* disconnect_;
  p5310_ZeroingPreampWizardPage* zeroing_;
  wxWizardPageSimple* reconnect_;
};
