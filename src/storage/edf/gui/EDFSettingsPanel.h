// The page on which the user names an experiment's EDF file and what goes
// into its header: the path, the experiment, the animal and the epoch
// length, which becomes the file's record duration.
#pragma once

#include <wx/panel.h>

class EDFFile;
class wxFileTextCtrl;
class wxFloatSpinCtrl;
class wxTextCtrl;

class EDFSettingsPanel : public wxPanel {
 public:
  // Epoch lengths the panel accepts, in seconds.
  static constexpr double kMinEpochLength = 1.0;
  static constexpr double kMaxEpochLength = 3600.0;

  EDFSettingsPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                   const wxString& name = "EDFSettingsPanel");

  wxString GetFileName() const;
  void SetFileName(const wxString& path);
  wxString GetExperiment() const;
  void SetExperiment(const wxString& text);
  wxString GetAnimal() const;
  void SetAnimal(const wxString& text);

  // The typed epoch length when it is a number from 1 to 3600 s; otherwise
  // false, with a sentence for the user in `error` (when given).
  bool GetEpochLength(double* seconds, wxString* error = nullptr) const;
  void SetEpochLength(double seconds);

  // Refuses (false, nothing opened) an epoch length out of range. Otherwise
  // opens the named file (overwrite: created anew, replacing one of that
  // name) and, when it is open, stores the animal as the patient
  // identification, the experiment as the recording identification and the
  // epoch length as the record duration. Nothing is written to disk yet.
  // True when the file is open with these values.
  bool ApplyToFile(EDFFile& file, bool overwrite, wxString* error = nullptr);
  // Shows the file's identifications, record duration and name ("Unknown",
  // "Unknown", the shortest epoch and an empty name while it is closed).
  void LoadFromFile(const EDFFile& file);

  wxFileTextCtrl* GetFileControl() const { return file_; }
  wxTextCtrl* GetExperimentControl() const { return experiment_; }
  wxTextCtrl* GetAnimalControl() const { return animal_; }
  wxFloatSpinCtrl* GetEpochControlForTesting() const { return epoch_; }

 private:
  wxFileTextCtrl* file_;
  wxTextCtrl* experiment_;
  wxTextCtrl* animal_;
  wxFloatSpinCtrl* epoch_;
};
