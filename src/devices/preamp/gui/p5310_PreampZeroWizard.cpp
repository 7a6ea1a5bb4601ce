/*
 * Runs a three-page wizard that averages a chosen number of values from one BIO channel's stream
 * and adds the average to that channel's stored preamp offset. Begin checks its inputs, records
 * the old offset, switches streaming on through the worker when it was off, and connects the page
 * to the stream as a sink. OnData sums values on the packet thread under lock_, then posts
 * progress through CallAfter and a done event when the count is reached. Each measurement gets a
 * new run_ number, so progress and done events from an aborted or restarted run are dropped on the
 * GUI thread. The wizard refuses to leave the zeroing page while measuring, and Cancel aborts the
 * measurement.
 */
#include "devices/preamp/gui/p5310_PreampZeroWizard.h"

#include <cmath>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/widgets/WidgetEvents.h"
#include "devices/preamp/p5310.h"
#include "platform/modal/ModalSeam.h"

namespace {

// Serves as both the spin control's initial value and the gauge's initial range, so the count
// label starts as "000 / 008 Samples".
constexpr int kDefaultSamples = 8;

// The spin control's range of 0 to 100 keeps both numbers within three digits; for example, 5 of 8
// gives "005 / 008 Samples".
wxString CountText(int count, int wanted) { return wxString::Format("%03d / %03d Samples", count, wanted); }

void ShowError(const wxString& text) { jex::modal::MessageBox(text, "Message", wxOK | wxCENTRE); }

// A page of one line of instructions.
wxWizardPageSimple* TextPage(wxWizard* parent, const wxBitmap& bitmap, const wxString& text) {
  // The page is created with no neighbours because the wizard constructor links the pages
  // afterwards with SetNext and SetPrev.
  auto* page = new wxWizardPageSimple(parent, nullptr, nullptr, bitmap);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(new wxStaticText(page, wxID_ANY, text), 1, wxEXPAND | wxALL, 1);
  page->SetSizer(sizer);
  return page;
}

}  // namespace

// ---- the zeroing page

p5310_ZeroingPreampWizardPage::p5310_ZeroingPreampWizardPage(wxWizard* parent, const wxBitmap& bitmap)
    : wxWizardPage(parent, bitmap), DataSink("") {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Press begin to measure the offset."), 0, wxEXPAND | wxALL, 1);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Number of Samples"), 0, wxALIGN_CENTER_VERTICAL);
  // The range allows zero, but Begin refuses any count below one.
  samples_ = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 100,
                            kDefaultSamples);
  row->Add(samples_, 1, wxEXPAND | wxALL, 1);
  begin_ = new wxButton(this, kBeginId, "Begin");
  row->Add(begin_, 0);
  sizer->Add(row, 0, wxEXPAND);
  // The gauge's range is reset to the chosen count on every Begin.
  gauge_ = new wxGauge(this, wxID_ANY, kDefaultSamples, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
  sizer->Add(gauge_, 0, wxEXPAND | wxALL, 1);
  countLabel_ = new wxStaticText(this, wxID_ANY, CountText(0, kDefaultSamples));
  sizer->Add(countLabel_, 0, wxEXPAND | wxALL, 1);
  offsetLabel_ = new wxStaticText(this, wxID_ANY, "Offset = Unknown");
  sizer->Add(offsetLabel_, 0, wxEXPAND | wxALL, 1);
  SetSizer(sizer);
  jex::widgets::BindFrom(this, wxEVT_BUTTON, begin_, [this](wxCommandEvent& event) { OnBeginButton(event); });
  // Queued by the measurement when its last sample arrives.
  Bind(wxEVT_COMMAND_VALUE_CHANGED, &p5310_ZeroingPreampWizardPage::OnMeasurementDone, this, kDoneId);
}

p5310_ZeroingPreampWizardPage::~p5310_ZeroingPreampWizardPage() {
  // Abort comes first so the sink is disconnected, and any streaming that Begin switched on is
  // switched off, while the labels and device pointer still exist.
  Abort();
  DisconnectAll();
}

void p5310_ZeroingPreampWizardPage::SetPages(wxWizardPage* previous, wxWizardPage* next) {
  previous_ = previous;
  next_ = next;
}

void p5310_ZeroingPreampWizardPage::SetDevice(p5310* device) {
  // Aborting before device_ changes lets StopMeasuring switch streaming off on the device that was
  // being measured.
  Abort();
  // A stream switch not yet sent is not sent to a device handed over.
  procedures_.Cancel();
  device_ = device;
  UpdateOffsetLabel();
}

void p5310_ZeroingPreampWizardPage::SetChannel(uint8_t channel) {
  Abort();
  channel_ = channel;
  UpdateOffsetLabel();
}

void p5310_ZeroingPreampWizardPage::UpdateOffsetLabel() {
  // channel_ is unsigned, so only the upper bound needs checking.
  if (device_ && channel_ < p5310::kChannels)
    offsetLabel_->SetLabel(wxString::Format("Offset = %0.3f", device_->GetPreampOffset(channel_)));
  else
    offsetLabel_->SetLabel("Offset = Unknown");
}

bool p5310_ZeroingPreampWizardPage::IsMeasuring() const {
  PlainLock lock(lock_);
  return measuring_;
}

void p5310_ZeroingPreampWizardPage::OnBeginButton(wxCommandEvent&) { Begin(); }

void p5310_ZeroingPreampWizardPage::Begin() {
  // Each failed check shows a message box and returns before Abort, so a measurement already
  // running keeps going.
  if (!device_) return ShowError("Error:  Unable to update a NULL 5310");
  if (channel_ >= p5310::kChannels) return ShowError(wxString::Format("Error:  %d is not a valid channel", channel_));
  p5310_channel_t record;
  device_->GetChannel(&record, channel_);
  if (record.type != kP5310TypeBIO)
    return ShowError(wxString::Format("Error:  Channel %d is not a BIO channel", channel_));
  AnalogDataStream* stream = device_->GetChannelStream(channel_);
  if (!stream) return ShowError(wxString::Format("Error:  The 5310 has no stream for channel %d", channel_));
  const int wanted = samples_->GetValue();
  if (wanted < 1) return ShowError("Error:  Choose at least one sample");

  // Abort runs only after all checks pass, so pressing Begin again restarts a running measurement
  // from zero.
  Abort();  // a measurement in progress starts again
  // The old offset is kept because the averaged values already carry its correction; the result is
  // old plus average, for example 0.5 + (-0.2) = 0.3.
  oldOffset_ = device_->GetPreampOffset(channel_);
  streamName_ = stream->GetName();
  gauge_->SetRange(wanted);
  gauge_->SetValue(0);
  countLabel_->SetLabel(CountText(0, wanted));
  offsetLabel_->SetLabel("Offset = -Calculating-");
  // Remembered so that StopMeasuring switches streaming off only when this page switched it on.
  wasStreaming_ = device_->IsStreaming();
  if (!wasStreaming_)
    procedures_.RunOn<p5310>(device_, "Starting the stream", [](p5310& device) { return device.SetStreaming(true); });
  {
    // The reset happens as one locked step so the packet thread never sees measuring_ true with
    // the sum or count of an earlier run; the new run_ makes events from earlier runs stale.
    PlainLock lock(lock_);
    measuring_ = true;
    ++run_;
    sum_ = 0.0;
    count_ = 0;
    wanted_ = wanted;
  }
  // The sink connects last, after the state is ready, so the first value already finds measuring_
  // set.
  DataSink::Connect(stream);
}

void p5310_ZeroingPreampWizardPage::OnData(int32_t, double value, cpHighTime*) {
  if (std::isnan(value)) return;  // a gap in the stream carries no value
  uint64_t run;
  int count, wanted;
  {
    PlainLock lock(lock_);
    // Values arriving after the last wanted one are dropped until the done event clears
    // measuring_.
    if (!measuring_ || count_ >= wanted_) return;
    sum_ += value;
    count = ++count_;
    wanted = wanted_;
    run = run_;
  }
  // Only copies taken under the lock go to the GUI thread, and widgets are touched only in the
  // queued call.
  CallAfter([this, run, count, wanted] { ShowProgress(run, count, wanted); });
  // Only the value that reaches the count queues the done event; with wanted 8, that is the eighth
  // value.
  if (count == wanted) {
    auto* done = new wxCommandEvent(wxEVT_COMMAND_VALUE_CHANGED, kDoneId);
    // The run number travels in the event so that OnMeasurementDone can tell whether the event
    // still belongs to the current run.
    done->SetExtraLong(static_cast<long>(run));
    wxQueueEvent(this, done);
  }
}

void p5310_ZeroingPreampWizardPage::ShowProgress(uint64_t run, int count, int wanted) {
  {
    PlainLock lock(lock_);
    // Abort and Begin increment run_, so progress queued by an earlier run never moves the gauge
    // of the current one.
    if (run != run_) return;
  }
  gauge_->SetValue(count);
  countLabel_->SetLabel(CountText(count, wanted));
}

void p5310_ZeroingPreampWizardPage::OnMeasurementDone(wxCommandEvent& event) {
  double average;
  {
    PlainLock lock(lock_);
    // Both checks are needed: a done event queued before an Abort, or before a restart, must not
    // store anything.
    if (!measuring_ || static_cast<long>(run_) != event.GetExtraLong()) return;
    measuring_ = false;
    // wanted_ is at least 1, because Begin refuses fewer, and count_ equals wanted_ here.
    average = sum_ / wanted_;
    gauge_->SetValue(wanted_);
    countLabel_->SetLabel(CountText(wanted_, wanted_));
  }
  // StopMeasuring is called outside the lock, after measuring_ is cleared, so late values are
  // ignored.
  StopMeasuring();
  const auto offset = static_cast<float>(oldOffset_ + average);
  if (device_) device_->SetPreampOffset(channel_, offset);
  offsetLabel_->SetLabel(wxString::Format("Offset = %0.3f nA", offset));
}

// Abort returns at once when idle, so the destructor, SetDevice, SetChannel and Cancel can call it
// unconditionally.
void p5310_ZeroingPreampWizardPage::Abort() {
  int wanted;
  {
    PlainLock lock(lock_);
    if (!measuring_) return;
    measuring_ = false;
    ++run_;  // progress still queued is stale now
    wanted = wanted_;
  }
  StopMeasuring();
  // The offset label goes back to the stored offset, which the aborted run never changed.
  gauge_->SetValue(0);
  countLabel_->SetLabel(CountText(0, wanted));
  UpdateOffsetLabel();
}

void p5310_ZeroingPreampWizardPage::StopMeasuring() {
  // The stream name saved by Begin identifies which stream to leave.
  DataSink::Disconnect(streamName_);
  if (!wasStreaming_)
    procedures_.RunOn<p5310>(device_, "Stopping the stream", [](p5310& device) { return device.SetStreaming(false); });
}

// ---- the wizard

p5310_PreampZeroWizard::p5310_PreampZeroWizard(wxWindow* parent, const wxString& title, long style,
                                               const wxBitmap& bitmap, const wxPoint& pos)
    : wxWizard(parent, wxID_ANY, title, bitmap, pos, style) {
  // The pages run in this order: disconnect the sensor, zero, reconnect the sensor.
  disconnect_ = TextPage(this, bitmap, "Disconnect the sensor from the preamp");
  zeroing_ = new p5310_ZeroingPreampWizardPage(this, bitmap);
  reconnect_ = TextPage(this, bitmap, "Reconnect the sensor to the preamp");
  disconnect_->SetNext(zeroing_);
  zeroing_->SetPages(disconnect_, reconnect_);
  reconnect_->SetPrev(zeroing_);
  // Adding the custom page to the page-area sizer lets the wizard size itself to fit that page.
  GetPageAreaSizer()->Add(zeroing_);
  zeroing_->UpdateOffsetLabel();
  Bind(wxEVT_WIZARD_PAGE_CHANGING, &p5310_PreampZeroWizard::OnPageChanging, this);
  Bind(wxEVT_WIZARD_CANCEL, &p5310_PreampZeroWizard::OnCancel, this);
}

void p5310_PreampZeroWizard::SetDevice(p5310* device) { zeroing_->SetDevice(device); }

void p5310_PreampZeroWizard::SetChannel(uint8_t channel) { zeroing_->SetChannel(channel); }

// Starts at the disconnect page and returns true only when the user finishes the last page.
bool p5310_PreampZeroWizard::Run() { return RunWizard(disconnect_); }

int p5310_PreampZeroWizard::ShowModal() {
  // The modal loop runs through the program's modal seam rather than calling wxWizard directly.
  return jex::modal::ShowModal(this, [this] { return wxWizard::ShowModal(); });
}

void p5310_PreampZeroWizard::OnPageChanging(wxWizardEvent& event) {
  // A measurement finishes (or is cancelled) on its own page.
  if (event.GetPage() == zeroing_ && zeroing_->IsMeasuring()) event.Veto();
}

void p5310_PreampZeroWizard::OnCancel(wxWizardEvent& event) {
  // Aborting before Skip stops the measurement and keeps the old offset, and then the default
  // cancel handling closes the wizard.
  zeroing_->Abort();
  event.Skip();
}
