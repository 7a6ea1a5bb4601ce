// Annotation lists and their time-stamped annotation lists (TALs) in the
// bytes of an "EDF Annotations" signal.
//
// One TAL: "+onset" [byte 21 "duration"] byte 20 text byte 20 ... byte 0.
// The application writes one annotation per TAL, its onset in seconds from
// the start of the record that carries it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bytes 20 and 21 of the TAL syntax.
constexpr char kTalTextSeparator = 20;
constexpr char kTalDurationMark = 21;

// The time-keeping TAL of a file's first record.
constexpr char kTalRecordingStarts[] = "Recoring Starts";

// A list of annotations; the three arrays always hold count entries.
struct edf_annotation_list_t {
  int32_t count = 0;
  std::vector<float> onsets;     // seconds
  std::vector<float> durations;  // seconds, 0 = none
  std::vector<std::string> texts;
};

edf_annotation_list_t* edf_annotation_list_create();
void edf_annotation_list_free(edf_annotation_list_t* list);
void edf_annotation_list_clear(edf_annotation_list_t* list);
// Grows or shrinks the list to n entries (new texts empty).
void edf_annotation_list_resize(edf_annotation_list_t* list, int32_t n);
// Appends one annotation; a null text gives an empty one.
void edf_annotation_list_add(edf_annotation_list_t* list, float onset, float duration, const char* text);

// After the first `written` annotations went into a record: drops them and
// moves the onsets of the rest back by `shift` seconds, so that they count
// from the start of the next record (they may become negative).
void edf_annotation_list_carry(edf_annotation_list_t* list, int32_t written, float shift);

// Writes the list as TALs into length bytes (zero-filled first): a
// time-keeping TAL ("+0" with "Recoring Starts" when later_record is false,
// "+onset" when it is true and record_onset is not 0, none otherwise), then
// one TAL per annotation while they fit. Returns how many annotations were
// written; the caller carries the others to the next record. A text too
// long for an otherwise empty signal is cut so that it fits, so a list
// always moves on. Bytes 0, 20 and 21 inside a text become blanks.
int32_t edf_tal_write(char* bytes, int32_t length, const edf_annotation_list_t* list, bool later_record,
                      float record_onset);

// Clears the list and appends every annotation found in length bytes; a
// time-keeping TAL gives an annotation with an empty text.
void edf_tal_parse(int32_t length, edf_annotation_list_t* list, const char* bytes);
