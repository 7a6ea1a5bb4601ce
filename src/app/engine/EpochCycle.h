// The epoch cycle: every sample of the acquisition unit passes through here
// on the unit's packet thread. Samples are routed to the channels by arrival
// order alone; when every channel holds an epoch's samples the cycle takes
// each channel's spectrum, lets the rules (or the PC schedule) decide the
// score and the deprivation output, writes the data record when recording
// is on, and starts a TTL pulse when the decision changed and pulses are on.
//
// One epoch is one data record. Each record's "StartTime" is the start of
// its own epoch, and annotation onsets count from the start of the record
// they are written in; annotations that do not fit one record go into the
// next. Annotations of an epoch that is not recorded go with it: the run log
// lists them, and no later record carries them at a time before its start.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/engine/EngineState.h"
#include "app/engine/EngineUnits.h"
#include "app/engine/EngineView.h"
#include "app/engine/RecordWriter.h"
#include "core/dsp/ComplexArray.h"
#include "core/dsp/FftWorkspace.h"
#include "core/streams/DataStream.h"
#include "core/util/PlainMutex.h"
#include "storage/edf/EDFDataRecord.h"
#include "storage/edf/ExperimentSignalSet.h"
#include "storage/edf/edf_annotations.h"

// The shape of one experiment's epochs and records.
struct EpochLayout {
  int channelCount = 0;
  int samplesPerEpoch = 0;    // per channel
  double samplePeriod = 0.0;  // seconds
  double epochLength = 0.0;   // seconds; the record duration
  ExperimentSignalLayout signals;
};

// Annotations kept for the next written record at most; more are dropped
// (and the log says so) while recording stays off.
inline constexpr int32_t kMaxPendingAnnotations = 2000;
// Annotations of an unrecorded epoch named in the run log's line; the count
// covers the rest.
inline constexpr int32_t kListedUnrecordedAnnotations = 10;

class EpochCycle {
 public:
  using Clock = std::function<cpHighTime()>;

  // `record` has the file's layout; `writer`, `acquisition` and `view` may be
  // null and must outlive the cycle.
  EpochCycle(EngineState& state, const EpochLayout& layout, EDFDataRecord record, RecordWriter* writer,
             AcquisitionUnit* acquisition, EngineView* view, Clock clock = nullptr);
  ~EpochCycle();
  EpochCycle(const EpochCycle&) = delete;
  EpochCycle& operator=(const EpochCycle&) = delete;

  // False when the epoch's FFTs could not be prepared (out of memory).
  bool IsReady() const { return ready_; }

  // The listener's entry: data events with a value are samples; others are ignored.
  void OnDataStreamEvent(const data_stream_event_t* event);
  // One sample of the channel whose turn it is.
  void OnSample(double value);

  // A device annotation raised at `time`.
  void AddAnnotation(const cpHighTime& time, const std::string& text);

  // The record being filled starts now (streaming was switched on).
  void RestartRecordClock();

  // Called on the packet thread right after a TTL pulse started (set it
  // before the first sample).
  void SetPulseStartedHook(std::function<void()> hook) { onPulseStarted_ = std::move(hook); }

  // At the end of the experiment: writes the epoch collected so far as a
  // last, shorter record (score "unscored", the samples that never came as
  // 0, its length as a "Partial Record" annotation). Nothing is written when
  // the epoch holds neither a sample nor an annotation. False when writing failed.
  bool WriteLastRecord();

  // Counts any thread may read.
  int64_t GetEpochCount() const { return epochCount_.load(); }
  int64_t GetRecordsWritten() const { return recordsWritten_.load(); }
  int64_t GetFailedRecords() const { return failedRecords_.load(); }
  // The record being filled (for the end of the experiment and for tests).
  const EDFDataRecord& GetRecord() const { return record_; }
  int32_t GetPendingAnnotationCount() const;

 private:
  void EndEpoch();
  void Evaluate(EpochReport* report, bool* previousDecision);
  bool WriteRecord(ScoreCode score, const cpHighTime& nextStart);
  // The next record starts at `now`: its stamp, and the onsets of the
  // annotations still waiting, count from there.
  void RenewRecordStart(const cpHighTime& now, int32_t annotationsWritten);
  // The epoch ended unrecorded: its annotations are logged and dropped.
  void DropUnrecordedAnnotations();
  void ReportProblem(const std::string& message);
  void StartTtlPulse(bool previousDecision, bool decision);

  EngineState& state_;
  const EpochLayout layout_;
  EDFDataRecord record_;
  RecordWriter* writer_;
  AcquisitionUnit* acquisition_;
  EngineView* view_;
  Clock clock_;
  std::function<void()> onPulseStarted_;
  bool ready_ = false;

  // Filled by the packet thread under the buffer mutex, which also guards the
  // window's lines the samples go to.
  std::vector<std::vector<double>> buffers_ JEX_GUARDED_BY(state_.bufferMutex);  // real samples: half the memory
  // The packet thread, their only writer, reads them without the lock.
  const std::vector<std::vector<double>>& OwnBuffers() const JEX_NO_THREAD_SAFETY_ANALYSIS { return buffers_; }
  // Touched by the packet thread only.
  std::vector<ComplexArray> spectra_;
  std::shared_ptr<FftWorkspace> fft_;  // one for every channel, shared with the rules
  int channelCounter_ = 0;
  int sampleIndex_ = 0;
  double epochTime_ = 0.0;
  cpHighTime lastSampleTime_;  // the stamp of the latest sample event
  bool haveSampleTime_ = false;
  std::atomic<int64_t> epochCount_{0};
  std::atomic<int64_t> recordsWritten_{0};
  std::atomic<int64_t> failedRecords_{0};

  // The annotations and the time they count from; the annotation callback
  // may run on another thread than the samples.
  mutable PlainMutex annotationMutex_;
  edf_annotation_list_t annotations_ JEX_GUARDED_BY(annotationMutex_);
  cpHighTime recordStart_ JEX_GUARDED_BY(annotationMutex_);
  int64_t droppedAnnotations_ JEX_GUARDED_BY(annotationMutex_) = 0;
};
