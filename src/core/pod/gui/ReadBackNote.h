// What a unit's page says on its status line once a read-back after a
// silence (UnitAnswersAgain) is done: what the unit holds as read, and what
// could not be read, so that no control stands unexplained. A read-back cut
// short always says so; a complete one says what it read where that differs
// from what was shown, and also while the word of one cut short still
// stands, so that "could not be read" never stands over a unit since read
// whole. Nothing is said over a command posted after the read-back was
// asked for (PanelProcedures::ReplaceNote). GUI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>
#include <wx/string.h>

class PanelProcedures;

class ReadBackNote {
 public:
  // `unit` names the unit ("5790").
  explicit ReadBackNote(const wxString& unit) : unit_(unit) {}

  // The read-back asked for when the count of `procedures` posted was
  // `posted` is done: says on their status line what it came to, as the
  // header comment says. `holds` is what it read ("Manual at 70 %"),
  // `unread` the readings it did not come to, in read order ("motor state"),
  // `differs` whether what it read differs from what was shown.
  void Say(PanelProcedures& procedures, const wxString& holds, const std::vector<wxString>& unread, bool differs,
           uint64_t posted);
  // What was said is gone with the procedures' notes (a new unit).
  void Forget() { cutShortSaidAt_.reset(); }

 private:
  // "The 5790 answers again: it holds Manual at 70 %; its motor state could
  // not be read."
  wxString Text(const wxString& holds, const std::vector<wxString>& unread) const;

  const wxString unit_;
  // The count of procedures posted when a read-back cut short said so: its
  // word stands while none is posted since.
  std::optional<uint64_t> cutShortSaidAt_;
};
