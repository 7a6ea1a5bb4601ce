/*
 * Builds the experiment, channel and annotation records. Each default constructor delegates to the
 * full one with fixed placeholder values, and takes "now" for start and end. The default
 * experiment record reads the machine's time zone and daylight-saving state when it is built, not
 * later. Default annotations draw their id from a counter shared by the whole process.
 */
#include "storage/database/ExperimentRecords.h"

#include <atomic>

#include "core/util/LocalTimeZone.h"

// Now() is called once for start and once for end, so the two times can differ slightly. The UTC
// offset is narrowed to int8_t.
ExperimentInformation::ExperimentInformation()
    : ExperimentInformation("", "", "", "", static_cast<int8_t>(GetLocalUtcOffsetHours()), IsDaylightSavingNow(), 0,
                            cpHighTime::Now(), cpHighTime::Now()) {}

ExperimentInformation::ExperimentInformation(const std::string& experiment_id_, const std::string& animal_id_,
                                             const std::string& researcher_, const std::string& comments_,
                                             int8_t timezone_, bool is_dst_, int32_t num_channels_,
                                             const cpHighTime& start_, const cpHighTime& end_)
    : experiment_id(experiment_id_),
      animal_id(animal_id_),
      researcher(researcher_),
      comments(comments_),
      start(start_),
      end(end_),
      timezone(timezone_),
      is_dst(is_dst_),
      num_channels(num_channels_) {}

ExperimentChannelInformation::ExperimentChannelInformation()
    : ExperimentChannelInformation("", -1, 0, "", "", "", 0, cpHighTime::Now(), cpHighTime::Now()) {}

// The channel's fields are copied as given, except the rate.
ExperimentChannelInformation::ExperimentChannelInformation(const std::string& name_, int32_t id_, int32_t type_,
                                                           const std::string& filename_, const std::string& comments_,
                                                           const std::string& unit_, uint32_t data_rate_,
                                                           const cpHighTime& start_, const cpHighTime& end_)
    : name(name_),
      id(id_),
      type(type_),
      filename(filename_),
      comments(comments_),
      unit(unit_),
      data_rate(static_cast<float>(data_rate_)),
      start(start_),
      end(end_) {}

// Gives out ids that are unique across threads for the life of the process.
int32_t NextExperimentAnnotationId() {
  // A function-local static is initialised once, even when threads race. Pre-increment makes the
  // first value 1, and each call gets the next value atomically.
  static std::atomic<int32_t> counter{0};
  return ++counter;
}

// Each default-built annotation uses up a counter value, even if its id is overwritten later.
ExperimentAnnotation::ExperimentAnnotation()
    : ExperimentAnnotation(-1, "", NextExperimentAnnotationId(), cpHighTime::Now(), cpHighTime::Now()) {}

ExperimentAnnotation::ExperimentAnnotation(int32_t channel_id_, const std::string& comment_, int32_t unique_id_,
                                           const cpHighTime& start_, const cpHighTime& end_)
    : unique_id(unique_id_), channel_id(channel_id_), start(start_), end(end_), comment(comment_) {}
