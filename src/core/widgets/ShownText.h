// What the program last showed in a field the user may also type in (a
// value refreshed from a unit, a bound that follows a plot's view).
//
// A refresh writes such a field only when its text changes, and never while
// the user edits it: the field has the keyboard focus and its text is no
// longer the one last shown. GTK rewrites a spin control's text, and moves
// its insertion point, even when the value set is the one it holds: a
// refresh that set the field at every tick would undo each key.
//
// GUI thread only.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace jex::widgets {

class ShownText {
 public:
  // `field` is the window that takes the focus; it shows `text` now.
  ShownText(const wxWindow* field, const wxString& text) : field_(field), shown_(text) {}

  // Whether `text` is to be written into the field, whose text is `current`
  // now: not while the user edits it, nor when it shows `text` already.
  // Unless edited, the field counts as showing `text` from here on.
  bool ShouldWrite(const wxString& current, const wxString& text);
  // Whether the user edits the field, whose text is `current` now.
  bool IsEdited(const wxString& current) const;
  // The field's owner wrote `text` into it, edited or not (a value the user
  // committed, shown as the owner writes it).
  void Wrote(const wxString& text) { shown_ = text; }

 private:
  const wxWindow* field_;
  wxString shown_;
};

}  // namespace jex::widgets
