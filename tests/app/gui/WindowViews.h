// The views of the main window a user meets, in turn: each page and
// sub-page, the rule editor with a rule selected and then with a baseline
// opened, the New Experiment dialog on each of its pages and the playback
// dialog. The tests and the idle benchmark show each and look at the window
// while nothing happens.
#pragma once

#include <functional>
#include <string>
#include <vector>

class SleepDep_wxFrame;
class wxWindow;

namespace windowviews {

struct View {
  std::string name;
  // Shows the view (a dialog modeless, a dialog a view before showed hidden)
  // and returns the top-level window it is in; null when it cannot.
  std::function<wxWindow*()> show;
};

// The views of the frame, to be shown in this order; "Open Baseline" reads
// `baselinePath`, which that view writes. The caller hides the last view's
// dialog when done.
std::vector<View> MainWindowViews(SleepDep_wxFrame* frame, const std::string& baselinePath);

}  // namespace windowviews
