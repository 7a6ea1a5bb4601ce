// The video page of a new experiment: where the recording goes, which camera
// and compressor, the frame size, a name and a comment, and whether the
// recording is split into timed parts; beside them a live preview of the
// chosen camera, which runs only when asked for (SetPreview).
//
// The recording's name follows the experiment's file (SetExperimentFile)
// until the user picks or types a name of their own.
#pragma once

#include <array>
#include <wx/panel.h>

#include "video/VideoCaptureSettings.h"

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxFileTextCtrl;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;
class wxVideoPreviewCapturePlayCtrl;

class wxVideoCaptureSettingsPanel : public wxPanel {
 public:
  enum ControlId {
    kFileId = 0,
    kSourceId = 1,
    kResolutionId = 3,
    kCompressorRefreshId = 4,
    kSourceRefreshId = 5,
    kMultipleFilesId = 6
  };
  // Change-notice codes.
  static constexpr int kNoticeSource = 0;
  static constexpr int kNoticeFile = 2;
  static constexpr int kNoticeMultipleFiles = 4;

  wxVideoCaptureSettingsPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                              const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                              const wxString& name = "wxVideoCaptureSettingsPanel");

  VideoCaptureSettings GetSettings() const;
  void ShowSettingControls(bool show);
  // On: the preview control takes these settings and shows the camera. Off: stops it.
  void SetPreview(bool on);
  // False for a size that is not in the table.
  bool SetResolution(int width, int height);
  void SetMultipleFiles(bool multi);
  void SetFile(const wxString& file);
  // The video file named after the experiment's file, unless the user chose one.
  void SetExperimentFile(const wxString& experimentFile);
  bool HasUserChosenFile() const { return userChoseFile_; }

  // The frame sizes offered: 80 x 60, 160 x 120, 320 x 240, 640 x 480.
  static const std::array<wxSize, 4>& ResolutionTable();

  wxVideoPreviewCapturePlayCtrl* GetPreviewCtrlForTesting() const { return preview_; }
  wxFileTextCtrl* GetFileCtrlForTesting() const { return file_; }
  wxComboBox* GetSourceBoxForTesting() const { return source_; }
  wxButton* GetSourceRefreshButtonForTesting() const { return sourceRefresh_; }
  wxComboBox* GetCompressorBoxForTesting() const { return compressor_; }
  wxComboBox* GetResolutionBoxForTesting() const { return resolution_; }
  wxCheckBox* GetMultipleFilesBoxForTesting() const { return multipleFiles_; }
  wxSpinCtrl* GetIntervalSpinForTesting() const { return interval_; }
  wxTextCtrl* GetNameTextForTesting() const { return name_; }
  wxTextCtrl* GetCommentTextForTesting() const { return comment_; }

 private:
  void Notify(int code);
  void OnFileBrowsed();
  void OnFileTyped(wxCommandEvent& event);
  void OnSource(wxCommandEvent& event);
  void OnResolution(wxCommandEvent& event);
  void OnRefreshCompressors(wxCommandEvent& event);
  void OnRefreshSources(wxCommandEvent& event);
  void OnMultipleFiles(wxCommandEvent& event);

  wxFileTextCtrl* file_;
  wxComboBox* source_;
  wxButton* sourceRefresh_;
  wxComboBox* compressor_;
  wxComboBox* resolution_;
  wxStaticText* nameLabel_;
  wxTextCtrl* name_;
  wxStaticText* commentLabel_;
  wxTextCtrl* comment_;
  wxCheckBox* multipleFiles_;
  wxStaticText* intervalLabel_;
  wxSpinCtrl* interval_;
  wxVideoPreviewCapturePlayCtrl* preview_;
  bool userChoseFile_ = false;
};
