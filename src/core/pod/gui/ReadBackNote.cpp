/*
 * Words what a unit holds once it answers again, and decides when that text replaces the
 * procedures' status note.
 */
#include "core/pod/gui/ReadBackNote.h"

#include "core/pod/gui/PanelProcedures.h"

wxString ReadBackNote::Text(const wxString& holds, const std::vector<wxString>& unread) const {
  // "a, b and c"
  wxString list;
  for (size_t i = 0; i < unread.size(); ++i)
    list += (i == 0 ? "" : i + 1 == unread.size() ? " and " : ", ") + unread[i];
  const wxString answers = "The " + unit_ + " answers again";
  if (unread.empty()) return answers + ": it holds " + holds + ".";
  if (holds.empty()) return answers + ", but its " + list + " could not be read.";
  return answers + ": it holds " + holds + "; its " + list + " could not be read.";
}

void ReadBackNote::Say(PanelProcedures& procedures, const wxString& holds, const std::vector<wxString>& unread,
                       bool differs, uint64_t posted) {
  const bool complete = unread.empty();
  // A cut-short note was said at the current count, and nothing was posted since, so even a
  // complete, unchanged read-back must replace it.
  const bool standing = cutShortSaidAt_ == procedures.Posted();
  // A complete read-back matching what was shown, with no standing cut-short note, says nothing.
  if (complete && !differs && !standing) return;
  procedures.ReplaceNote(Text(holds, unread), posted);
  cutShortSaidAt_.reset();
  // Said only when nothing was posted since it was asked for.
  if (!complete && procedures.Posted() == posted) cutShortSaidAt_ = posted;
}
