// One signal header of an EDF file with its digital-to-physical scale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/edf/edf_file.h"

class EDFSignal {
 public:
  // The default signal: "unnamed", "unknown", "unknown", physical -1 to 1,
  // digital -32768 to 32767, "none", no samples, index -1.
  EDFSignal();
  EDFSignal(const std::string& label, const std::string& transducer, const std::string& dimension, double physical_min,
            double physical_max, int16_t digital_min, int16_t digital_max, const std::string& prefiltering,
            int32_t samples_per_record, int32_t index = -1);
  explicit EDFSignal(const edf_signal_t& header, int32_t index = -1);

  // Copies the header fields and the index of another signal.
  void Assign(const EDFSignal& other) { *this = other; }

  // Texts (UTF-8); the label without blanks at its right end. Setters cut
  // the text to its field (16, 80, 8 and 80 characters) and write characters
  // outside printable ASCII as '_'.
  std::string GetLabel() const;
  std::string GetTransducer() const;
  std::string GetPhysicalDimension() const;
  std::string GetPrefiltering() const;
  void SetLabel(const std::string& text);
  void SetTransducer(const std::string& text);
  void SetPhysicalDimension(const std::string& text);
  void SetPrefiltering(const std::string& text);

  double GetPhysicalMin() const { return header_.physical_minimum; }
  double GetPhysicalMax() const { return header_.physical_maximum; }
  int16_t GetDigitalMin() const { return header_.digital_minimum; }
  int16_t GetDigitalMax() const { return header_.digital_maximum; }
  void SetPhysicalMin(double value);
  void SetPhysicalMax(double value);
  void SetDigitalMin(int16_t value);
  void SetDigitalMax(int16_t value);

  int GetSamplesPerRecord() const { return header_.samples_per_record; }
  void SetSamplesPerRecord(int samples) { header_.samples_per_record = samples; }

  // (physical max - physical min) / (digital max - digital min).
  double GetScale() const { return scale_; }
  // Position in its file; -1 when the signal was not taken from a file.
  int32_t GetIndex() const { return index_; }
  void SetIndex(int32_t index) { index_ = index; }

  const edf_signal_t& GetHeader() const { return header_; }

  // digital -> physical: (digital - digital min) x scale + physical min.
  float ToPhysical(int16_t digital) const;
  // physical -> digital, rounded to the nearest step and held within the
  // digital range (values outside the physical range take its limits).
  int16_t ToDigital(double physical) const;
  // The same for count values at once (a record's worth in one pass).
  void ToDigital(const double* physical, int count, int16_t* digital) const;

 private:
  void UpdateScale();

  edf_signal_t header_{};
  double scale_ = 0.0;
  int32_t index_ = -1;
};

using EDFSignalArray = std::vector<EDFSignal>;
// Where each signal starts within a record (apart from the core typed array
// of integers, which serves the devices).
using EDFOffsetArray = std::vector<int32_t>;

// Stores UTF-8 text as EDF header text (printable ASCII, one '_' for each
// other character) in a NUL-terminated field of size bytes, cut to size - 1
// characters.
void PutEdfHeaderText(char* field, size_t size, std::string_view text);
// Header text as UTF-8; bytes of files written elsewhere that are not ASCII
// are taken as Latin-1.
std::string TextFromHeader(const char* text);
