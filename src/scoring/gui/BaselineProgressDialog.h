// The progress dialog of a baseline analysis, made at its first report and
// updated at most every 100 ms (a day's baseline has 43,200 windows). Its
// Cancel button stops the analysis: the report after it says to stop.
#pragma once

#include <wx/progdlg.h>

#include <chrono>
#include <cstdint>
#include <memory>

class BaselineProgressDialog {
 public:
  explicit BaselineProgressDialog(wxWindow* parent) : parent_(parent) {}
  // Shows the seconds reached of the total; false once the user pressed Cancel.
  bool Report(int64_t elapsed, int64_t total);
  bool Cancelled() const { return cancelled_; }
  // The dialog, once the first report made it.
  wxProgressDialog* GetDialog() const { return dialog_.get(); }

 private:
  wxWindow* parent_;
  std::unique_ptr<wxProgressDialog> dialog_;
  std::chrono::steady_clock::time_point last_;
  bool cancelled_ = false;
};
