#include "app/gui/FrameMinimumSize.h"

#include <algorithm>
#include <wx/aui/auibook.h>
#include <wx/frame.h>
#include <wx/control.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "app/gui/SleepDepFrame.h"
#include "core/widgets/PopoutNotebook.h"
#include "scoring/gui/SchedulePanel.h"
#include "video/gui/VideoPreviewCapturePlayCtrl.h"

namespace {

// The height of the tallest control shown in the window, as it asks for it.
int TallestControl(const wxWindow* window) {
  int tallest = 0;
  for (const wxWindow* child : window->GetChildren()) {
    if (!child->IsShown()) continue;
    const bool control = dynamic_cast<const wxControl*>(child) && !dynamic_cast<const wxStaticBox*>(child);
    tallest = std::max(tallest, control ? child->GetEffectiveMinSize().y : TallestControl(child));
  }
  return tallest;
}

}  // namespace

void SetFrameMinimumSize(wxFrame& frame, const FrameWindows& windows) {
  frame.Layout();
  // What the notebooks take around a page: tabs, and each page's own tool bar.
  const wxSize pageChrome = windows.notebook->GetSize() - windows.deprivationPage->GetSize();
  const wxSize subPageChrome = windows.deprivationPage->GetSize() - windows.motorControlPage->GetSize();
  int tallest = 0;
  for (size_t page = 0; page < windows.controlNotebook->GetPageCount(); ++page)
    tallest = std::max(tallest, TallestControl(windows.controlNotebook->GetPage(page)));
  tallest = std::max(tallest, TallestControl(windows.acquisitionPage));
  // The pages that do not scroll, whole.
  wxSize page = windows.dataPlotPage->GetSizer()->GetMinSize();
  page.IncTo(windows.schedulePanel->GetSizer()->GetMinSize() + subPageChrome);
  page.IncTo(wxSize(0, tallest + subPageChrome.y));
  // Hidden until a capture or a playback shows it.
  const wxSize video = windows.videoControl->GetBestSize();
  const wxSize smallest(std::max(video.x, page.x + pageChrome.x), video.y + page.y + pageChrome.y);
  frame.SetMinClientSize(smallest);
  // The toolkit keeps it as the smallest size of the whole window, the
  // window manager's title bar and borders included, which it takes for
  // none until the manager has framed the window: the inside would then be
  // smaller by them, and the pages squeezed. Once they are known (a size
  // event follows), the inside's smallest size is set again.
  frame.Bind(wxEVT_SIZE, [&frame, smallest](wxSizeEvent& event) {
    event.Skip();
    if (frame.GetMinClientSize() != smallest) frame.SetMinClientSize(smallest);
  });
}
