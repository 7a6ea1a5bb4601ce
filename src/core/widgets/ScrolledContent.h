// A scrolled window that scrolls one panel, its content, rather than each of
// its controls. At every scroll step GTK's scrolled window moves each child
// it holds, hidden ones too, and complains of every hidden one
// ("gtk_widget_set_allocation: assertion ... visible ... failed"); inside the
// content panel controls are hidden and shown freely.
#pragma once

class wxPanel;
class wxScrolledWindow;

namespace jex::widgets {

// The content panel of `window`, filling it: the controls go on it and its
// sizer is the caller's. The window's scrolled area follows the panel's
// smallest size (FitInside).
wxPanel* MakeScrolledContent(wxScrolledWindow* window);

}  // namespace jex::widgets
