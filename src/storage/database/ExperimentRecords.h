// The rows of an experiment database as values: the experiment, one channel,
// one annotation, and ordered lists of annotations.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "core/util/cpHighTime.h"

struct ExperimentInformation {
  // Defaults: empty texts, start and end now, the local time zone and
  // daylight-saving state, no channels.
  ExperimentInformation();
  ExperimentInformation(const wxString& experiment_id, const wxString& animal_id, const wxString& researcher,
                        const wxString& comments, int8_t timezone, bool is_dst, int32_t num_channels,
                        const cpHighTime& start, const cpHighTime& end);

  wxString experiment_id;
  wxString animal_id;
  wxString researcher;
  wxString comments;
  cpHighTime start;
  cpHighTime end;
  int8_t timezone;  // whole hours of local standard time east of UTC
  bool is_dst;
  int32_t num_channels;
};

struct ExperimentChannelInformation {
  // Defaults: empty texts, id -1, type 0, rate 0, start and end now.
  ExperimentChannelInformation();
  ExperimentChannelInformation(const wxString& name, int32_t id, int32_t type, const wxString& filename,
                               const wxString& comments, const wxString& unit, uint32_t data_rate,
                               const cpHighTime& start, const cpHighTime& end);

  const wxString& GetName() const { return name; }
  void SetName(const wxString& text) { name = text; }

  wxString name;
  int32_t id;
  int32_t type;  // the channel's kind; type 4 has no samples of its own
  wxString filename;
  wxString comments;
  wxString unit;
  float data_rate;  // samples per second
  cpHighTime start;
  cpHighTime end;
};

// The next value of the process-wide annotation counter (the first is 1).
int32_t NextExperimentAnnotationId();

struct ExperimentAnnotation {
  // Channel -1, no comment, both times now, the next id of the counter.
  ExperimentAnnotation();
  ExperimentAnnotation(int32_t channel_id, const wxString& comment, int32_t unique_id, const cpHighTime& start,
                       const cpHighTime& end);

  int32_t unique_id;
  int32_t channel_id;
  cpHighTime start;
  cpHighTime end;
  wxString comment;
};

// An ordered list that owns copies of its annotations.
using ExperimentAnnotationArray = std::vector<ExperimentAnnotation>;
