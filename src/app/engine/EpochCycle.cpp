/*
 * Gathers the acquisition unit's samples into per-channel epoch buffers on the packet thread and
 * hands each finished epoch to a scoring thread. That thread transforms the channels, evaluates
 * the deprivation rules, writes the EDF record and starts TTL pulses. Two buffer sets take turns:
 * filling_ under the buffer mutex, and spare_ passed through handoffMutex_. scoring_ marks an
 * epoch in flight, so the packet thread waits only when the epoch before is still being scored.
 * Annotations gather under annotationMutex_ relative to recordStart_ and go with each epoch. A
 * unit reset that comes while an epoch is still undecided is held until its decision is stored.
 */
#include "app/engine/EpochCycle.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <new>
#include <span>

#include "app/engine/OutputTables.h"
#include "core/util/LogWriter.h"
#include "core/util/cpThread.h"
#include "scoring/ScheduleEntry.h"

// The thread that runs the cycle's RunScoring loop.
class EpochCycle::ScoringThread final : public cpThread {
 public:
  explicit ScoringThread(EpochCycle& cycle) : cycle_(cycle) { CreateThread("jex-scoring"); }
  // The cycle has told the loop to end.
  ~ScoringThread() { WaitForThread(); }
  int Run() override { return cycle_.RunScoring(); }

 private:
  EpochCycle& cycle_;
};

namespace {

// Each channel's buffer, reserved for a whole epoch; false when memory is short.
bool ReserveEpoch(std::vector<std::vector<double>>& buffers, size_t channels, uint32_t points) {
  // Resized first, so every channel's buffer exists even when a reservation fails.
  buffers.resize(channels);
  try {
    for (std::vector<double>& buffer : buffers) buffer.reserve(points);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Has the system provide the buffers' pages now, not on the packet thread
// as samples reach them.
void TouchEpoch(std::vector<std::vector<double>>& buffers) {
  for (std::vector<double>& buffer : buffers) {
    // Resizing to capacity writes every element, so the memory is touched now; clear keeps the
    // capacity.
    buffer.resize(buffer.capacity());
    buffer.clear();
  }
}

}  // namespace

EpochCycle::EpochCycle(EngineState& state, const EpochLayout& layout, EDFDataRecord record, RecordWriter* writer,
                       AcquisitionUnit* acquisition, EngineView* view, Clock clock,
                       TtlOutput::SteadyClock steadyClock)
    : state_(state),
      layout_(layout),
      writer_(writer),
      acquisition_(acquisition),
      view_(view),
      clock_(clock ? std::move(clock) : Clock(&cpHighTime::Now)),
      steadyClock_(steadyClock ? std::move(steadyClock)
                               : TtlOutput::SteadyClock(&std::chrono::steady_clock::now)) {
  // Negative counts become 0, which leaves the cycle not ready.
  const auto channels = static_cast<size_t>(std::max(layout_.channelCount, 0));
  const auto points = static_cast<uint32_t>(std::max(layout_.samplesPerEpoch, 0));
  fft_ = FftWorkspace::ForLength(points);
  // Each failed allocation below also clears ready_.
  ready_ = channels > 0 && points > 0 && fft_;
  {
    cpMutexLocker locker(state_.bufferMutex);
    if (!ReserveEpoch(filling_, channels, points)) ready_ = false;
    TouchEpoch(filling_);
  }
  {
    PlainLock lock(handoffMutex_);
    if (!ReserveEpoch(spare_, channels, points)) ready_ = false;
  }
  {
    PlainLock lock(scoringMutex_);
    record_ = std::move(record);
    spectra_.resize(channels);
    for (ComplexArray& spectrum : spectra_) {
      spectrum.Resize(points);
      // A spectrum that did not reach the full length leaves the cycle not ready.
      if (spectrum.GetCount() != points) ready_ = false;
    }
  }
  // The record clock starts now, and annotations already pending move onto the new start.
  RestartRecordClock();
  // Not ready: no scoring thread starts, and OnSample drops every sample.
  if (!ready_) return;
  {
    // Until the scoring thread has prepared itself (the first epoch's end waits for that).
    PlainLock lock(handoffMutex_);
    // The first EndEpoch's TakeSpareBuffers waits on this until RunScoring has prepared the rules
    // and touched spare_.
    scoring_ = true;
  }
  scorer_ = std::make_unique<ScoringThread>(*this);
}

EpochCycle::~EpochCycle() {
  // The epoch in hand is scored first; only then is the loop told to stop and the thread joined.
  WaitForScoring();
  {
    PlainLock lock(handoffMutex_);
    stopping_ = true;
  }
  handoffChanged_.notify_all();
  scorer_.reset();
}

// ---------------------------------------------------------------- the packet thread

void EpochCycle::OnDataStreamEvent(const data_stream_event_t* event) {
  packetThread_.Enter();
  double value = 0.0;
  // Other event kinds, and values that cannot be read as double, are dropped without touching the
  // sample time.
  if (!event || event->change_kind != DATA_STREAM_DATA || !ReadValueAsDouble(event->value, &value)) return;
  // Kept to place the next record's start one sample period after the last sample.
  lastSampleTime_ = event->time;
  haveSampleTime_ = true;
  OnSample(value);
}

void EpochCycle::OnSample(double value) {
  packetThread_.Enter();
  if (!ready_) return;
  // Samples arrive interleaved in stream order, and channelCounter_ says whose turn it is.
  const int channel = channelCounter_;
  {
    cpMutexLocker locker(state_.bufferMutex);
    filling_[static_cast<size_t>(channel)].push_back(value);
    // The view is called with the buffer mutex held, as EngineView's epoch-line calls expect.
    if (view_) view_->OnEpochSample(channel, epochTime_, value);
  }
  // With 3 channels and 2560 samples per epoch, the epoch ends on the 7680th call.
  if (++channelCounter_ < layout_.channelCount) return;
  channelCounter_ = 0;
  epochTime_ += layout_.samplePeriod;
  if (++sampleIndex_ < layout_.samplesPerEpoch) return;
  EndEpoch();
}

// Hands the epoch over; waits only while the epoch before is still being scored.
void EpochCycle::EndEpoch() {
  epochTime_ = 0.0;
  sampleIndex_ = 0;
  FinishedEpoch epoch;
  // Epochs are numbered from 1.
  epoch.number = ++epochsEnded_;
  // The user's switches as the epoch's last sample came.
  epoch.motorMode = state_.motorMode.load();
  epoch.ttlPulseEnabled = state_.ttlPulseEnabled.load();
  epoch.ttlIdlesHigh = state_.ttlIdlesHigh.load();
  epoch.ttlPulseWidthMs = state_.ttlPulseWidthMs.load();
  epoch.recorded = state_.recording.load();
  if (epoch.recorded) {
    // The last epoch asked for: nothing after it is recorded.
    const int64_t last = state_.lastRecordedEpoch.load();
    // exchange(false) lets one epoch end the recording and makes recording off from here on; if
    // recording was switched off after the load above, endsRecording stays false.
    epoch.endsRecording = last > 0 && epoch.number >= last && state_.recording.exchange(false);
  }
  // The next record starts with the next sample, on the clock that also
  // stamps the unit's annotations.
  epoch.next = haveSampleTime_ ? lastSampleTime_ + layout_.samplePeriod : clock_();
  haveSampleTime_ = false;
  // Taken before the buffer mutex, so a wait for the previous epoch's scoring never holds that
  // mutex.
  ChannelSamples spare = TakeSpareBuffers();
  {
    cpMutexLocker locker(state_.bufferMutex);
    epoch.samples = std::move(filling_);
    filling_ = std::move(spare);
    // spare_ comes back holding the previously scored epoch's samples; clearing keeps their
    // capacity.
    for (std::vector<double>& buffer : filling_) buffer.clear();
    if (view_) view_->OnEpochCleared();
  }
  {
    PlainLock lock(annotationMutex_);
    epoch.annotations = std::move(annotations_);
    // The moved-from list is cleared so it is empty for the next epoch's annotations.
    edf_annotation_list_clear(&annotations_);
    epoch.start = recordStart_;
    recordStart_ = epoch.next;
  }
  if (view_ && (epoch.recorded || epoch.annotations.count > 0)) view_->OnDeviceAnnotationsCleared();
  {
    PlainLock lock(handoffMutex_);
    handed_ = std::move(epoch);
    // From here until Evaluate sets decided_, unit resets are deferred.
    scoring_ = true;
    decided_ = false;
  }
  handoffChanged_.notify_all();
}

void EpochCycle::OnUnitReset() {
  {
    PlainLock lock(handoffMutex_);
    // Applying the reset now would be overwritten by the decision this epoch is about to store.
    if (scoring_ && !decided_) {
      resetAfterDecision_ = true;
      return;
    }
  }
  ApplyUnitReset(state_);
}

void EpochCycle::ApplyUnitReset(EngineState& state) {
  // Locks the decision mutex and then the rules' lock, in the same order as Evaluate.
  state.motorDecision.store(0);
  cpMutexLocker locker(state.decisionMutex);
  cpMutexLocker ruleLock(state.rules.GetLock());
  const ScoreRule& first = state.rules.GetFirstRule();
  state.matchedRule = ScoreRuleMatch{first.GetName(), first.Describe(), first.GetScore(), true};
}

// The lock analysis cannot follow the lock through a condition's wait: the
// three waits below go without it.
void EpochCycle::WaitForScoring() JEX_NO_THREAD_SAFETY_ANALYSIS {
  std::unique_lock<std::mutex> lock(handoffMutex_.native());
  handoffChanged_.wait(lock, [this]() JEX_NO_THREAD_SAFETY_ANALYSIS { return !scoring_; });
}

EpochCycle::ChannelSamples EpochCycle::TakeSpareBuffers() JEX_NO_THREAD_SAFETY_ANALYSIS {
  std::unique_lock<std::mutex> lock(handoffMutex_.native());
  if (scoring_) {
    // Counts the epochs whose end had to wait for the scoring of the one before.
    ++scoringWaits_;
    handoffChanged_.wait(lock, [this]() JEX_NO_THREAD_SAFETY_ANALYSIS { return !scoring_; });
  }
  return std::move(spare_);
}

bool EpochCycle::TakeHandedEpoch(FinishedEpoch* epoch) JEX_NO_THREAD_SAFETY_ANALYSIS {
  std::unique_lock<std::mutex> lock(handoffMutex_.native());
  // Returns false only when stopping with nothing handed; an epoch handed before the stop is still
  // taken.
  handoffChanged_.wait(lock, [this]() JEX_NO_THREAD_SAFETY_ANALYSIS { return handed_.has_value() || stopping_; });
  if (!handed_) return false;
  *epoch = std::move(*handed_);
  handed_.reset();
  return true;
}

// ---------------------------------------------------------------- the scoring thread

int EpochCycle::RunScoring() {
  // Before the first epoch ends: the rules' masks and transforms for this
  // epoch length, and the pages of the buffers the packet thread takes next.
  state_.rules.Prepare(static_cast<uint32_t>(layout_.samplesPerEpoch), static_cast<float>(1.0 / layout_.epochLength));
  ChannelSamples spare;
  {
    PlainLock lock(handoffMutex_);
    // Taken out and touched without the lock; scoring_ is still true, so EndEpoch cannot take
    // spare_ meanwhile.
    spare = std::move(spare_);
  }
  TouchEpoch(spare);
  {
    PlainLock lock(handoffMutex_);
    spare_ = std::move(spare);
    scoring_ = false;
  }
  handoffChanged_.notify_all();
  FinishedEpoch epoch;
  while (TakeHandedEpoch(&epoch)) {
    {
      PlainLock lock(scoringMutex_);
      // Score uses spectra_ and record_, which WriteLastRecord also uses under this mutex.
      Score(epoch);
    }
    {
      PlainLock lock(handoffMutex_);
      // The scored samples become the next spare buffers.
      spare_ = std::move(epoch.samples);
      scoring_ = false;
    }
    handoffChanged_.notify_all();
  }
  return 0;
}

void EpochCycle::Score(FinishedEpoch& epoch) {
  // Two channels at a time, which is cheaper at some lengths.
  const size_t channels = epoch.samples.size();
  const auto count = [&](size_t c) { return static_cast<uint32_t>(epoch.samples[c].size()); };
  for (size_t c = 0; c < channels; c += 2) {
    // An odd last channel is transformed alone.
    if (c + 1 < channels)
      fft_->ForwardReal(epoch.samples[c].data(), count(c), spectra_[c], epoch.samples[c + 1].data(), count(c + 1),
                        spectra_[c + 1]);
    else
      fft_->ForwardReal(epoch.samples[c].data(), count(c), spectra_[c]);
  }

  EpochReport report;
  report.epochNumber = epoch.number;
  SetRecordStartStamp(record_, layout_.signals.start_time, epoch.start.GetSeconds());
  // Read back from the record, so the report carries the stamp as stored.
  GetRecordStartStamp(record_, layout_.signals.start_time, &report.startStamp);
  bool previousDecision = false;
  Evaluate(epoch, &report, &previousDecision);

  if (epoch.recorded) {
    report.recorded =
        WriteRecord(epoch.number, epoch.samples, report.score, epoch.start, epoch.next, &epoch.annotations);
    // Set once, by the first record written successfully.
    if (report.recorded && firstRecordedEpoch_.load() == 0) firstRecordedEpoch_.store(epoch.number);
    // What did not fit goes before what came since the epoch ended.
    if (epoch.annotations.count > 0) {
      PlainLock lock(annotationMutex_);
      // annotations_ now holds what came after the epoch ended; appending it after the leftovers
      // keeps arrival order.
      for (int32_t i = 0; i < annotations_.count; ++i) {
        const auto n = static_cast<size_t>(i);
        edf_annotation_list_add(&epoch.annotations, annotations_.onsets[n], annotations_.durations[n],
                                annotations_.texts[n].c_str());
      }
      annotations_ = std::move(epoch.annotations);
    }
    if (epoch.endsRecording && view_) view_->OnRecordingChanged(false);
  } else {
    // Not recorded: the annotations are logged and dropped.
    LogUnrecordedAnnotations(epoch);
  }
  StartTtlPulse(epoch, previousDecision, report.decision);
  if (view_) view_->OnEpochScored(report);
  ++epochCount_;
}

void EpochCycle::Evaluate(const FinishedEpoch& epoch, EpochReport* report, bool* previousDecision) {
  cpMutexLocker locker(state_.decisionMutex);
  *previousDecision = state_.motorDecision.load() != 0;
  ScoreRuleSet& rules = state_.rules;
  cpMutexLocker ruleLock(rules.GetLock());
  // The epoch is decided in the mode it ended in, unless the user chose
  // "User Set" since (the rules were disabled then, under their lock): the
  // user's decision stands, as it would have had the epoch been scored first.
  if (EvaluatesRules(epoch.motorMode) && rules.IsEnabled()) {
    const bool output = rules.Evaluate(std::span<ComplexArray>(spectra_), static_cast<float>(1.0 / layout_.epochLength),
                                       epoch.motorMode == kMotorModePcSchedule);
    // The schedule's answer the evaluation itself acted on: the clock is read
    // once, so the recorded score and the output always agree.
    const std::optional<int> answer = rules.GetScheduleAnswer();
    // The schedule decides unless its answer is kScheduleUseRules.
    const bool scheduleDecides = answer && *answer != kScheduleUseRules;
    state_.motorDecision.store(output ? 1 : 0);
    state_.matchedRule = rules.GetMatchedRule();
    const int64_t remaining = rules.GetRemainingTime().GetSeconds();
    // Negative remainders become 0, and values above INT_MAX are capped.
    state_.remainingHold = static_cast<int>(std::clamp<int64_t>(remaining, 0, INT_MAX));
    // Epochs the schedule switched are not scored by the rules.
    ScoreCode score = scheduleDecides ? kScoreUnscored : rules.GetScore();
    state_.noSignal = score == kNoSignalScore;
    // A "No Signal" match is flagged, then recorded as unscored.
    if (state_.noSignal) score = kScoreUnscored;
    state_.score = score;
    if (view_) view_->OnNoSignal(state_.noSignal);
    report->evaluated = true;
  } else {
    // "User Set": nothing is evaluated and the user's decision stands.
    state_.matchedRule.reset();
    state_.score = kScoreUnscored;
  }
  report->score = state_.score;
  report->decision = state_.motorDecision.load() != 0;
  // In "User Set" state_.noSignal keeps its last value, so it is reported only for evaluated
  // epochs.
  report->noSignal = report->evaluated && state_.noSignal;
  report->matchedRule = state_.matchedRule;
  // A reset report that came after the epoch ended overrides its decision.
  bool reset = false;
  {
    PlainLock lock(handoffMutex_);
    decided_ = true;
    // Both happen under one lock, so a reset report that comes after this applies at once in
    // OnUnitReset.
    reset = std::exchange(resetAfterDecision_, false);
  }
  if (reset) ApplyUnitReset(state_);
}

bool EpochCycle::WriteRecord(int64_t number, const ChannelSamples& samples, ScoreCode score, const cpHighTime& start,
                             const cpHighTime& next, edf_annotation_list_t* annotations) {
  // Channels beyond the layout's signals are ignored, and a short channel is padded with digital
  // 0.
  for (size_t c = 0; c < samples.size() && c < layout_.signals.channels.size(); ++c) {
    const int signal = layout_.signals.channels[c];
    const std::vector<double>& values = samples[c];
    const int count = std::min(static_cast<int>(values.size()), layout_.samplesPerEpoch);
    record_.SetPhysicalSamples(signal, values.data(), count);
    for (int j = count; j < layout_.samplesPerEpoch; ++j) record_.SetDigital(signal, j, 0);
  }
  SetRecordStartStamp(record_, layout_.signals.start_time, start.GetSeconds());
  record_.SetDigital(layout_.signals.score, 0, static_cast<int16_t>(score));
  // A negative count from WriteAnnotations counts as none written.
  int32_t written = std::max(record_.WriteAnnotations(layout_.signals.annotations, annotations, true, 0.0f), 0);
  const bool ok = writer_ != nullptr && writer_->AppendRecord(record_);
  if (ok) {
    ++recordsWritten_;
  } else {
    ++failedRecords_;
    written = 0;  // they were not stored: keep them for the next record
    ReportProblem("Record " + std::to_string(number) + " of the experiment was not written: " +
                  (writer_ ? writer_->GetLastError() : std::string("no file is open")));
  }
  record_.Clear();
  // The unwritten annotations are given the record's span, next minus start, for the following
  // record.
  edf_annotation_list_carry(annotations, written, static_cast<float>((next - start).ToDouble()));
  return ok;
}

void EpochCycle::LogUnrecordedAnnotations(const FinishedEpoch& epoch) {
  const edf_annotation_list_t& list = epoch.annotations;
  if (list.count == 0) return;
  std::string dropped;
  char line[96];
  // At most kListedUnrecordedAnnotations are listed, each text cut to 40 characters; the count
  // covers them all.
  for (int32_t i = 0; i < list.count && i < kListedUnrecordedAnnotations; ++i) {
    const auto n = static_cast<size_t>(i);
    char time[32] = "";
    (epoch.start + static_cast<double>(list.onsets[n])).FormatLocal(time, sizeof time, "%H:%M:%S");
    // snprintf cuts an entry longer than the 96-byte buffer.
    std::snprintf(line, sizeof line, "%s\"%s\" at %s", i > 0 ? ", " : "", list.texts[n].substr(0, 40).c_str(), time);
    dropped += line;
  }
  if (list.count > kListedUnrecordedAnnotations) dropped += ", ...";
  LogWriter::Instance().WriteLogLineString(std::to_string(list.count) +
                                           " annotations came while recording was off: " + dropped);
}

// ---------------------------------------------------------------- annotations

void EpochCycle::RestartRecordClock() {
  const cpHighTime now = clock_();
  PlainLock lock(annotationMutex_);
  // The pending annotations move across the span since the old start, then the start moves to now.
  edf_annotation_list_carry(&annotations_, 0, static_cast<float>((now - recordStart_).ToDouble()));
  recordStart_ = now;
}

void EpochCycle::AddAnnotation(const cpHighTime& time, const std::string& text) {
  double onset = 0.0;
  {
    PlainLock lock(annotationMutex_);
    // At the cap, later annotations are dropped, and only the first drop is logged.
    if (annotations_.count >= kMaxPendingAnnotations) {
      if (droppedAnnotations_++ == 0) {
        LogWriter::Instance().WriteLogLineString("Too many annotations wait for a record; dropped: " + text);
      }
      return;
    }
    // Read under the same lock with which EndEpoch moves recordStart_, so each annotation goes
    // with exactly one record.
    onset = (time - recordStart_).ToDouble();
    edf_annotation_list_add(&annotations_, static_cast<float>(onset), 0.0f, text.c_str());
  }
  if (view_) view_->OnDeviceAnnotation(onset, text);
}

int32_t EpochCycle::GetPendingAnnotationCount() const {
  PlainLock lock(annotationMutex_);
  return annotations_.count;
}

bool EpochCycle::WriteLastRecord() {
  // The scoring thread must be done before this thread uses record_ and the buffers.
  WaitForScoring();
  packetThread_.Enter();  // the samples have stopped: this thread takes the packet thread's place
  const int filled = sampleIndex_;
  edf_annotation_list_t list;
  cpHighTime start;
  {
    PlainLock lock(annotationMutex_);
    // No samples and no annotations: no record is written, and that counts as success.
    if (filled == 0 && channelCounter_ == 0 && annotations_.count == 0) return true;
    // How much of the record holds data: the score signal cannot say it.
    edf_annotation_list_add(&list, 0.0f, static_cast<float>(filled * layout_.samplePeriod), "Partial Record");
    for (int32_t i = 0; i < annotations_.count; ++i) {
      const auto n = static_cast<size_t>(i);
      edf_annotation_list_add(&list, annotations_.onsets[n], annotations_.durations[n], annotations_.texts[n].c_str());
    }
    edf_annotation_list_clear(&annotations_);
    start = recordStart_;
  }
  bool ok = false;
  {
    cpMutexLocker locker(state_.bufferMutex);
    PlainLock lock(scoringMutex_);
    // Numbered as the last ended epoch; WriteRecord pads the unfilled samples with zeros.
    ok = WriteRecord(epochsEnded_, filling_, kScoreUnscored, start, clock_(), &list);
  }
  if (view_) view_->OnDeviceAnnotationsCleared();
  // After a successful write the list holds only the annotations that did not fit.
  if (ok && list.count > 0) {
    LogWriter::Instance().WriteLogLineString(std::to_string(list.count) +
                                             " annotations did not fit the last record and were not written");
  }
  // Reset so that a later sample starts with channel 0.
  channelCounter_ = 0;
  return ok;
}

void EpochCycle::ReportProblem(const std::string& message) {
  LogWriter::Instance().WriteLogLineString(message);
  if (view_) view_->OnRecordingProblem(message);
}

void EpochCycle::StartTtlPulse(const FinishedEpoch& epoch, bool previousDecision, bool decision) {
  const std::optional<uint8_t> level =
      DecideTtlPulse(epoch.ttlPulseEnabled, epoch.ttlIdlesHigh, previousDecision != decision);
  if (!level || !acquisition_) return;
  // A negative width counts as 0.
  const std::chrono::milliseconds width(std::max(epoch.ttlPulseWidthMs, 0));
  state_.ttl.StartPulse(*acquisition_, *level, width, steadyClock_);
  // The hook lets the owner look at the new pulse's end.
  if (onPulseStarted_) onPulseStarted_();
}
