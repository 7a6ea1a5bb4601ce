// The PC schedule: time ranges of the day, each saying whether the rules
// decide the deprivation output or it is simply on or off.
#pragma once

#include <wx/datetime.h>

#include <cstddef>
#include <vector>

// What a schedule entry asks for.
enum ScheduleAction : int {
  kScheduleUseRules = 0,  // "Use Rules"
  kScheduleOn = 1,        // "On"
  kScheduleOff = 2,       // "Off"
};

inline bool IsValidScheduleAction(int action) { return action >= kScheduleUseRules && action <= kScheduleOff; }

// The present time, whole seconds. Built from the system clock directly:
// wxDateTime::Now() goes through mktime, which rereads the time zone, and
// this is called on the engine's scoring thread at every epoch.
wxDateTime CurrentScheduleTime();

struct ScheduleEntry;
// Both times valid and the action one of the three above.
bool IsValidScheduleEntry(const ScheduleEntry& entry);

struct ScheduleEntry {
  // Both ends the present local time (whole seconds), action "Use Rules".
  ScheduleEntry();
  ScheduleEntry(const wxDateTime& start, const wxDateTime& end, int action);

  wxDateTime Start;  // first instant covered
  wxDateTime End;    // last instant covered
  int Action;        // a ScheduleAction
};

// -1, 0 or 1 as a's Start is earlier than, equal to or later than b's.
int CompareScheduleEntries(const ScheduleEntry& a, const ScheduleEntry& b);

// The schedule's entries, kept in ascending Start order (entries with equal
// Starts keep the order they were added in). Entries with an invalid time or
// an action that is not one of the three ScheduleActions are refused.
class ScheduleEntryArray {
 public:
  size_t GetCount() const { return entries_.size(); }
  bool IsEmpty() const { return entries_.empty(); }
  const ScheduleEntry& Item(size_t index) const { return entries_[index]; }
  const ScheduleEntry& operator[](size_t index) const { return entries_[index]; }

  // Appends count copies of the entry and sorts; false (nothing added) for a refused entry.
  bool Insert(const ScheduleEntry& entry, size_t count = 1);
  bool Add(const ScheduleEntry& entry) { return Insert(entry, 1); }
  // Removes the entry at index (when there is one), appends a copy of the
  // new one and sorts; false, with the array unchanged, for a refused entry.
  bool ReplaceAt(size_t index, const ScheduleEntry& entry);
  // Removes the entry at index; false when there is none.
  bool RemoveAt(size_t index);
  void DeleteAll() { entries_.clear(); }

  bool operator==(const ScheduleEntryArray& other) const;

 private:
  void Sort();
  std::vector<ScheduleEntry> entries_;
};

// The first entry in array order with Start <= time <= End (both ends
// inclusive); false when none covers the time.
bool FindCoveringEntry(const ScheduleEntryArray& array, const wxDateTime& time, ScheduleEntry* found);
