/*
 * Reads and writes the XML schedule file and converts entry times to and from text.
 * LoadScheduleFile parses the file, then ReadScheduleDocument checks the root and reads each
 * ScheduleEntry element through ReadEntry. ReadEntry parses times with ParseScheduleTime and the
 * action with ParseAction, filling a local array that replaces the caller's only once every entry
 * has been read. SaveScheduleFile builds the same tree from the array, with times from
 * FormatScheduleTime and the action as a decimal number, then saves it.
 */
#include "scoring/ScheduleFile.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "core/util/TextFormat.h"
#include "core/util/Utf8String.h"
#include "scoring/xml_document.h"

namespace {

const char* const kRootName = "Schedule";
const char* const kEntryName = "ScheduleEntry";
const char* const kStartName = "StartTime";
const char* const kEndName = "EndTime";
const char* const kActionName = "Action";

const char* const kIsoFormat = "%Y-%m-%dT%H:%M:%S";
const char* const kIsoMillisecondsFormat = "%Y-%m-%dT%H:%M:%S.%l";

struct DocumentDeleter {
  void operator()(xml_document_t* document) const { xml_document_free(document); }
};
using DocumentPtr = std::unique_ptr<xml_document_t, DocumentDeleter>;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// The text must be consumed to its end and give a valid time: with the plain ISO format,
// "2024-03-01T22:00:00.250" stops at the dot and fails, leaving it to the milliseconds format.
bool ParseWhole(const wxString& text, const char* format, wxDateTime* time) {
  wxDateTime parsed;
  wxString::const_iterator end;
  if (!parsed.ParseFormat(text, format, &end) || end != text.end() || !parsed.IsValid()) return false;
  *time = parsed;
  return true;
}

// The action as written ("%d"): a whole decimal number, 0 to 2.
bool ParseAction(const std::string& text, int* action) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // strtol skips leading whitespace, so " 1" reads as 1 while "1 " fails the end check; errno
  // catches a value outside long's range.
  long value = std::strtol(text.c_str(), &end, 10);
  // The int round trip is checked as well because the action check sees the narrowed value: where
  // long has 64 bits, 4294967297 narrows to 1, a valid action, and only the comparison rejects it.
  if (errno != 0 || end != text.c_str() + text.size() || !IsValidScheduleAction(static_cast<int>(value)) ||
      value != static_cast<int>(value))
    return false;
  *action = static_cast<int>(value);
  return true;
}

bool ReadEntry(const xml_node_t& node, size_t number, ScheduleEntry* entry, std::string* error) {
  // All three attributes are looked up before any is parsed, so a missing one is reported ahead of
  // a bad value; number is the entry's 1-based position among ScheduleEntry elements.
  const char* names[] = {kStartName, kEndName, kActionName};
  const xml_attribute_t* attributes[3];
  for (int i = 0; i < 3; ++i) {
    attributes[i] = xml_node_find_attribute(&node, names[i]);
    if (!attributes[i]) {
      SetError(error, jex::text::Format("Schedule entry %lu has no %s.", static_cast<unsigned long>(number), names[i]));
      return false;
    }
  }
  wxDateTime* times[] = {&entry->Start, &entry->End};
  for (int i = 0; i < 2; ++i) {
    const std::string& text = attributes[i]->value;
    if (!ParseScheduleTime(text, times[i])) {
      SetError(error, jex::text::Format("Schedule entry %lu: %s \"%s\" is not a date and time.",
                                        static_cast<unsigned long>(number), names[i], text.c_str()));
      return false;
    }
  }
  if (!ParseAction(attributes[2]->value, &entry->Action)) {
    SetError(error, jex::text::Format("Schedule entry %lu: Action \"%s\" is not 0, 1 or 2.",
                                      static_cast<unsigned long>(number), attributes[2]->value.c_str()));
    return false;
  }
  return true;
}

}  // namespace

std::string FormatScheduleTime(const wxDateTime& time) {
  if (!time.IsValid()) return std::string();
  // Milliseconds are written only when non-zero, so a whole-second time is plain ISO text;
  // ParseScheduleTime reads both forms back.
  return jex::utf8::FromWx(time.Format(time.GetMillisecond() != 0 ? kIsoMillisecondsFormat : kIsoFormat));
}

bool ParseScheduleTime(const std::string& text, wxDateTime* time) {
  const wxString wide = jex::utf8::ToWx(text);  // wxDateTime parses wxString only
  return ParseWhole(wide, kIsoFormat, time) || ParseWhole(wide, kIsoMillisecondsFormat, time) ||
         ParseWhole(wide, "%c", time);
}

bool ReadScheduleDocument(const xml_document_t& document, ScheduleEntryArray& array, std::string* error) {
  const xml_node_t* root = document.root;
  // An empty schedule is written as "<Schedule/>", which reads back as an
  // element named "Schedule/" waiting for children until the file ends.
  bool empty_form = root && root->kind == XML_ELEMENT && root->name == std::string(kRootName) + "/" &&
                    xml_node_child_count(root) == 0;
  // The empty form never closes, so its unfinished root status is not checked; with no children
  // the loop below adds nothing and the array is emptied.
  if (!empty_form) {
    if (!root || root->kind != XML_ELEMENT || root->name != kRootName) {
      SetError(error, "The file is not a schedule file.");
      return false;
    }
    if (document.root_status != XML_NODE_DONE) {
      SetError(error, "The schedule file ends before its last entry is closed.");
      return false;
    }
  }
  ScheduleEntryArray entries;
  size_t number = 0;
  for (uint32_t i = 0; i < xml_node_child_count(root); ++i) {
    const xml_node_t* child = xml_node_get_child(root, i);
    // Comments, text and other elements are skipped and are not counted in number.
    if (!child || child->kind != XML_ELEMENT || child->name != kEntryName) continue;
    ++number;
    ScheduleEntry entry;
    if (!ReadEntry(*child, number, &entry, error)) return false;
    // Add's return value is not needed: ReadEntry has already required valid times and an action
    // of 0 to 2, the same checks Add makes.
    entries.Add(entry);
  }
  // Assigning only here leaves the caller's array as it was after any failure above.
  array = entries;
  return true;
}

bool LoadScheduleFile(ScheduleEntryArray& array, const std::string& path, std::string* error) {
  DocumentPtr document(xml_document_create(jex::utf8::ToFileName(path).c_str()));
  if (!document) {
    SetError(error, "Out of memory while reading the schedule file.");
    return false;
  }
  int status = xml_document_parse(document.get());
  // An unopenable file gets its own message; every other parse status is reported with its number.
  if (status == XML_CANNOT_OPEN) {
    SetError(error, jex::text::Format("Cannot open the schedule file \"%s\".", path.c_str()));
    return false;
  }
  if (status != XML_OK) {
    SetError(error,
             jex::text::Format("The schedule file \"%s\" is not well-formed (XML status %d).", path.c_str(), status));
    return false;
  }
  std::string reason;
  if (!ReadScheduleDocument(*document, array, &reason)) {
    SetError(error, jex::text::Format("Cannot load \"%s\": %s", path.c_str(), reason.c_str()));
    return false;
  }
  return true;
}

bool SaveScheduleFile(const ScheduleEntryArray& array, const std::string& path, std::string* error) {
  DocumentPtr document(xml_document_create(jex::utf8::ToFileName(path).c_str()));
  if (!document) {
    SetError(error, "Out of memory while writing the schedule file.");
    return false;
  }
  // xml_document_save runs only after every element has been built and given its attributes.
  document->root->name = kRootName;
  for (size_t i = 0; i < array.GetCount(); ++i) {
    const ScheduleEntry& entry = array[i];
    xml_node_t* element = xml_node_create();
    if (!element || !xml_node_add_child(document->root, element)) {
      // The node is freed here only when it could not join the root.
      xml_node_free(element);
      SetError(error, "Out of memory while writing the schedule file.");
      return false;
    }
    element->name = kEntryName;
    // The action is written with std::to_string, a plain decimal that ParseAction reads back.
    bool ok = xml_node_set_attribute(element, kStartName, FormatScheduleTime(entry.Start).c_str()) &&
              xml_node_set_attribute(element, kEndName, FormatScheduleTime(entry.End).c_str()) &&
              xml_node_set_attribute(element, kActionName, std::to_string(entry.Action).c_str());
    if (!ok) {
      SetError(error, "Out of memory while writing the schedule file.");
      return false;
    }
  }
  if (xml_document_save(document.get()) != XML_OK) {
    SetError(error, jex::text::Format("Cannot write the schedule file \"%s\".", path.c_str()));
    return false;
  }
  return true;
}
