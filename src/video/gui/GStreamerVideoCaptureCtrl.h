// The window that shows a camera's live picture and records it to AVI files,
// over a GStreamer pipeline (video/CapturePipeline.h). It also fills the
// camera and compressor lists of the settings page.
//
// Every frame passes the frame filters on the streaming thread; the picture
// reaches the window through CallAfter. Failures are told in message boxes
// (caption "Message"); a camera that is missing is no failure: the window
// says so and nothing starts.
#pragma once

#include <wx/combobox.h>

#include "video/CapturePipeline.h"
#include "video/VideoCaptureSettings.h"
#include "video/VideoFrameFilter.h"
#include "video/gui/VideoCaptureInterface.h"

class VideoFrameView;

class wxGStreamerVideoCaptureCtrl : public wxVideoCaptureInterface,
                                    public VideoFilterController,
                                    private jex::video::CapturePipeline::Listener {
 public:
  wxGStreamerVideoCaptureCtrl(wxWindow* parent, const wxString& name = "Video Capture Control",
                              const wxSize& size = wxSize(320, 240));
  ~wxGStreamerVideoCaptureCtrl() override;

  // Preview of the settings' camera; false when none is chosen or it cannot start.
  bool StartPreview() override;
  // Records the settings' camera into one AVI file. An existing file is only
  // replaced when the user agrees.
  bool StartCapture(const wxString& fileName) override;
  // The last StartCapture kept the existing file (the user's No, or an
  // ended box): nothing failed.
  bool WasCaptureDeclined() const { return captureDeclined_; }
  bool StopCapture() override;

  // Records into timed parts `folder/name_NNNN.avi`, split every `partInterval`.
  bool StartPartedCapture(const wxString& folder, const wxString& name, const cpHighTime& partInterval);

  // Hears of each recorded part as it opens and closes, and of a failure while
  // running (it then stops the capture and tells the user). Without one, this
  // window stops and tells the user itself.
  void SetCaptureListener(jex::video::CapturePipeline::Listener* listener) { listener_ = listener; }

  void SetSettings(const VideoCaptureSettings& settings);
  const VideoCaptureSettings& GetSettings() const { return settings_; }

  // The offered size of the settings' camera nearest to width x height,
  // kept as the size to ask for; -1 x -1 without a camera. Starts nothing.
  wxSize SetResolution(int width, int height);

  bool IsRunning() const { return pipeline_.IsRunning(); }
  // The size the camera's pictures have (the negotiated one).
  wxSize GetFrameSize() const { return frameSize_; }
  jex::video::CapturePipeline::Stats GetStats() const { return pipeline_.GetStats(); }
  VideoFrameView* GetViewForTesting() const { return view_; }
  // Says whether there is a camera at all, while nothing runs.
  void ShowIdleMessage();

  // The device lists. FillVideoSources leaves nothing selected; both return
  // false when there is nothing to list ("None" alone for the compressors).
  static bool FillVideoSources(wxComboBox* box);
  static bool FillCompressors(wxComboBox* box);
  static wxComboBox* CreateSourceComboBox(wxWindow* parent, wxWindowID id = wxID_ANY);
  static wxComboBox* CreateCompressorComboBox(wxWindow* parent, wxWindowID id = wxID_ANY);
  static int CountVideoInputs();

 private:
  bool SelectSource(int index, jex::video::VideoInput* input);
  // The encoder of the settings' compressor, or empty for none.
  std::string SelectCompressor();
  bool StartGraph(jex::video::CapturePipeline::Plan plan, const wxString& failureTitle);
  void TearDown();
  void AfterStart();
  void ReportFailureLater(const wxString& text);

  // CapturePipeline::Listener, on the GUI thread.
  void OnPartOpened(const std::string& path, const cpHighTime& start) override;
  void OnPartClosed(const std::string& path, const cpHighTime& start, const cpHighTime& end) override;
  void OnCaptureError(const std::string& text) override;

  VideoCaptureSettings settings_;
  jex::video::CapturePipeline pipeline_;
  jex::video::CapturePipeline::Listener* listener_ = nullptr;
  VideoFrameView* view_;
  wxSize frameSize_{-1, -1};
  wxSize requestedSize_{0, 0};
  bool sizeChosen_ = false;  // apply requestedSize_ at the next start
  bool captureDeclined_ = false;  // see WasCaptureDeclined
};
