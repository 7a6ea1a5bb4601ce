#include "storage/edf/EDFSignal.h"

#include <cmath>
#include <cstring>

void PutEdfHeaderText(char* field, size_t size, const wxString& text) {
  std::memset(field, 0, size);
  size_t length = 0;
  for (wxUniChar c : text) {
    if (length + 1 >= size) break;
    const auto code = c.GetValue();
    field[length++] = (code >= 32 && code <= 126) ? static_cast<char>(code) : '_';
  }
}

wxString WxFromHeaderText(const char* text) { return wxString(text, wxConvISO8859_1); }

EDFSignal::EDFSignal() : EDFSignal("unnamed", "unknown", "unknown", -1.0f, 1.0f, -32768, 32767, "none", 0) {}

EDFSignal::EDFSignal(const wxString& label, const wxString& transducer, const wxString& dimension, double physical_min,
                     double physical_max, int16_t digital_min, int16_t digital_max, const wxString& prefiltering,
                     int32_t samples_per_record, int32_t index)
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
  header_.label[16] = header_.transducer[80] = header_.physical_dimension[8] = header_.prefiltering[80] = '\0';
  UpdateScale();
}

wxString EDFSignal::GetLabel() const {
  wxString label = WxFromHeaderText(header_.label);
  label.Trim(true);
  return label;
}
wxString EDFSignal::GetTransducer() const { return WxFromHeaderText(header_.transducer); }
wxString EDFSignal::GetPhysicalDimension() const { return WxFromHeaderText(header_.physical_dimension); }
wxString EDFSignal::GetPrefiltering() const { return WxFromHeaderText(header_.prefiltering); }

void EDFSignal::SetLabel(const wxString& text) { PutEdfHeaderText(header_.label, sizeof header_.label, text); }
void EDFSignal::SetTransducer(const wxString& text) {
  PutEdfHeaderText(header_.transducer, sizeof header_.transducer, text);
}
void EDFSignal::SetPhysicalDimension(const wxString& text) {
  PutEdfHeaderText(header_.physical_dimension, sizeof header_.physical_dimension, text);
}
void EDFSignal::SetPrefiltering(const wxString& text) {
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
  const double digital = static_cast<double>(header_.digital_maximum - header_.digital_minimum);
  scale_ = physical / digital;
}

float EDFSignal::ToPhysical(int16_t digital) const {
  const double steps = static_cast<double>(digital - header_.digital_minimum);
  return static_cast<float>(steps * scale_ + header_.physical_minimum);
}

int16_t EDFSignal::ToDigital(double physical) const {
  const double low = header_.digital_minimum;
  const double high = header_.digital_maximum;
  if (!std::isfinite(scale_) || scale_ == 0.0) return header_.digital_minimum;
  const double digital = (physical - header_.physical_minimum) / scale_ + low;
  if (!(digital >= low)) return header_.digital_minimum;  // NaN too
  if (digital >= high) return header_.digital_maximum;
  return static_cast<int16_t>(std::lround(digital));
}
