/*
 * Builds the panel's four fields in a two-column grid and moves their values between the user and
 * an EDFFile. The two identification fields hold at most 80 characters, the width the EDF header
 * gives the patient and recording identifications. The epoch length is read back as the typed text
 * and checked against 1 to 3600 s before ApplyToFile opens the file, so a refused length leaves no
 * file opened. LoadFromFile goes the other way and fills the fields from a file.
 */
#include "storage/edf/gui/EDFSettingsPanel.h"

#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/util/Utf8String.h"
#include "core/widgets/FilePickers.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "storage/edf/EDFFile.h"

namespace {

constexpr int kIdentificationLength = 80;

wxStaticText* Label(wxWindow* parent, const wxString& text) {
  return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
}

// Both identification fields are made here, so both keep the same 80-character limit that
// SetExperiment, SetAnimal and ApplyToFile cut to.
wxTextCtrl* IdentificationField(wxWindow* parent, const wxString& value) {
  auto* field =
      new wxTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "text");
  field->SetMaxLength(kIdentificationLength);
  return field;
}

}  // namespace

EDFSettingsPanel::EDFSettingsPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                   const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
  // The file usually does not exist yet: the dialog must let the user name a new one.
  file_ = new wxFileTextCtrl(this, wxID_ANY, "Save File", wxEmptyString, wxEmptyString,
                             "European Data Format (*.edf)|*.edf", wxFD_SAVE, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL, "wxFileTextCtrl");
  file_->SetValue("data.edf");
  experiment_ = IdentificationField(this, "experiment");
  animal_ = IdentificationField(this, "animal");
  epoch_ = new wxFloatSpinCtrl(this, wxID_ANY, kMinEpochLength, kMaxEpochLength, 1.0, "%0.3f", "FloatSpinButton");
  // A length out of range is refused where it is used, never replaced unseen.
  epoch_->KeepInvalidText(true);
  epoch_->SetValue(10.0);

  // Two columns with 4 pixels between rows. Each pair of Add calls below fills one row, label
  // first and field second, so the order of the calls is the order of the rows.
  auto* grid = new wxFlexGridSizer(2, 4, 0);
  grid->AddGrowableCol(1);  // the fields take the page's width
  grid->Add(Label(this, "File:"), 0, wxEXPAND, 0);
  grid->Add(file_, 0, wxEXPAND, 0);
  grid->Add(Label(this, "Experiment"), 0, wxEXPAND, 0);
  grid->Add(experiment_, 0, wxEXPAND, 0);
  grid->Add(Label(this, "Animal ID"), 0, wxEXPAND, 0);
  grid->Add(animal_, 0, wxEXPAND, 0);
  grid->Add(Label(this, "Epoch Length(s)"), 0, wxEXPAND, 0);
  grid->Add(epoch_, 0, wxEXPAND, 0);
  SetSizer(grid);
}

wxString EDFSettingsPanel::GetFileName() const { return file_->GetValue(); }
void EDFSettingsPanel::SetFileName(const wxString& path) { file_->SetValue(path); }
wxString EDFSettingsPanel::GetExperiment() const { return experiment_->GetValue(); }
// The fields refuse a whole text longer than they hold: cut it first.
void EDFSettingsPanel::SetExperiment(const wxString& text) {
  // ChangeValue, unlike SetValue, sends no text event, so a value set from code does not look like
  // an edit by the user.
  experiment_->ChangeValue(text.Left(kIdentificationLength));
}
wxString EDFSettingsPanel::GetAnimal() const { return animal_->GetValue(); }
void EDFSettingsPanel::SetAnimal(const wxString& text) { animal_->ChangeValue(text.Left(kIdentificationLength)); }

bool EDFSettingsPanel::GetEpochLength(double* seconds, wxString* error) const {
  // Read the text itself: the spin control would bring 0 silently up to 1.
  double typed = 0.0;
  wxString text = epoch_->GetTextCtrl()->GetValue();
  text.Trim(true).Trim(false);
  // ToCDouble reads a point as the decimal separator whatever the locale. The negated range test
  // also refuses NaN, which fails both comparisons. Typed "0" is refused, "3600" is accepted, and
  // " 2.5 " gives 2.5 after the trims.
  if (!text.ToCDouble(&typed) || !(typed >= kMinEpochLength && typed <= kMaxEpochLength)) {
    if (error)
      *error = wxString::Format("The epoch length must be a number of seconds from %g to %g.", kMinEpochLength,
                                kMaxEpochLength);
    return false;
  }
  *seconds = typed;
  return true;
}

void EDFSettingsPanel::SetEpochLength(double seconds) { epoch_->SetValue(seconds); }

bool EDFSettingsPanel::ApplyToFile(EDFFile& file, bool overwrite, wxString* error) {
  double epoch = 0.0;
  // The length is checked before Open, so a refused length opens nothing.
  if (!GetEpochLength(&epoch, error)) return false;
  file.Open(jex::utf8::FromWx(GetFileName()), overwrite);
  if (!file.IsOpen()) {
    if (error) *error = jex::utf8::ToWx(file.GetLastError());
    return false;
  }
  // The accepted number is put back into the control, so what the control shows matches what goes
  // into the file.
  epoch_->SetValue(epoch);
  // At most 80 characters of each identification are passed on, converted to UTF-8.
  file.SetPatientId(jex::utf8::FromWx(GetAnimal().Left(kIdentificationLength)));
  file.SetRecordingId(jex::utf8::FromWx(GetExperiment().Left(kIdentificationLength)));
  // The epoch is narrowed to float for SetRecordDuration. If that refuses it, the reason is the
  // file's own message.
  if (!file.SetRecordDuration(static_cast<float>(epoch))) {
    if (error) *error = jex::utf8::ToWx(file.GetLastError());
    return false;
  }
  return true;
}

void EDFSettingsPanel::LoadFromFile(const EDFFile& file) {
  // These go through the setters, so identifications longer than 80 characters are cut.
  SetAnimal(jex::utf8::ToWx(file.GetPatientId()));
  SetExperiment(jex::utf8::ToWx(file.GetRecordingId()));
  // The duration goes straight into the control with no range check here; GetEpochLength checks it
  // when it is read.
  epoch_->SetValue(file.GetRecordDuration());
  SetFileName(jex::utf8::ToWx(file.GetFileName()));
}
