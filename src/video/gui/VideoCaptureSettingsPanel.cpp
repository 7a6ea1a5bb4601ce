/*
 * Builds the video settings page, a three-column grid of labelled controls beside a preview
 * control, and turns the controls' state into a VideoCaptureSettings through GetSettings. User
 * changes reach handlers that update the preview through SetPreview or SetResolution and post
 * value-changed notices carrying one of the kNotice codes. The file name and the multiple-files
 * check box are kept in step: SetMultipleFiles rewrites the name's ending, and a browsed name sets
 * the check box. Typing or browsing a name sets userChoseFile_, and from then on SetExperimentFile
 * leaves the name alone.
 */
#include "video/gui/VideoCaptureSettingsPanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/util/Utf8String.h"
#include "core/widgets/FilePickers.h"
#include "core/widgets/WidgetEvents.h"
#include "video/VideoFileNames.h"
#include "video/gui/GStreamerVideoCaptureCtrl.h"
#include "video/gui/VideoPreviewCapturePlayCtrl.h"

namespace {

constexpr const char* kWildcard = "Video Files (*.avi)|*.avi;*.avi.multi|Multipart Video (*.avi.multi)|*.avi.multi";
// Range and start value of the interval spin, in minutes; GetSettings multiplies by 60, so the
// default 120 becomes a part interval of 7200 seconds.
constexpr int kMinutesMin = 1;
constexpr int kMinutesMax = 10080;
constexpr int kMinutesDefault = 120;

}  // namespace

// Built once, on the first call. The resolution combo appends one item per entry in this order, so
// combo item i is table entry i, and GetSettings, SetResolution and OnResolution rely on that.
const std::array<wxSize, 4>& wxVideoCaptureSettingsPanel::ResolutionTable() {
  static const std::array<wxSize, 4> table{wxSize(80, 60), wxSize(160, 120), wxSize(320, 240), wxSize(640, 480)};
  return table;
}

wxVideoCaptureSettingsPanel::wxVideoCaptureSettingsPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                         const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
  // The columns are label, control and an optional extra button; only the control column grows
  // when the panel widens.
  auto* grid = new wxFlexGridSizer(3);
  grid->AddGrowableCol(1);
  auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_ANY, text); };
  // A row without an extra control still fills three cells with a spacer; without it, the next
  // row's label would move into the third column.
  auto row = [&](wxWindow* left, wxWindow* control, wxWindow* extra) {
    grid->Add(left, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(control, 1, wxEXPAND | wxALL, 3);
    if (extra)
      grid->Add(extra, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    else
      grid->AddSpacer(0);
  };

  // Save mode: the chooser must be able to name a file that does not exist yet.
  file_ = new wxFileTextCtrl(this, kFileId, "Select Capture Location", wxEmptyString, "capture.avi.multi", kWildcard,
                             wxFD_SAVE, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "wxFileTextCtrl");
  // Typing is caught on the picker's inner text control, so any edit marks the name as the user's
  // own.
  file_->GetTextCtrl()->Bind(wxEVT_TEXT, &wxVideoCaptureSettingsPanel::OnFileTyped, this);
  // The picker's value-changed notice is handled as a browse, which also syncs the multiple-files
  // box with the chosen name.
  jex::widgets::BindFrom(this, wxEVT_COMMAND_VALUE_CHANGED, file_, [this](wxCommandEvent&) { OnFileBrowsed(); });
  row(label("File"), file_, nullptr);

  source_ = wxGStreamerVideoCaptureCtrl::CreateSourceComboBox(this, kSourceId);
  sourceRefresh_ = new wxButton(this, kSourceRefreshId, "Refresh");
  row(label("Source"), source_, sourceRefresh_);
  jex::widgets::BindFrom(this, wxEVT_COMBOBOX, source_, [this](wxCommandEvent& event) { OnSource(event); });
  jex::widgets::BindFrom(this, wxEVT_BUTTON, sourceRefresh_,
                         [this](wxCommandEvent& event) { OnRefreshSources(event); });

  // GetSettings reports compressor indexes one lower than the combo's selection, and -1 when
  // nothing is selected.
  compressor_ = wxGStreamerVideoCaptureCtrl::CreateCompressorComboBox(this, wxID_ANY);
  auto* compressorRefresh = new wxButton(this, kCompressorRefreshId, "Refresh");
  row(label("Compression"), compressor_, compressorRefresh);
  jex::widgets::BindFrom(this, wxEVT_BUTTON, compressorRefresh,
                         [this](wxCommandEvent& event) { OnRefreshCompressors(event); });

  // "Default" is only the shown text, not an item, so the selection stays at none until a size is
  // picked, and GetSettings then leaves width and height unset.
  resolution_ = new wxComboBox(this, kResolutionId, "Default", wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                               wxDefaultValidator, "comboBox");
  for (const wxSize& s : ResolutionTable()) resolution_->Append(wxString::Format("%dx%d", s.x, s.y));
  resolution_->SetValue("Default");
  row(label("Resolution"), resolution_, nullptr);
  jex::widgets::BindFrom(this, wxEVT_COMBOBOX, resolution_, [this](wxCommandEvent& event) { OnResolution(event); });

  nameLabel_ = label("Name:");
  name_ = new wxTextCtrl(this, wxID_ANY, "Camera");
  row(nameLabel_, name_, nullptr);
  commentLabel_ = label("Comment:");
  comment_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString);
  row(commentLabel_, comment_, nullptr);

  // Checked from the start, to match the default name "capture.avi.multi" given to the picker
  // above.
  multipleFiles_ = new wxCheckBox(this, kMultipleFilesId, wxEmptyString);
  multipleFiles_->SetValue(true);
  row(label("Multiple Files:"), multipleFiles_, nullptr);
  jex::widgets::BindFrom(this, wxEVT_CHECKBOX, multipleFiles_,
                         [this](wxCommandEvent& event) { OnMultipleFiles(event); });
  intervalLabel_ = label("Time Between (min)");
  interval_ = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                             kMinutesMin, kMinutesMax, kMinutesDefault);
  row(intervalLabel_, interval_, nullptr);

  // Only a preview here: the record and stop buttons are hidden, and Stop leaves the control idle
  // until SetPreview starts it.
  preview_ = new wxVideoPreviewCapturePlayCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                               "VideoCapturePlaybackControl");
  preview_->ShowRecordButton(false);
  preview_->ShowStopButton(false);
  preview_->RefreshButtons();
  preview_->Stop();

  auto* main = new wxBoxSizer(wxHORIZONTAL);
  main->Add(grid, 0, wxEXPAND | wxALL, 3);
  main->Add(preview_, 1, wxEXPAND | wxALL, 3);
  SetSizer(main);

  ShowSettingControls(true);
  intervalLabel_->Enable(true);
  interval_->Enable(true);
  // Finds the nearest size the camera offers; the camera itself stays closed.
  if (wxGStreamerVideoCaptureCtrl::CountVideoInputs() > 0) SetResolution(320, 240);
}

// Posts a value-changed event whose code tells the listener which setting changed (kNoticeSource,
// kNoticeFile or kNoticeMultipleFiles).
void wxVideoCaptureSettingsPanel::Notify(int code) {
  jex::widgets::PostChange(this, wxEVT_COMMAND_VALUE_CHANGED, code);
}

VideoCaptureSettings wxVideoCaptureSettingsPanel::GetSettings() const {
  VideoCaptureSettings settings;
  settings.fileName = jex::utf8::FromWx(file_->GetValue());
  settings.sourceIndex = source_->GetSelection();
  // The combo's index is shifted down by one, so selection 0 gives -1, 3 gives 2, and no selection
  // (-1) also gives -1.
  settings.compressorIndex = compressor_->GetSelection() < 0 ? -1 : compressor_->GetSelection() - 1;
  settings.name = jex::utf8::FromWx(name_->GetValue());
  settings.comment = jex::utf8::FromWx(comment_->GetValue());
  settings.multipleFiles = multipleFiles_->GetValue();
  // Minutes to seconds: a spin value of 120 gives 7200.
  settings.partInterval = cpHighTime(static_cast<int64_t>(interval_->GetValue()) * 60, 0.0);
  // An empty name when no source is selected; the name is read only from a real selection.
  settings.sourceName = source_->GetSelection() < 0 ? std::string() : jex::utf8::FromWx(source_->GetStringSelection());
  settings.compressorName =
      compressor_->GetSelection() < 0 ? std::string() : jex::utf8::FromWx(compressor_->GetStringSelection());
  int size = resolution_->GetSelection();
  // The bounds check covers the unselected "Default" state (-1); for example, selection 2 gives
  // 320 x 240.
  if (size >= 0 && size < static_cast<int>(ResolutionTable().size())) {
    settings.width = ResolutionTable()[static_cast<size_t>(size)].x;
    settings.height = ResolutionTable()[static_cast<size_t>(size)].y;
  }  // no size chosen: -1 x -1, the camera's own
  return settings;
}

// Hides or shows the name and comment rows together with their labels; Layout closes or reopens
// the gap in the grid.
void wxVideoCaptureSettingsPanel::ShowSettingControls(bool show) {
  for (wxWindow* w : {static_cast<wxWindow*>(nameLabel_), static_cast<wxWindow*>(name_),
                      static_cast<wxWindow*>(commentLabel_), static_cast<wxWindow*>(comment_)})
    w->Show(show);
  Layout();
}

void wxVideoCaptureSettingsPanel::SetPreview(bool on) {
  // A hidden preview is neither started nor stopped.
  if (!preview_->IsShown()) return;
  if (!on) {
    preview_->Stop();
    return;
  }
  // The mode is read before SetSettings, because SetSettings restarts a running preview itself;
  // StartPreview is called only when none was running, so the camera is not started twice.
  bool previewing = preview_->GetMode() == wxVideoPreviewCapturePlayCtrl::kPreview;
  preview_->SetSettings(GetSettings());  // a running preview restarts with them
  if (!previewing) preview_->StartPreview();
}

// Only an exact table entry is accepted: 320 x 240 selects item 2, while 300 x 200 returns false
// and changes nothing.
bool wxVideoCaptureSettingsPanel::SetResolution(int width, int height) {
  const auto& table = ResolutionTable();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i] != wxSize(width, height)) continue;
    resolution_->SetSelection(static_cast<int>(i));
    // The chosen camera, not the first one, is asked for its sizes.
    if (preview_->GetMode() == wxVideoPreviewCapturePlayCtrl::kIdle) preview_->SetSettings(GetSettings());
    // The preview control records the size and restarts the camera if it is previewing.
    preview_->SetResolution(width, height);
    return true;
  }
  return false;
}

// Enables the interval with the box and makes the file name's ending match. With multi on, "run"
// becomes "run.avi.multi" and "run.avi" becomes "run.avi.multi". With multi off, a name that is
// not taken as .avi loses its last six characters (the length of ".multi") when it is a multipart
// name, and otherwise gets ".avi".
void wxVideoCaptureSettingsPanel::SetMultipleFiles(bool multi) {
  multipleFiles_->SetValue(multi);
  intervalLabel_->Enable(multi);
  interval_->Enable(multi);
  wxString file = file_->GetValue();
  wxString changed = file;
  const std::string typed = jex::utf8::FromWx(file);
  if (multi) {
    if (!jex::video::IsMultiPartName(typed))
      changed = jex::video::IsAviName(typed) ? file + ".multi" : file + ".avi.multi";
  } else {
    if (!jex::video::IsAviName(typed))
      changed = jex::video::IsMultiPartName(typed) ? file.Left(file.length() - 6) : file + ".avi";
  }
  // SetFile, and its kNoticeFile notice, happen only when the name really changed.
  if (changed != file) SetFile(changed);
  Notify(kNoticeMultipleFiles);
}

void wxVideoCaptureSettingsPanel::SetFile(const wxString& file) {
  file_->SetValue(file);
  Notify(kNoticeFile);
}

void wxVideoCaptureSettingsPanel::SetExperimentFile(const wxString& experimentFile) {
  // A name the user chose, and an empty experiment name, both leave the current file as it is.
  if (userChoseFile_ || experimentFile.empty()) return;
  // The name is derived from the experiment's file, in its single or multipart form as the check
  // box is set now.
  SetFile(jex::utf8::ToWx(
      jex::video::VideoFileForExperiment(jex::utf8::FromWx(experimentFile), multipleFiles_->GetValue())));
}

// The check box follows the browsed name's ending, and SetMultipleFiles may then rewrite the name
// to match.
void wxVideoCaptureSettingsPanel::OnFileBrowsed() {
  userChoseFile_ = true;
  SetMultipleFiles(jex::video::IsMultiPartName(jex::utf8::FromWx(file_->GetValue())));
  Notify(kNoticeFile);
}

void wxVideoCaptureSettingsPanel::OnFileTyped(wxCommandEvent& event) {
  userChoseFile_ = true;
  // Skipped, so the text control's own handling of the event still runs.
  event.Skip();
}

void wxVideoCaptureSettingsPanel::OnSource(wxCommandEvent&) {
  // A new camera restarts a shown preview with the new settings.
  SetPreview(true);
  Notify(kNoticeSource);
}

// Re-applies the chosen table size through SetResolution, which also passes it on to the preview
// control.
void wxVideoCaptureSettingsPanel::OnResolution(wxCommandEvent&) {
  int size = resolution_->GetSelection();
  if (size >= 0 && size < static_cast<int>(ResolutionTable().size()))
    SetResolution(ResolutionTable()[static_cast<size_t>(size)].x, ResolutionTable()[static_cast<size_t>(size)].y);
}

void wxVideoCaptureSettingsPanel::OnRefreshCompressors(wxCommandEvent&) {
  wxGStreamerVideoCaptureCtrl::FillCompressors(compressor_);
}

void wxVideoCaptureSettingsPanel::OnRefreshSources(wxCommandEvent&) {
  wxGStreamerVideoCaptureCtrl::FillVideoSources(source_);
  // Refilling the sources can change the list under an idle preview, so its idle message is shown
  // again.
  if (preview_->GetMode() == wxVideoPreviewCapturePlayCtrl::kIdle) preview_->GetCaptureCtrl()->ShowIdleMessage();
}

void wxVideoCaptureSettingsPanel::OnMultipleFiles(wxCommandEvent&) {
  SetMultipleFiles(multipleFiles_->GetValue());
  Notify(kNoticeMultipleFiles);
}
