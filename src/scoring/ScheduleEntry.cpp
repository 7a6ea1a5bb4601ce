/*
 * Builds schedule entries, checks and orders them, and finds the entry that covers a moment.
 * ScheduleEntryArray re-sorts its vector by Start after every insertion or replacement, using a
 * stable sort. So FindCoveringEntry's first match in array order is the covering entry with the
 * earliest Start, and among equal Starts the one added first.
 */
#include "scoring/ScheduleEntry.h"

#include <algorithm>
#include <ctime>

wxDateTime CurrentScheduleTime() { return wxDateTime(static_cast<time_t>(std::time(nullptr))); }

// End is initialised from Start, which the header declares first and which is therefore already
// set here.
ScheduleEntry::ScheduleEntry() : Start(CurrentScheduleTime()), End(Start), Action(kScheduleUseRules) {}

ScheduleEntry::ScheduleEntry(const wxDateTime& start, const wxDateTime& end, int action)
    : Start(start), End(end), Action(action) {}

bool IsValidScheduleEntry(const ScheduleEntry& entry) {
  return entry.Start.IsValid() && entry.End.IsValid() && IsValidScheduleAction(entry.Action);
}

int CompareScheduleEntries(const ScheduleEntry& a, const ScheduleEntry& b) {
  wxLongLong left = a.Start.GetValue();
  wxLongLong right = b.Start.GetValue();
  if (left < right) return -1;
  return left > right ? 1 : 0;
}

bool ScheduleEntryArray::Insert(const ScheduleEntry& entry, size_t count) {
  if (!IsValidScheduleEntry(entry)) return false;
  // All copies go at the end before the stable sort, so they land after existing entries with the
  // same Start; a count of 0 adds nothing yet returns true.
  entries_.insert(entries_.end(), count, entry);
  Sort();
  return true;
}

bool ScheduleEntryArray::ReplaceAt(size_t index, const ScheduleEntry& entry) {
  if (!IsValidScheduleEntry(entry)) return false;
  // Erasing and then appending moves the replacement after any other entries with its Start; an
  // index past the end only appends.
  if (index < entries_.size()) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  entries_.push_back(entry);
  Sort();
  return true;
}

bool ScheduleEntryArray::RemoveAt(size_t index) {
  if (index >= entries_.size()) return false;
  // Removing an element keeps the rest in order, so no sort is needed.
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

bool ScheduleEntryArray::operator==(const ScheduleEntryArray& other) const {
  return std::equal(entries_.begin(), entries_.end(), other.entries_.begin(), other.entries_.end(),
                    [](const ScheduleEntry& a, const ScheduleEntry& b) {
                      return a.Start == b.Start && a.End == b.End && a.Action == b.Action;
                    });
}

void ScheduleEntryArray::Sort() {
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const ScheduleEntry& a, const ScheduleEntry& b) { return CompareScheduleEntries(a, b) < 0; });
}

bool FindCoveringEntry(const ScheduleEntryArray& array, const wxDateTime& time, ScheduleEntry* found) {
  if (!time.IsValid()) return false;
  for (size_t i = 0; i < array.GetCount(); ++i) {
    const ScheduleEntry& entry = array[i];
    if (entry.Start <= time && time <= entry.End) {
      if (found) *found = entry;
      return true;
    }
  }
  return false;
}
