// The epoch cycle: every sample of the acquisition unit passes through here
// on the unit's packet thread. Samples are routed to the channels by arrival
// order alone. When every channel holds an epoch's samples the packet thread
// hands the epoch over, with its record's start and annotations, to the
// cycle's scoring thread and goes on at once with the next epoch. The scoring
// thread takes each channel's spectrum, lets the rules (or the PC schedule)
// decide the score and the deprivation output, writes the data record when
// recording was on at the epoch's end, and starts a TTL pulse when the
// decision changed and pulses are on. Epochs are scored one at a time in
// their order; an epoch whose scoring has not ended when the next one ends
// holds the packet thread until it has (nothing is dropped), and the cycle
// counts those waits. The rules' masks and transforms for the epoch's length
// are built by the scoring thread as it starts, before the first epoch ends.
//
// One epoch is one data record. Each record's "StartTime" is the start of
// its own epoch, and annotation onsets count from the start of the record
// they are written in; annotations that do not fit one record go into the
// next. Annotations of an epoch that is not recorded go with it: the run log
// lists them, and no later record carries them at a time before its start.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
#include "core/util/ThreadAnnotations.h"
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
  // null and must outlive the cycle. `clock` stamps records and annotations,
  // `steadyClock` times the TTL pulses. Starts the scoring thread.
  EpochCycle(EngineState& state, const EpochLayout& layout, EDFDataRecord record, RecordWriter* writer,
             AcquisitionUnit* acquisition, EngineView* view, Clock clock = nullptr,
             TtlOutput::SteadyClock steadyClock = nullptr);
  // Scores what was handed over, then stops the scoring thread.
  ~EpochCycle();
  EpochCycle(const EpochCycle&) = delete;
  EpochCycle& operator=(const EpochCycle&) = delete;

  // False when the epoch's buffers or FFTs could not be prepared (out of memory).
  bool IsReady() const { return ready_; }

  // The listener's entry: data events with a value are samples; others are ignored.
  void OnDataStreamEvent(const data_stream_event_t* event);
  // One sample of the channel whose turn it is.
  void OnSample(double value);

  // A device annotation raised at `time`.
  void AddAnnotation(const cpHighTime& time, const std::string& text);

  // The record being filled starts now (streaming was switched on).
  void RestartRecordClock();

  // Called on the scoring thread right after a TTL pulse started (set it
  // before the first sample).
  void SetPulseStartedHook(std::function<void()> hook) { onPulseStarted_ = std::move(hook); }

  // The unit reported a reset (on the packet thread): the decision goes off
  // and the first rule shows as the matched one. An epoch that ended before
  // the report and whose decision is not taken yet takes it first, so the
  // report overrides it, as it did when epochs were scored as they ended;
  // before the first epoch ends (the scoring thread still preparing) it
  // applies at once.
  void OnUnitReset();
  // What a reset report does to the decision.
  static void ApplyUnitReset(EngineState& state);

  // Returns once every epoch handed over is scored, written and reported.
  void WaitForScoring();

  // At the end of the experiment, with the samples stopped: writes the epoch
  // collected so far as a last, shorter record (score "unscored", the samples
  // that never came as 0, its length as a "Partial Record" annotation).
  // Nothing is written when the epoch holds neither a sample nor an
  // annotation. False when writing failed.
  bool WriteLastRecord();

  // Counts any thread may read. Epochs count once scored and reported.
  int64_t GetEpochCount() const { return epochCount_.load(); }
  int64_t GetRecordsWritten() const { return recordsWritten_.load(); }
  // The number of the epoch the file's first record holds; 0 before one is written.
  int64_t GetFirstRecordedEpoch() const { return firstRecordedEpoch_.load(); }
  int64_t GetFailedRecords() const { return failedRecords_.load(); }
  // Epoch ends that waited for the scoring of the epoch before.
  int64_t GetScoringWaits() const { return scoringWaits_.load(); }
  int32_t GetPendingAnnotationCount() const;

 private:
  class ScoringThread;
  using ChannelSamples = std::vector<std::vector<double>>;

  // An epoch on its way from the packet thread to the scoring thread.
  struct FinishedEpoch {
    int64_t number = 0;
    ChannelSamples samples;
    // The user's switches at its end.
    int motorMode = kMotorModeRuleTrigger;
    bool recorded = false;       // recording was on
    bool endsRecording = false;  // the last epoch asked for: recording went off with it
    bool ttlPulseEnabled = false;
    bool ttlIdlesHigh = false;
    int ttlPulseWidthMs = 0;
    cpHighTime start;  // its record's start; the annotations' onsets count from here
    cpHighTime next;   // the next record's start
    edf_annotation_list_t annotations;
  };

  void EndEpoch() JEX_REQUIRES(packetThread_);
  // The scoring thread's loop.
  int RunScoring();
  void Score(FinishedEpoch& epoch) JEX_REQUIRES(scoringMutex_);
  void Evaluate(const FinishedEpoch& epoch, EpochReport* report, bool* previousDecision) JEX_REQUIRES(scoringMutex_);
  // Writes `samples` (per channel; missing ones 0) with `annotations` as one
  // record starting at `start`; the annotations that did not go in stay in
  // the list, their onsets counted from `next`.
  bool WriteRecord(int64_t number, const ChannelSamples& samples, ScoreCode score, const cpHighTime& start,
                   const cpHighTime& next, edf_annotation_list_t* annotations) JEX_REQUIRES(scoringMutex_);
  // The epoch ended unrecorded: its annotations are logged and dropped.
  void LogUnrecordedAnnotations(const FinishedEpoch& epoch);
  void ReportProblem(const std::string& message);
  void StartTtlPulse(const FinishedEpoch& epoch, bool previousDecision, bool decision);
  // The buffers of the epoch scored last, once it is (the packet thread
  // waits, and counts the wait, while it is not).
  ChannelSamples TakeSpareBuffers();
  // The scoring thread's next epoch; false when the cycle stops.
  bool TakeHandedEpoch(FinishedEpoch* epoch);

  EngineState& state_;
  const EpochLayout layout_;
  RecordWriter* writer_;
  AcquisitionUnit* acquisition_;
  EngineView* view_;
  Clock clock_;
  TtlOutput::SteadyClock steadyClock_;
  std::function<void()> onPulseStarted_;
  bool ready_ = false;
  std::shared_ptr<FftWorkspace> fft_;  // one for every channel, shared with the rules

  // Touched by the packet thread only (and by the end of the experiment once
  // the samples have stopped).
  ThreadRole packetThread_;
  int channelCounter_ JEX_GUARDED_BY(packetThread_) = 0;
  int sampleIndex_ JEX_GUARDED_BY(packetThread_) = 0;
  double epochTime_ JEX_GUARDED_BY(packetThread_) = 0.0;
  cpHighTime lastSampleTime_ JEX_GUARDED_BY(packetThread_);  // the stamp of the latest sample event
  bool haveSampleTime_ JEX_GUARDED_BY(packetThread_) = false;
  int64_t epochsEnded_ JEX_GUARDED_BY(packetThread_) = 0;
  // The epoch being filled: real samples, half the memory of complex ones,
  // reserved whole so that appending a sample never allocates.
  ChannelSamples filling_ JEX_GUARDED_BY(state_.bufferMutex);

  // The hand-over between the two threads.
  PlainMutex handoffMutex_;
  std::condition_variable handoffChanged_;  // waits on handoffMutex_.native()
  std::optional<FinishedEpoch> handed_ JEX_GUARDED_BY(handoffMutex_);
  bool scoring_ JEX_GUARDED_BY(handoffMutex_) = false;  // an epoch is handed over and not yet done
  bool decided_ JEX_GUARDED_BY(handoffMutex_) = true;   // its decision is taken (no epoch yet: nothing waits)
  bool resetAfterDecision_ JEX_GUARDED_BY(handoffMutex_) = false;
  bool stopping_ JEX_GUARDED_BY(handoffMutex_) = false;
  ChannelSamples spare_ JEX_GUARDED_BY(handoffMutex_);  // the buffers of the epoch scored last

  // What the scoring thread works on (and the end of the experiment, once it is idle).
  PlainMutex scoringMutex_;
  EDFDataRecord record_ JEX_GUARDED_BY(scoringMutex_);
  std::vector<ComplexArray> spectra_ JEX_GUARDED_BY(scoringMutex_);

  std::atomic<int64_t> epochCount_{0};
  std::atomic<int64_t> recordsWritten_{0};
  std::atomic<int64_t> firstRecordedEpoch_{0};
  std::atomic<int64_t> failedRecords_{0};
  std::atomic<int64_t> scoringWaits_{0};

  // The annotations and the time they count from; the annotation callback
  // may run on another thread than the samples.
  mutable PlainMutex annotationMutex_;
  edf_annotation_list_t annotations_ JEX_GUARDED_BY(annotationMutex_);
  cpHighTime recordStart_ JEX_GUARDED_BY(annotationMutex_);
  int64_t droppedAnnotations_ JEX_GUARDED_BY(annotationMutex_) = 0;

  std::unique_ptr<ScoringThread> scorer_;  // last: it goes first
};
