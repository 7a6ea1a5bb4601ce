/*
 * Keeps annotations as three parallel vectors with a count that is kept equal to their size.
 * edf_tal_write packs them as TALs into one record's annotation bytes, after that record's
 * timekeeping TAL, and returns how many fit; edf_annotation_list_carry then drops those and shifts
 * the rest toward the next record. edf_tal_parse clears a list and fills it from a record's bytes,
 * with a 20 byte closing each text and a 21 byte starting a duration.
 */
#include "storage/edf/edf_annotations.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "storage/edf/edf_fields.h"

edf_annotation_list_t* edf_annotation_list_create() { return new edf_annotation_list_t; }

void edf_annotation_list_free(edf_annotation_list_t* list) { delete list; }

void edf_annotation_list_clear(edf_annotation_list_t* list) {
  if (!list) return;
  list->onsets.clear();
  list->durations.clear();
  list->texts.clear();
  list->count = 0;
}

void edf_annotation_list_resize(edf_annotation_list_t* list, int32_t n) {
  if (!list || n < 0) return;
  // Growing pads with onset 0, duration 0 and empty text; shrinking drops entries from the end.
  list->onsets.resize(static_cast<size_t>(n), 0.0f);
  list->durations.resize(static_cast<size_t>(n), 0.0f);
  list->texts.resize(static_cast<size_t>(n));
  list->count = n;
}

void edf_annotation_list_add(edf_annotation_list_t* list, float onset, float duration, const char* text) {
  if (!list) return;
  list->onsets.push_back(onset);
  list->durations.push_back(duration);
  // A null text is kept as an empty string.
  list->texts.emplace_back(text ? text : "");
  list->count = static_cast<int32_t>(list->texts.size());
}

void edf_annotation_list_carry(edf_annotation_list_t* list, int32_t written, float shift) {
  if (!list) return;
  // written is clamped to 0..count, so a too-large value drops every entry. For example, onsets
  // 0.5 and 1.2 with written 1 and shift 1.0 leave one onset of 0.2.
  const auto n = static_cast<std::ptrdiff_t>(std::clamp(written, 0, list->count));
  list->onsets.erase(list->onsets.begin(), list->onsets.begin() + n);
  list->durations.erase(list->durations.begin(), list->durations.begin() + n);
  list->texts.erase(list->texts.begin(), list->texts.begin() + n);
  list->count = static_cast<int32_t>(list->texts.size());
  for (float& onset : list->onsets) onset -= shift;
}

namespace {

// "+12.500000", "-1.500000", "+0.000000": every onset carries its sign.
std::string OnsetText(float onset, int decimals) {
  // A non-finite onset is written as zero.
  double value = std::isfinite(onset) ? onset : 0.0;
  std::string text = edf_fields::FormatFixed(value, decimals);
  return text[0] == '-' ? text : "+" + text;
}

std::string CleanText(const std::string& text) {
  std::string clean = text;
  for (char& c : clean) {
    // A separator or duration mark inside a text would end the text or start a duration when read
    // back, so each becomes a space.
    if (c == kTalTextSeparator || c == kTalDurationMark) c = ' ';
  }
  return clean;
}

// Places one TAL at position when it fits, closing 0 included.
bool Place(char* bytes, int32_t length, int32_t* position, const std::string& tal) {
  // The check is done in 64 bits, so a large position plus size cannot overflow.
  if (static_cast<int64_t>(*position) + static_cast<int64_t>(tal.size()) + 1 > length) return false;
  std::memcpy(bytes + *position, tal.data(), tal.size());
  *position += static_cast<int32_t>(tal.size()) + 1;  // the 0 is already there
  return true;
}

}  // namespace

int32_t edf_tal_write(char* bytes, int32_t length, const edf_annotation_list_t* list, bool later_record,
                      float record_onset) {
  if (!bytes || length <= 0) return 0;
  // Zeroing the whole buffer first provides every TAL's closing 0 and the padding after the last
  // one.
  std::memset(bytes, 0, static_cast<size_t>(length));
  int32_t position = 0;
  const std::string separator(1, kTalTextSeparator);
  if (!later_record) {
    Place(bytes, length, &position, "+0" + separator + separator + kTalRecordingStarts + separator);
  } else if (record_onset != 0.0f) {
    Place(bytes, length, &position, OnsetText(record_onset, 3) + separator + separator + separator);
  }
  // Without a list, only the timekeeping TAL is written and no annotations are counted.
  if (!list) return 0;
  const int32_t first_free = position;
  int32_t written = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    std::string head = OnsetText(list->onsets[static_cast<size_t>(i)], 6);
    const float duration = list->durations[static_cast<size_t>(i)];
    // Only a positive, finite duration is written; any other leaves the duration mark out.
    if (duration > 0.0f && std::isfinite(duration)) {
      head += kTalDurationMark;
      head += edf_fields::FormatFixed(duration);
    }
    head += kTalTextSeparator;
    std::string text = CleanText(list->texts[static_cast<size_t>(i)]);
    if (Place(bytes, length, &position, head + text + separator)) {
      ++written;
      continue;
    }
    // Nothing else would ever make room for this one: cut its text.
    const int64_t room = static_cast<int64_t>(length) - position - static_cast<int64_t>(head.size()) - 2;
    // The text is cut only for the first annotation after the timekeeping TAL; later ones stop the
    // loop and stay in the list for the caller to carry.
    if (position == first_free && room >= 0) {
      text.resize(static_cast<size_t>(room));
      if (Place(bytes, length, &position, head + text + separator)) ++written;
    }
    break;
  }
  return written;
}

namespace {

bool IsEnd(char c) { return c == 0 || c == kTalTextSeparator || c == kTalDurationMark; }

// End of the field that starts at position: the next 0, 20 or 21, or length.
int32_t FieldEnd(const char* bytes, int32_t length, int32_t position) {
  while (position < length && !IsEnd(bytes[position])) ++position;
  return position;
}

// The leading decimal number of a field; 0 when there is none; nothing when
// it lies beyond a float's range (the TAL is then refused).
std::optional<float> LeadingNumber(const char* begin, const char* end) {
  bool negative = false;
  // The sign is taken here because from_chars accepts no '+'.
  if (begin < end && (*begin == '+' || *begin == '-')) {
    negative = *begin == '-';
    ++begin;
  }
  // A field that starts with neither a digit nor '.' reads as 0 rather than being refused.
  if (begin >= end || !(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '.')) return 0.0f;
  double value = 0.0;
  auto result = std::from_chars(begin, end, value, std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) return std::nullopt;
  if (result.ec != std::errc()) return 0.0f;
  // Values above FLT_MAX give nothing, so the float cast below never overflows.
  if (!std::isfinite(value) || value > static_cast<double>(FLT_MAX)) return std::nullopt;
  return static_cast<float>(negative ? -value : value);
}

}  // namespace

void edf_tal_parse(int32_t length, edf_annotation_list_t* list, const char* bytes) {
  if (!list) return;
  edf_annotation_list_clear(list);
  if (!bytes || length <= 0) return;
  int32_t position = 0;
  while (position < length) {
    // Zero padding and other stray bytes are skipped one at a time until a digit or '-' starts an
    // onset.
    if (bytes[position] == '+') ++position;
    if (position >= length) break;
    if (!std::isdigit(static_cast<unsigned char>(bytes[position])) && bytes[position] != '-') {
      ++position;
      continue;
    }
    int32_t end = FieldEnd(bytes, length, position);
    const std::optional<float> onset = LeadingNumber(bytes + position, bytes + end);
    std::optional<float> duration = 0.0f;
    position = end;
    // Each TAL is read until its closing 0. For example, "+1.5", 21, "1.0", 20, "Beep", 20, 0
    // gives onset 1.5, duration 1.0 and text "Beep".
    while (position < length && bytes[position] != 0) {
      if (bytes[position] == kTalDurationMark) {
        end = FieldEnd(bytes, length, position + 1);
        duration = LeadingNumber(bytes + position + 1, bytes + end);
        position = end;
      } else if (bytes[position] == kTalTextSeparator) {
        // Each 20 closes one text; the next text starts right after it.
        end = FieldEnd(bytes, length, position + 1);
        // A text counts when another 20 closes it or when it has bytes. The last 20 before the 0
        // opens an empty, unclosed field, so it adds nothing.
        const bool closed = end < length && bytes[end] == kTalTextSeparator;
        // A TAL whose onset or duration no float holds is dropped whole.
        if ((closed || end > position + 1) && onset && duration) {
          std::string text(bytes + position + 1, bytes + end);
          edf_annotation_list_add(list, *onset, *duration, text.c_str());
        }
        position = end;
      } else {
        ++position;
      }
    }
    // Steps past the 0 that ended the TAL.
    ++position;
  }
}
