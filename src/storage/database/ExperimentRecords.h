// The rows of an experiment database as values: the experiment, one channel,
// one annotation, and ordered lists of annotations. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/util/cpHighTime.h"

struct ExperimentInformation {
  // Defaults: empty texts, start and end now, the local time zone and
  // daylight-saving state, no channels.
  ExperimentInformation();
  ExperimentInformation(const std::string& experiment_id, const std::string& animal_id, const std::string& researcher,
                        const std::string& comments, int8_t timezone, bool is_dst, int32_t num_channels,
                        const cpHighTime& start, const cpHighTime& end);

  std::string experiment_id;
  std::string animal_id;
  std::string researcher;
  std::string comments;
  cpHighTime start;
  cpHighTime end;
  int8_t timezone;  // whole hours of local standard time east of UTC
  bool is_dst;
  int32_t num_channels;
};

struct ExperimentChannelInformation {
  // Defaults: empty texts, id -1, type 0, rate 0, start and end now.
  ExperimentChannelInformation();
  ExperimentChannelInformation(const std::string& name, int32_t id, int32_t type, const std::string& filename,
                               const std::string& comments, const std::string& unit, uint32_t data_rate,
                               const cpHighTime& start, const cpHighTime& end);

  const std::string& GetName() const { return name; }
  void SetName(const std::string& text) { name = text; }

  std::string name;
  int32_t id;
  int32_t type;  // the channel's kind; type 4 has no samples of its own
  std::string filename;
  std::string comments;
  std::string unit;
  float data_rate;  // samples per second
  cpHighTime start;
  cpHighTime end;
};

// The next value of the process-wide annotation counter (the first is 1).
int32_t NextExperimentAnnotationId();

struct ExperimentAnnotation {
  // Channel -1, no comment, both times now, the next id of the counter.
  ExperimentAnnotation();
  ExperimentAnnotation(int32_t channel_id, const std::string& comment, int32_t unique_id, const cpHighTime& start,
                       const cpHighTime& end);

  int32_t unique_id;
  int32_t channel_id;
  cpHighTime start;
  cpHighTime end;
  std::string comment;
};

// An ordered list that owns copies of its annotations.
using ExperimentAnnotationArray = std::vector<ExperimentAnnotation>;
