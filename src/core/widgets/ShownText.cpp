#include "core/widgets/ShownText.h"

#include <wx/window.h>

namespace jex::widgets {

bool ShownText::ShouldWrite(const wxString& current, const wxString& text) {
  const bool edited = field_ && field_->HasFocus() && current != shown_;
  if (edited) return false;
  shown_ = text;
  return current != text;
}

}  // namespace jex::widgets
