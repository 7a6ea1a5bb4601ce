/*
 * Each EDFSignal owns one edf_signal_t and caches its digital-to-physical scale. The constructors
 * and each setter of the four limits recompute that scale, so the conversions only read it. Texts
 * go into the fixed fields through PutEdfHeaderText and come out through TextFromHeader, so a text
 * written here reads back as printable ASCII with '_' in place of other characters.
 */
#include "storage/edf/EDFSignal.h"

#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/util/Utf8String.h"

void PutEdfHeaderText(char* field, size_t size, std::string_view text) {
  // The whole field is zeroed first, so the text is always NUL-terminated and padded with zeros.
  std::memset(field, 0, size);
  size_t length = 0;
  for (const char c : text) {
    if (length + 1 >= size) break;
    const auto byte = static_cast<unsigned char>(c);
    // A lead byte of 0xC0 or above becomes one '_', and its continuation bytes are skipped. For
    // example, "µV" (bytes C2 B5 56) is stored as "_V".
    if (byte >= 0x80 && byte < 0xC0) continue;  // the rest of a character already written as '_'
    field[length++] = (byte >= 32 && byte <= 126) ? c : '_';
  }
}

// Each byte maps to one code point as Latin-1, so '_' and ASCII read back unchanged.
std::string TextFromHeader(const char* text) { return jex::utf8::FromWx(wxString(text, wxConvISO8859_1)); }

EDFSignal::EDFSignal() : EDFSignal("unnamed", "unknown", "unknown", -1.0f, 1.0f, -32768, 32767, "none", 0) {}

EDFSignal::EDFSignal(const std::string& label, const std::string& transducer, const std::string& dimension,
                     double physical_min, double physical_max, int16_t digital_min, int16_t digital_max,
                     const std::string& prefiltering, int32_t samples_per_record, int32_t index)
    : index_(index) {
  SetLabel(label);
  SetTransducer(transducer);
  SetPhysicalDimension(dimension);
  SetPrefiltering(prefiltering);
  header_.physical_minimum = physical_min;
  header_.physical_maximum = physical_max;
  header_.digital_minimum = digital_min;
  header_.digital_maximum = digital_max;
  header_.samples_per_record = samples_per_record;
  UpdateScale();
}

EDFSignal::EDFSignal(const edf_signal_t& header, int32_t index) : header_(header), index_(index) {
  // Forces a terminator at the last byte of each text array, so text taken from a file ends within
  // its array even when it fills the field.
  header_.label[16] = header_.transducer[80] = header_.physical_dimension[8] = header_.prefiltering[80] = '\0';
  UpdateScale();
}

std::string EDFSignal::GetLabel() const {
  std::string label = TextFromHeader(header_.label);
  // Trims blanks at the right end. An all-blank label gives npos + 1 = 0, which erases everything
  // and leaves an empty string.
  label.erase(label.find_last_not_of(" \t\n\v\f\r") + 1);
  return label;
}
std::string EDFSignal::GetTransducer() const { return TextFromHeader(header_.transducer); }
std::string EDFSignal::GetPhysicalDimension() const { return TextFromHeader(header_.physical_dimension); }
std::string EDFSignal::GetPrefiltering() const { return TextFromHeader(header_.prefiltering); }

void EDFSignal::SetLabel(const std::string& text) { PutEdfHeaderText(header_.label, sizeof header_.label, text); }
void EDFSignal::SetTransducer(const std::string& text) {
  PutEdfHeaderText(header_.transducer, sizeof header_.transducer, text);
}
void EDFSignal::SetPhysicalDimension(const std::string& text) {
  PutEdfHeaderText(header_.physical_dimension, sizeof header_.physical_dimension, text);
}
void EDFSignal::SetPrefiltering(const std::string& text) {
  PutEdfHeaderText(header_.prefiltering, sizeof header_.prefiltering, text);
}

void EDFSignal::SetPhysicalMin(double value) {
  header_.physical_minimum = value;
  UpdateScale();
}
void EDFSignal::SetPhysicalMax(double value) {
  header_.physical_maximum = value;
  UpdateScale();
}
void EDFSignal::SetDigitalMin(int16_t value) {
  header_.digital_minimum = value;
  UpdateScale();
}
void EDFSignal::SetDigitalMax(int16_t value) {
  header_.digital_maximum = value;
  UpdateScale();
}

void EDFSignal::UpdateScale() {
  const double physical = header_.physical_maximum - header_.physical_minimum;
  // The int16 limits are subtracted as int, so -32768 to 32767 gives 65535 without overflow. Equal
  // digital limits make the scale infinite or NaN, which ToDigital handles.
  const double digital = static_cast<double>(header_.digital_maximum - header_.digital_minimum);
  scale_ = physical / digital;
}

float EDFSignal::ToPhysical(int16_t digital) const {
  const double steps = static_cast<double>(digital - header_.digital_minimum);
  // With the defaults, digital -32768 gives -1.0 and 32767 gives (65535 × 2/65535) - 1 = 1.0.
  return static_cast<float>(steps * scale_ + header_.physical_minimum);
}

namespace {

// std::lround for |value| below 2^31 (halves away from zero), without the
// library call: value minus its truncation is exact.
inline int32_t RoundHalfAway(double value) {
  const auto whole = static_cast<int32_t>(value);
  // The cast truncates toward zero, so rest lies strictly between -1 and 1. For example, 2.5 gives
  // 3 and -2.5 gives -3.
  const double rest = value - whole;
  return rest >= 0.5 ? whole + 1 : rest <= -0.5 ? whole - 1 : whole;
}

}  // namespace

int16_t EDFSignal::ToDigital(double physical) const {
  int16_t digital = 0;
  ToDigital(&physical, 1, &digital);
  return digital;
}

void EDFSignal::ToDigital(const double* physical, int count, int16_t* digital) const {
  const double low = header_.digital_minimum;
  const double high = header_.digital_maximum;
  const double offset = header_.physical_minimum;
  const double scale = scale_;
  // A zero or non-finite scale cannot be divided by, so every output takes the digital minimum.
  if (!std::isfinite(scale_) || scale_ == 0.0) {
    std::fill_n(digital, count, header_.digital_minimum);
    return;
  }
  for (int j = 0; j < count; ++j) {
    // With the defaults, physical 0 gives 65535/2 - 32768 = -0.5, which rounds away from zero to
    // -1.
    const double value = (physical[j] - offset) / scale + low;
    if (!(value >= low)) {
      digital[j] = header_.digital_minimum;  // NaN too
    } else if (value >= high) {
      digital[j] = header_.digital_maximum;
    } else {
      digital[j] = static_cast<int16_t>(RoundHalfAway(value));
    }
  }
}
