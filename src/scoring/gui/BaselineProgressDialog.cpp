/*
 * Drives a wxProgressDialog for a long baseline analysis. The first report builds the dialog,
 * later reports refresh it at most every 100 ms, and the report at the total is always shown. Once
 * a Cancel press is seen, every later report returns false.
 */
#include "scoring/gui/BaselineProgressDialog.h"

#include <algorithm>
#include <limits>

bool BaselineProgressDialog::Report(int64_t elapsed, int64_t total) {
  const auto now = std::chrono::steady_clock::now();
  if (!dialog_) {
    // The range is clamped to 1..INT_MAX because the dialog takes an int range; a total of 0
    // becomes 1.
    dialog_ = std::make_unique<wxProgressDialog>(
        "Analyzing Baseline", wxString::Format("Time 0/%lld s", static_cast<long long>(total)),
        static_cast<int>(std::clamp<int64_t>(total, 1, std::numeric_limits<int>::max())), parent_,
        wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH | wxPD_REMAINING_TIME | wxPD_CAN_ABORT);
    last_ = now;
    return true;
  }
  // A press of Cancel is seen at once, between the dialog's updates too.
  if (cancelled_ || dialog_->WasCancelled()) {
    cancelled_ = true;
    return false;
  }
  if (elapsed < total && now - last_ < std::chrono::milliseconds(100)) return true;
  last_ = now;
  const int value = static_cast<int>(std::clamp<int64_t>(elapsed, 0, dialog_->GetRange()));
  const wxString text = elapsed < total ? wxString::Format("Time %lld/%lld s", static_cast<long long>(elapsed),
                                                           static_cast<long long>(total))
                                        : wxString();
  if (!dialog_->Update(value, text)) cancelled_ = true;
  return !cancelled_;
}
