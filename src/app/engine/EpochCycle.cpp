#include "app/engine/EpochCycle.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <span>

#include "app/engine/OutputTables.h"
#include "core/util/LogWriter.h"
#include "scoring/ScheduleEntry.h"

EpochCycle::EpochCycle(EngineState& state, const EpochLayout& layout, EDFDataRecord record, RecordWriter* writer,
                       AcquisitionUnit* acquisition, EngineView* view, Clock clock)
    : state_(state),
      layout_(layout),
      record_(std::move(record)),
      writer_(writer),
      acquisition_(acquisition),
      view_(view),
      clock_(clock ? std::move(clock) : Clock(&cpHighTime::Now)) {
  const auto channels = static_cast<size_t>(std::max(layout_.channelCount, 0));
  buffers_.resize(channels);
  spectra_.resize(channels);
  const auto points = static_cast<uint32_t>(std::max(layout_.samplesPerEpoch, 0));
  fft_ = FftWorkspace::ForLength(points);
  ready_ = channels > 0 && points > 0 && fft_;
  for (size_t c = 0; c < channels; ++c) {
    // Reserved whole, so that appending a sample never allocates.
    try {
      buffers_[c].reserve(points);
    } catch (const std::bad_alloc&) {
      ready_ = false;
    }
    spectra_[c].Resize(points);
    if (spectra_[c].GetCount() != points) ready_ = false;
  }
  RenewRecordStart(clock_(), 0);
}

EpochCycle::~EpochCycle() = default;

void EpochCycle::OnDataStreamEvent(const data_stream_event_t* event) {
  double value = 0.0;
  if (!event || event->change_kind != DATA_STREAM_DATA || !ReadValueAsDouble(event->value, &value)) return;
  lastSampleTime_ = event->time;
  haveSampleTime_ = true;
  OnSample(value);
}

void EpochCycle::OnSample(double value) {
  if (!ready_) return;
  const int channel = channelCounter_;
  {
    cpMutexLocker locker(state_.bufferMutex);
    buffers_[static_cast<size_t>(channel)].push_back(value);
    if (view_) view_->OnEpochSample(channel, epochTime_, value);
  }
  record_.SetPhysical(layout_.signals.channels[static_cast<size_t>(channel)], sampleIndex_, value);
  if (++channelCounter_ < layout_.channelCount) return;
  channelCounter_ = 0;
  epochTime_ += layout_.samplePeriod;
  if (++sampleIndex_ < layout_.samplesPerEpoch) return;
  EndEpoch();
}

void EpochCycle::EndEpoch() {
  epochTime_ = 0.0;
  sampleIndex_ = 0;
  const std::vector<std::vector<double>>& buffers = OwnBuffers();
  for (size_t c = 0; c < buffers.size(); ++c)
    fft_->ForwardReal(buffers[c].data(), static_cast<uint32_t>(buffers[c].size()), spectra_[c]);

  EpochReport report;
  report.epochNumber = ++epochCount_;
  GetRecordStartStamp(record_, layout_.signals.start_time, &report.startStamp);
  bool previousDecision = false;
  Evaluate(&report, &previousDecision);

  {
    cpMutexLocker locker(state_.bufferMutex);
    for (std::vector<double>& buffer : buffers_) buffer.clear();
    if (view_) view_->OnEpochCleared();
  }

  // The next record starts with the next sample, on the clock that also
  // stamps the unit's annotations.
  const cpHighTime next = haveSampleTime_ ? lastSampleTime_ + layout_.samplePeriod : clock_();
  haveSampleTime_ = false;
  if (state_.recording.load()) {
    report.recorded = WriteRecord(report.score, next);
    // The last epoch asked for: nothing after it is recorded.
    const int64_t last = state_.lastRecordedEpoch.load();
    if (last > 0 && report.epochNumber >= last && state_.recording.exchange(false) && view_)
      view_->OnRecordingChanged(false);
  } else {
    DropUnrecordedAnnotations();
    RenewRecordStart(next, 0);
  }
  StartTtlPulse(previousDecision, report.decision);
  if (view_) view_->OnEpochScored(report);
}

void EpochCycle::Evaluate(EpochReport* report, bool* previousDecision) {
  cpMutexLocker locker(state_.decisionMutex);
  *previousDecision = state_.motorDecision.load() != 0;
  if (EvaluatesRules(state_.motorMode.load())) {
    ScoreRuleSet& rules = state_.rules;
    cpMutexLocker ruleLock(rules.GetLock());
    const bool output =
        rules.Evaluate(std::span<ComplexArray>(spectra_), static_cast<float>(1.0 / layout_.epochLength));
    // The schedule's answer the evaluation itself acted on: the clock is read
    // once, so the recorded score and the output always agree.
    const std::optional<int> answer = rules.GetScheduleAnswer();
    const bool scheduleDecides = answer && *answer != kScheduleUseRules;
    state_.motorDecision.store(output ? 1 : 0);
    state_.matchedRule = rules.GetMatchedRule();
    const int64_t remaining = rules.GetRemainingTime().GetSeconds();
    state_.remainingHold = static_cast<int>(std::clamp<int64_t>(remaining, 0, INT_MAX));
    // Epochs the schedule switched are not scored by the rules.
    ScoreCode score = scheduleDecides ? kScoreUnscored : rules.GetScore();
    state_.noSignal = score == kNoSignalScore;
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
  report->noSignal = report->evaluated && state_.noSignal;
  report->matchedRule = state_.matchedRule;
}

bool EpochCycle::WriteRecord(ScoreCode score, const cpHighTime& nextStart) {
  record_.SetDigital(layout_.signals.score, 0, static_cast<int16_t>(score));
  int32_t written = 0;
  {
    PlainLock lock(annotationMutex_);
    written = std::max(record_.WriteAnnotations(layout_.signals.annotations, &annotations_, true, 0.0f), 0);
  }
  bool ok = writer_ != nullptr && writer_->AppendRecord(record_);
  if (ok) {
    ++recordsWritten_;
  } else {
    ++failedRecords_;
    written = 0;  // they were not stored: keep them for the next record
    ReportProblem("Record " + std::to_string(epochCount_.load()) + " of the experiment was not written: " +
                  (writer_ ? writer_->GetLastError() : std::string("no file is open")));
  }
  if (view_) view_->OnDeviceAnnotationsCleared();
  record_.Clear();
  RenewRecordStart(nextStart, written);
  return ok;
}

void EpochCycle::RenewRecordStart(const cpHighTime& now, int32_t annotationsWritten) {
  {
    PlainLock lock(annotationMutex_);
    const auto shift = static_cast<float>((now - recordStart_).ToDouble());
    edf_annotation_list_carry(&annotations_, annotationsWritten, shift);
    recordStart_ = now;
  }
  SetRecordStartStamp(record_, layout_.signals.start_time, now.GetSeconds());
}

void EpochCycle::DropUnrecordedAnnotations() {
  std::string dropped;
  int32_t count = 0;
  {
    PlainLock lock(annotationMutex_);
    count = annotations_.count;
    char line[96];
    for (int32_t i = 0; i < count && i < kListedUnrecordedAnnotations; ++i) {
      const auto n = static_cast<size_t>(i);
      char time[32] = "";
      (recordStart_ + static_cast<double>(annotations_.onsets[n])).FormatLocal(time, sizeof time, "%H:%M:%S");
      std::snprintf(line, sizeof line, "%s\"%s\" at %s", i > 0 ? ", " : "", annotations_.texts[n].substr(0, 40).c_str(),
                    time);
      dropped += line;
    }
    edf_annotation_list_clear(&annotations_);
  }
  if (count == 0) return;
  if (count > kListedUnrecordedAnnotations) dropped += ", ...";
  LogWriter::Instance().WriteLogLineString(std::to_string(count) +
                                           " annotations came while recording was off: " + dropped);
  if (view_) view_->OnDeviceAnnotationsCleared();
}

void EpochCycle::RestartRecordClock() { RenewRecordStart(clock_(), 0); }

void EpochCycle::AddAnnotation(const cpHighTime& time, const std::string& text) {
  double onset = 0.0;
  {
    PlainLock lock(annotationMutex_);
    if (annotations_.count >= kMaxPendingAnnotations) {
      if (droppedAnnotations_++ == 0) {
        LogWriter::Instance().WriteLogLineString("Too many annotations wait for a record; dropped: " + text);
      }
      return;
    }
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
  const int filled = sampleIndex_;
  {
    PlainLock lock(annotationMutex_);
    if (filled == 0 && channelCounter_ == 0 && annotations_.count == 0) return true;
    // How much of the record holds data: the score signal cannot say it.
    edf_annotation_list_t length;
    edf_annotation_list_add(&length, 0.0f, static_cast<float>(filled * layout_.samplePeriod), "Partial Record");
    for (int32_t i = 0; i < annotations_.count; ++i) {
      const auto n = static_cast<size_t>(i);
      edf_annotation_list_add(&length, annotations_.onsets[n], annotations_.durations[n],
                              annotations_.texts[n].c_str());
    }
    annotations_ = length;
  }
  // Samples of this epoch that never came are 0, not left from an unrecorded epoch.
  for (int c = 0; c < layout_.channelCount; ++c) {
    const int signal = layout_.signals.channels[static_cast<size_t>(c)];
    const int first = filled + (c < channelCounter_ ? 1 : 0);
    for (int j = first; j < layout_.samplesPerEpoch; ++j) record_.SetDigital(signal, j, 0);
  }
  const bool ok = WriteRecord(kScoreUnscored, clock_());
  const int32_t left = GetPendingAnnotationCount();
  if (ok && left > 0) {
    LogWriter::Instance().WriteLogLineString(std::to_string(left) +
                                             " annotations did not fit the last record and were not written");
  }
  {
    PlainLock lock(annotationMutex_);
    edf_annotation_list_clear(&annotations_);
  }
  channelCounter_ = 0;
  return ok;
}

void EpochCycle::ReportProblem(const std::string& message) {
  LogWriter::Instance().WriteLogLineString(message);
  if (view_) view_->OnRecordingProblem(message);
}

void EpochCycle::StartTtlPulse(bool previousDecision, bool decision) {
  const std::optional<uint8_t> level =
      DecideTtlPulse(state_.ttlPulseEnabled.load(), state_.ttlIdlesHigh.load(), previousDecision != decision);
  if (!level || !acquisition_) return;
  const int width = std::max(state_.ttlPulseWidthMs.load(), 0);
  state_.pulse.Start(clock_() + width / 1000.0);
  uint8_t value = *level;
  acquisition_->SendTTLOut(value);
  if (onPulseStarted_) onPulseStarted_();
}
