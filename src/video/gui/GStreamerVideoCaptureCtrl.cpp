/*
 * Runs a camera preview or recording in this window through a capture pipeline, whose pictures go
 * to the frame view and whose raw frames go to the frame filters through a probe. Every start path
 * (preview, one file, timed parts) first tears down any running pipeline. It then fills a Plan
 * with the source, found by name before index, and with the encoder and part paths. StartGraph
 * adds the chosen size and starts it, and AfterStart fixes the window to the negotiated picture
 * size. `settings_` is shared state: SelectSource writes the found index back into it and
 * StartCapture stores the file name. Part events and failures go to the listener when one is set;
 * otherwise a failure is reported through CallAfter.
 */
#include "video/gui/GStreamerVideoCaptureCtrl.h"

#include <cmath>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/sizer.h>

#include "core/util/Utf8String.h"
#include "platform/modal/ModalSeam.h"
#include "video/VideoDevices.h"
#include "video/VideoFileNames.h"
#include "video/gui/VideoFrameView.h"

using jex::video::CapturePipeline;
using jex::video::VideoInput;

namespace {

constexpr const char* kCaption = "Message";
// Intervals below this, or not finite, are raised to it: 0.05 s becomes 0.1 s, which is 100000000
// ns in the plan.
constexpr double kShortestPartSeconds = 0.1;

void Tell(wxWindow* parent, const wxString& text) { jex::modal::MessageBox(text, kCaption, wxOK | wxCENTRE, parent); }

// The folder must exist and take new files.
bool CheckOutputFolder(const wxString& folder, wxString* reason) {
  // An empty folder means the current directory, as with the part prefix in StartPartedCapture.
  wxString dir = folder.empty() ? wxString(".") : folder;
  if (!wxFileName::DirExists(dir)) {
    *reason = wxString::Format("The folder %s does not exist.", dir);
    return false;
  }
  // Write and search permission on the folder are both needed to create files inside it.
  if (::access(dir.fn_str(), W_OK | X_OK) != 0) {
    *reason = wxString::Format("The folder %s cannot be written.", dir);
    return false;
  }
  return true;
}

}  // namespace

wxGStreamerVideoCaptureCtrl::wxGStreamerVideoCaptureCtrl(wxWindow* parent, const wxString& name, const wxSize& size)
    : wxVideoCaptureInterface(parent, wxID_ANY, wxDefaultPosition, size, 0, name), pipeline_(this) {
  view_ = new VideoFrameView(this, wxID_ANY, size);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(view_, 1, wxEXPAND);
  SetSizer(sizer);
  pipeline_.SetDisplay(view_->GetReceiver());
  // DispatchFrameToFilters takes an int32 length, so a larger frame is not passed on; width and
  // height are narrowed to uint16.
  pipeline_.SetFrameProbe([this](const uint8_t* data, size_t length, int width, int height) {
    if (length <= static_cast<size_t>(INT32_MAX))
      DispatchFrameToFilters(data, static_cast<int32_t>(length), static_cast<uint16_t>(width),
                             static_cast<uint16_t>(height));
  });
  ShowIdleMessage();
}

wxGStreamerVideoCaptureCtrl::~wxGStreamerVideoCaptureCtrl() { TearDown(); }

void wxGStreamerVideoCaptureCtrl::ShowIdleMessage() {
  view_->ClearPicture();
  view_->SetMessage(CountVideoInputs() == 0 ? "No camera found" : "No picture");
}

void wxGStreamerVideoCaptureCtrl::SetSettings(const VideoCaptureSettings& settings) {
  settings_ = settings;
  requestedSize_ = wxSize(settings.width, settings.height);
  // Only a size with both sides positive is asked for; 0 x 480 leaves the choice to the camera.
  sizeChosen_ = settings.width > 0 && settings.height > 0;
}

bool wxGStreamerVideoCaptureCtrl::SelectSource(int index, VideoInput* input) {
  std::vector<VideoInput> inputs = jex::video::ListVideoInputs();
  // The name wins over the position: the list may have changed since.
  if (!settings_.sourceName.empty()) {
    for (size_t i = 0; i < inputs.size(); ++i)
      if (inputs[i].name == settings_.sourceName) index = static_cast<int>(i);
  }
  if (index < 0 || index >= static_cast<int>(inputs.size())) {
    Tell(this, "Cannot find capture device");
    return false;
  }
  // Written back so later starts and SetResolution use the position the name resolved to.
  settings_.sourceIndex = index;
  *input = inputs[static_cast<size_t>(index)];
  return true;
}

std::string wxGStreamerVideoCaptureCtrl::SelectCompressor() {
  // A negative index means no compression and asks nothing of GStreamer.
  if (settings_.compressorIndex < 0) return {};
  std::vector<jex::video::VideoCompressor> compressors = jex::video::ListVideoCompressors();
  int index = settings_.compressorIndex;
  if (!settings_.compressorName.empty()) {
    for (size_t i = 0; i < compressors.size(); ++i)
      if (compressors[i].name == settings_.compressorName) index = static_cast<int>(i);
  }
  // An index past the end of the list also means no compression, without a message.
  if (index >= static_cast<int>(compressors.size())) return {};
  const std::string& factory = compressors[static_cast<size_t>(index)].factory;
  // Only checks that the factory is installed; the reference is released at once and only the name
  // goes into the plan.
  GstElementFactory* found = gst_element_factory_find(factory.c_str());
  if (!found) {
    Tell(this, "Compression Filter Error. \nNo Compression will be performed");
    return {};
  }
  gst_object_unref(found);
  return factory;
}

bool wxGStreamerVideoCaptureCtrl::StartPreview() {
  // No camera chosen: false with no message.
  if (settings_.sourceIndex < 0) return false;
  TearDown();
  CapturePipeline::Plan plan;
  if (!SelectSource(settings_.sourceIndex, &plan.source)) return false;
  return StartGraph(std::move(plan), "Cannot Preview:  ");
}

bool wxGStreamerVideoCaptureCtrl::StartCapture(const wxString& fileName) {
  // Cleared first, so only the user's refusal below leaves it set.
  captureDeclined_ = false;
  if (settings_.sourceIndex < 0 || fileName.empty()) return false;
  TearDown();
  std::string problem;
  if (!jex::video::CheckRecordingTargets({jex::utf8::FromWx(fileName)}, &problem)) {
    Tell(this, "Cannot Set Output Filename\n" + wxString::FromUTF8(problem));
    return false;
  }
  // The overwrite question comes before the camera lookup and folder check, so a declined file
  // stops here with nothing torn down beyond the old pipeline.
  if (wxFileName::Exists(fileName) &&
      !jex::modal::AskBeforeLoss(wxString::Format("Video file %s exists.  Overwrite?", fileName), "File Exists",
                                 wxICON_QUESTION, this)) {
    captureDeclined_ = true;
    return false;
  }
  CapturePipeline::Plan plan;
  if (!SelectSource(settings_.sourceIndex, &plan.source)) return false;
  wxString reason;
  if (!CheckOutputFolder(wxFileName(fileName).GetPath(), &reason)) {
    Tell(this, "Cannot Set Output Filename\n" + reason);
    return false;
  }
  settings_.fileName = jex::utf8::FromWx(fileName);
  plan.record = true;
  plan.encoder = SelectCompressor();
  std::string path(fileName.utf8_str());
  // Every part number maps to the same file, so a single-file capture never splits.
  plan.partPath = [path](unsigned) { return path; };
  return StartGraph(std::move(plan), "Cannot Capture:  ");
}

bool wxGStreamerVideoCaptureCtrl::StartPartedCapture(const wxString& folder, const wxString& name,
                                                     const cpHighTime& partInterval) {
  if (settings_.sourceIndex < 0 || name.empty()) return false;
  TearDown();
  CapturePipeline::Plan plan;
  if (!SelectSource(settings_.sourceIndex, &plan.source)) return false;
  wxString reason;
  if (!CheckOutputFolder(folder, &reason)) {
    Tell(this, "Cannot Set Output Filename\n" + reason);
    return false;
  }
  plan.record = true;
  plan.encoder = SelectCompressor();
  std::string prefix((folder.empty() ? wxString(".") : folder).utf8_str());
  const std::string partName = jex::utf8::FromWx(name);
  plan.partPath = [prefix, partName](unsigned part) { return prefix + "/" + jex::video::PartFileName(partName, part); };
  double seconds = partInterval.ToDouble();
  if (!std::isfinite(seconds) || seconds < kShortestPartSeconds) seconds = kShortestPartSeconds;
  // Rounded to whole nanoseconds, e.g. 2.5 s gives 2500000000.
  plan.partIntervalNs = static_cast<uint64_t>(std::llround(seconds * 1e9));
  return StartGraph(std::move(plan), "Cannot Capture:  ");
}

bool wxGStreamerVideoCaptureCtrl::StartGraph(CapturePipeline::Plan plan, const wxString& failureTitle) {
  // Set by SetSettings or SetResolution; otherwise the plan keeps its own size.
  if (sizeChosen_) {
    plan.width = requestedSize_.x;
    plan.height = requestedSize_.y;
  }
  std::string error;
  if (!pipeline_.Start(plan, &error)) {
    Tell(this, failureTitle + wxString::FromUTF8(error));
    // On failure the window returns to its idle message.
    ShowIdleMessage();
    return false;
  }
  AfterStart();
  return true;
}

// The window takes the size of the pictures the camera delivers.
void wxGStreamerVideoCaptureCtrl::AfterStart() {
  frameSize_ = wxSize(pipeline_.GetWidth(), pipeline_.GetHeight());
  view_->SetMessage(wxEmptyString);
  // Min and max are both fixed so the sizer cannot stretch the window away from the picture size;
  // an unknown size leaves the window alone.
  if (frameSize_.x > 0 && frameSize_.y > 0) {
    SetMinSize(frameSize_);
    SetMaxSize(frameSize_);
    SetSize(frameSize_);
    Fit();
  }
}

void wxGStreamerVideoCaptureCtrl::TearDown() {
  if (pipeline_.IsRunning()) {
    // Read before Stop so the message depends on whether a file was being written.
    bool recording = pipeline_.IsRecording();
    std::string error;
    // The listener hears of the last part while the pipeline stops.
    if (!pipeline_.Stop(&error) && recording && !error.empty())
      Tell(this, "The video file was not finished cleanly: " + wxString::FromUTF8(error));
  }
  // TearDown also runs from the destructor, where the view is left untouched.
  if (!IsBeingDeleted()) ShowIdleMessage();
}

bool wxGStreamerVideoCaptureCtrl::StopCapture() {
  TearDown();
  return true;
}

wxSize wxGStreamerVideoCaptureCtrl::SetResolution(int width, int height) {
  std::vector<VideoInput> inputs = jex::video::ListVideoInputs();
  int index = settings_.sourceIndex;
  if (!settings_.sourceName.empty()) {
    for (size_t i = 0; i < inputs.size(); ++i)
      if (inputs[i].name == settings_.sourceName) index = static_cast<int>(i);
  }
  // Without a camera, sizeChosen_ and requestedSize_ are left as they were.
  if (index < 0 || index >= static_cast<int>(inputs.size())) return wxSize(-1, -1);
  jex::video::NearestSize nearest =
      jex::video::FindNearestSize(inputs[static_cast<size_t>(index)].sizes, width, height);
  // When nothing is found, the next start asks for no size.
  sizeChosen_ = nearest.found;
  requestedSize_ = wxSize(nearest.width, nearest.height);
  return requestedSize_;
}

void wxGStreamerVideoCaptureCtrl::OnPartOpened(const std::string& path, const cpHighTime& start) {
  if (listener_) listener_->OnPartOpened(path, start);
}

void wxGStreamerVideoCaptureCtrl::OnPartClosed(const std::string& path, const cpHighTime& start,
                                               const cpHighTime& end) {
  if (listener_) listener_->OnPartClosed(path, start, end);
}

void wxGStreamerVideoCaptureCtrl::OnCaptureError(const std::string& text) {
  wxString message = wxString::FromUTF8(text);
  if (listener_) {
    // With a listener, stopping and telling the user are left to it.
    listener_->OnCaptureError(text);
    return;
  }
  ReportFailureLater(message);
}

// Out of the bus handler first: stopping the pipeline removes that handler.
void wxGStreamerVideoCaptureCtrl::ReportFailureLater(const wxString& text) {
  // Deferred to the GUI event loop so TearDown runs after the bus handler has returned; `text` is
  // captured by value.
  CallAfter([this, text] {
    // Read before TearDown to choose the wording.
    bool recording = pipeline_.IsRecording();
    TearDown();
    Tell(this, (recording ? "Video capture stopped: " : "The video preview stopped: ") + text);
  });
}

bool wxGStreamerVideoCaptureCtrl::FillVideoSources(wxComboBox* box) {
  box->Clear();
  for (const VideoInput& input : jex::video::ListVideoInputs()) box->Append(wxString::FromUTF8(input.name));
  return box->GetCount() > 0;
}

bool wxGStreamerVideoCaptureCtrl::FillCompressors(wxComboBox* box) {
  box->Clear();
  // "None" comes first, so each compressor's box position is its list index plus one.
  box->Append("None");
  std::vector<jex::video::VideoCompressor> compressors = jex::video::ListVideoCompressors();
  // With no compressors the box holds "None" alone and nothing is selected.
  if (compressors.empty()) return false;
  for (const auto& compressor : compressors) box->Append(wxString::FromUTF8(compressor.name));
  box->SetSelection(0);
  return true;
}

wxComboBox* wxGStreamerVideoCaptureCtrl::CreateSourceComboBox(wxWindow* parent, wxWindowID id) {
  auto* box = new wxComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY,
                             wxDefaultValidator, "comboBox");
  // The first camera is selected only when there is one.
  if (FillVideoSources(box)) box->SetSelection(0);
  return box;
}

wxComboBox* wxGStreamerVideoCaptureCtrl::CreateCompressorComboBox(wxWindow* parent, wxWindowID id) {
  auto* box = new wxComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY,
                             wxDefaultValidator, "comboBox");
  FillCompressors(box);
  int preferred = jex::video::PreferredCompressor(jex::video::ListVideoCompressors());
  // With no preferred compressor (a negative result), "None" is selected.
  box->SetSelection(preferred >= 0 ? preferred + 1 : 0);
  return box;
}

int wxGStreamerVideoCaptureCtrl::CountVideoInputs() { return jex::video::CountVideoInputs(); }
