// The schedule file ("*.sched"): an XML file with one "ScheduleEntry"
// element per entry under the root "Schedule".
//
//   <?xml  version="1.0"  encoding="UTF-8" ?>
//   <Schedule>
//   	<ScheduleEntry  StartTime="2024-03-01T22:00:00"  EndTime="2024-03-02T06:00:00"  Action="1" />
//   </Schedule>
//
// Times are local times written as ISO 8601 text, which reads back the same
// in every locale; files holding the C library's "%c" form are read as well.
#pragma once

#include <wx/datetime.h>

#include <string>

#include "scoring/ScheduleEntry.h"

// The default file name offered for schedules.
inline constexpr const char* kDefaultScheduleFileName = "schedule.sched";

// Paths and messages are UTF-8.

// Writes the schedule; false, with the reason in error (when given), when the
// file cannot be created or written completely.
bool SaveScheduleFile(const ScheduleEntryArray& array, const std::string& path, std::string* error = nullptr);

// Replaces the array's entries by those of the file. A file that cannot be
// read, is not a complete schedule or holds an entry with a missing or bad
// time or action is refused as a whole: false, the reason in error (when
// given), and the array left as it was. Comments and elements other than
// "ScheduleEntry" are ignored.
bool LoadScheduleFile(ScheduleEntryArray& array, const std::string& path, std::string* error = nullptr);

// The entries of a parsed schedule document, with the same checks as
// LoadScheduleFile (the document's parse status is the caller's to check).
struct xml_document_t;
bool ReadScheduleDocument(const xml_document_t& document, ScheduleEntryArray& array, std::string* error = nullptr);

// The text a time is written as in a schedule file, and the reading of such
// a text (ISO 8601 with or without milliseconds, then the locale's "%c");
// false when the whole text is not a date and time.
std::string FormatScheduleTime(const wxDateTime& time);
bool ParseScheduleTime(const std::string& text, wxDateTime* time);
