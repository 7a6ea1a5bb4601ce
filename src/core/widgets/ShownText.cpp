/*
 * Compares the field's text with the text last shown; a null field never counts as edited, and
 * while edited the record stays unchanged.
 */
#include "core/widgets/ShownText.h"

#include <wx/window.h>

namespace jex::widgets {

bool ShownText::IsEdited(const wxString& current) const {
  return field_ && field_->HasFocus() && current != shown_;
}

bool ShownText::ShouldWrite(const wxString& current, const wxString& text) {
  if (IsEdited(current)) return false;
  shown_ = text;
  return current != text;
}

}  // namespace jex::widgets
