/*
 * Implements the per-epoch deprivation decision. Evaluate takes the lock and hands over to
 * EvaluateWith, which either acts on the schedule's answer or calls EvaluateRules. EvaluateRules
 * checks the veto rule, then every listed rule, and turns the time since the last sleep match into
 * the output. The output, score, copied match, schedule answer and remaining hold are kept in
 * fields that the getters read later. The rule list owns heap copies, which are deleted on
 * removal, clearing and destruction.
 */
#include "scoring/ScoreRuleSet.h"

#include "core/util/LockedField.h"
#include "scoring/ScheduleFile.h"

// The hold clock starts as the high-resolution clock and the schedule's local time as
// CurrentScheduleTime; SetClock and SetLocalClock replace them.
ScoreRuleSet::ScoreRuleSet()
    : firstRule_("Rule", kScoreArtifact), clock_(&cpHighTime::Now), localClock_(&CurrentScheduleTime) {}

// The set owns every listed rule, so they are deleted here; the veto rule is a member and needs no
// delete.
ScoreRuleSet::~ScoreRuleSet() { ClearRules(); }

bool ScoreRuleSet::Evaluate(std::span<ComplexArray> spectra, float resolution) {
  cpMutexLocker locker(lock_);
  return EvaluateWith(enabled_, useSchedule_, spectra, resolution);
}

// Enabled is forced true here, so only useSchedule picks between the schedule and the rules.
bool ScoreRuleSet::Evaluate(std::span<ComplexArray> spectra, float resolution, bool useSchedule) {
  cpMutexLocker locker(lock_);
  return EvaluateWith(true, useSchedule, spectra, resolution);
}

bool ScoreRuleSet::EvaluateWith(bool enabled, bool useSchedule, std::span<ComplexArray> spectra, float resolution) {
  // Cleared first, so that after an evaluation that never asks the schedule GetScheduleAnswer
  // gives none.
  scheduleAnswer_.reset();
  if (useSchedule) {
    scheduleAnswer_ = CheckSchedule();
    // The answer is read once and acted on; "On" and "Off" leave score_ as an earlier evaluation
    // set it but drop the matched rule, since no rule decided this epoch.
    switch (*scheduleAnswer_) {
      case kScheduleUseRules: output_ = EvaluateRules(spectra, resolution); return output_;
      case kScheduleOn:
        output_ = true;
        matched_.reset();
        return output_;
      case kScheduleOff:
        output_ = false;
        matched_.reset();
        return output_;
      // An unknown action changes neither output, score nor match.
      default: return output_;
    }
  }
  if (enabled) {
    output_ = EvaluateRules(spectra, resolution);
    return output_;
  }
  // Neither the schedule nor the rules decide: default score, output off, no match.
  score_ = defaultScore_;
  output_ = false;
  matched_.reset();
  return output_;
}

void ScoreRuleSet::Prepare(uint32_t length, float resolution) {
  cpMutexLocker locker(lock_);
  // The veto rule is prepared too, since EvaluateRules evaluates it before the list.
  firstRule_.Prepare(length, resolution);
  for (uint32_t i = 0; i < rules_.GetCount(); ++i) rules_.Get(i)->Prepare(length, resolution);
}

bool ScoreRuleSet::EvaluateRules(std::span<ComplexArray> spectra, float resolution) {
  if (firstRule_.IsTrue(spectra, resolution)) {
    // The veto: off even within the hold; the hold itself is left alone.
    Match(firstRule_, true);
    return false;
  }
  // Reset before the loop, so an epoch with no sleep match ends with the default score and no
  // match.
  score_ = defaultScore_;
  matched_.reset();
  // One clock reading per epoch: every match and the hold computation below use the same now, so
  // after any match lastMatch_ equals now.
  const cpHighTime now = clock_();
  const ScoreRule* last = nullptr;
  for (uint32_t i = 0; i < rules_.GetCount(); ++i) {
    ScoreRule* rule = rules_.Get(i);
    // Every rule is evaluated, so every condition's value is this epoch's.
    if (rule->IsTrue(spectra, resolution) && IsSleepScore(rule->GetScore())) {
      last = rule;
      lastMatch_ = now;
    }
  }
  // Only the last sleep match is recorded; a rule that holds with a non-sleep score changes
  // neither score nor hold.
  if (last) Match(*last, false);
  // Example: a 30 s hold with the last match 10 s before now leaves 20 s, so the output is on; a
  // match this epoch leaves the whole 30 s. The veto returned above without recomputing
  // remaining_.
  remaining_ = holdTime_ - (now - lastMatch_);
  return remaining_.GetSeconds() > 0;
}

// Name, description and score are copied, so the match outlives a later edit or deletion of the
// rule.
void ScoreRuleSet::Match(const ScoreRule& rule, bool isFirstRule) {
  score_ = rule.GetScore();
  matched_ = ScoreRuleMatch{rule.GetName(), rule.Describe(), rule.GetScore(), isFirstRule};
}

// The accessors below each read or write a single field through LockedWrite and LockedRead.
void ScoreRuleSet::SetEnabled(bool enabled) { LockedWrite(*this, &ScoreRuleSet::enabled_, enabled); }

void ScoreRuleSet::SetUseSchedule(bool use) { LockedWrite(*this, &ScoreRuleSet::useSchedule_, use); }

bool ScoreRuleSet::IsEnabled() const { return LockedRead(*this, &ScoreRuleSet::enabled_); }

bool ScoreRuleSet::IsUsingSchedule() const { return LockedRead(*this, &ScoreRuleSet::useSchedule_); }

void ScoreRuleSet::SetDefaultScore(ScoreCode score) { LockedWrite(*this, &ScoreRuleSet::defaultScore_, score); }

ScoreCode ScoreRuleSet::GetDefaultScore() const { return LockedRead(*this, &ScoreRuleSet::defaultScore_); }

void ScoreRuleSet::SetHoldTime(int32_t seconds) {
  // Whole seconds only, with the fraction zero: 30 gives a 30.0 s hold.
  LockedWrite(*this, &ScoreRuleSet::holdTime_, cpHighTime(static_cast<int64_t>(seconds), 0.0));
}

cpHighTime ScoreRuleSet::GetHoldTime() const { return LockedRead(*this, &ScoreRuleSet::holdTime_); }

ScoreRule* ScoreRuleSet::SetFirstRule(const ScoreRule* rule) {
  if (!rule) return nullptr;
  cpMutexLocker locker(lock_);
  firstRule_.CopyFrom(*rule);
  // A match by the old veto rule no longer describes the rule now in its place, so it is dropped;
  // a listed rule's match stays.
  if (matched_ && matched_->isFirstRule) matched_.reset();
  return &firstRule_;
}

void ScoreRuleSet::AddRule(const ScoreRule* rule) {
  if (!rule) return;
  cpMutexLocker locker(lock_);  // the rule may be one of ours, being evaluated
  // The copy is made under the lock before it is listed; if the list refuses it, it is deleted
  // here since nothing else owns it.
  auto* copy = new ScoreRule(*rule);
  if (rules_.PushBack(copy) != DATA_STORE_OK) delete copy;
}

bool ScoreRuleSet::RemoveRuleAt(uint32_t index) {
  cpMutexLocker locker(lock_);
  if (index >= rules_.GetCount()) return false;
  // RemoveAt hands back the pointer the list owned; later rules shift down by one index.
  delete rules_.RemoveAt(index);
  // A listed rule's match is dropped since its rule may be the one deleted; a veto match stays.
  if (matched_ && !matched_->isFirstRule) matched_.reset();
  return true;
}

void ScoreRuleSet::ClearRules() {
  cpMutexLocker locker(lock_);
  while (rules_.GetCount() > 0) delete rules_.PopBack();
  if (matched_ && !matched_->isFirstRule) matched_.reset();
}

bool ScoreRuleSet::LoadSchedule(const std::string& path, std::string* error) {
  // Read outside the lock: evaluation waits only for the swap.
  ScheduleEntryArray loaded;
  if (!LoadScheduleFile(loaded, path, error)) return false;
  SetSchedule(loaded);
  return true;
}

bool ScoreRuleSet::SaveSchedule(const std::string& path, std::string* error) const {
  // CopySchedule returns a copy, so the file is written from that rather than from the shared
  // list.
  return SaveScheduleFile(CopySchedule(), path, error);
}

void ScoreRuleSet::SetSchedule(const ScheduleEntryArray& schedule) { LockedWrite(*this, &ScoreRuleSet::schedule_, schedule); }

ScheduleEntryArray ScoreRuleSet::CopySchedule() const { return LockedRead(*this, &ScoreRuleSet::schedule_); }

ScoreCode ScoreRuleSet::GetScore() const { return LockedRead(*this, &ScoreRuleSet::score_); }

std::optional<ScoreRuleMatch> ScoreRuleSet::GetMatchedRule() const { return LockedRead(*this, &ScoreRuleSet::matched_); }

bool ScoreRuleSet::GetOutput() const { return LockedRead(*this, &ScoreRuleSet::output_); }

std::optional<int> ScoreRuleSet::GetScheduleAnswer() const { return LockedRead(*this, &ScoreRuleSet::scheduleAnswer_); }

cpHighTime ScoreRuleSet::GetRemainingTime() {
  cpMutexLocker locker(lock_);
  // Recomputed from the current clock, so it keeps falling between evaluations and goes negative
  // once the hold has passed.
  remaining_ = holdTime_ - (clock_() - lastMatch_);
  return remaining_;
}

void ScoreRuleSet::ResetDecision() {
  cpMutexLocker locker(lock_);
  output_ = false;
  score_ = kScoreUnscored;
  matched_.reset();
  scheduleAnswer_.reset();
  lastMatch_ = cpHighTime();
  remaining_ = cpHighTime();
}

int ScoreRuleSet::CheckSchedule() const {
  cpMutexLocker locker(lock_);
  // The entry is only a target for FindCoveringEntry; with no covering entry the answer is "Off".
  ScheduleEntry entry(wxDateTime(), wxDateTime(), kScheduleOff);
  if (!FindCoveringEntry(schedule_, localClock_(), &entry)) return kScheduleOff;
  return entry.Action;
}

std::optional<int64_t> ScoreRuleSet::GetScheduledOnRemaining() const {
  cpMutexLocker locker(lock_);
  const wxDateTime now = localClock_();
  // An invalid local time gives none rather than a walk from an unknown point.
  if (!now.IsValid()) return std::nullopt;
  wxDateTime until = now;
  ScheduleEntry entry(wxDateTime(), wxDateTime(), kScheduleOff);
  // Each step ends past an entry's last second, so the walk ends.
  for (size_t step = 0; step <= schedule_.GetCount(); ++step) {
    // Example: entries 09:00:00–10:30:00 and 10:30:01–11:00:00, both On; from 10:00:00 the walk
    // steps to 10:30:01, then to 11:00:01, where none covers, and 3601 seconds come back.
    if (!FindCoveringEntry(schedule_, until, &entry) || entry.Action != kScheduleOn) break;
    until = entry.End + wxTimeSpan::Second();
  }
  // The first lookup failed or was not On: there is nothing to count.
  if (until == now) return std::nullopt;
  return (until - now).GetSeconds().GetValue();
}

void ScoreRuleSet::SetClock(Clock clock) {
  cpMutexLocker locker(lock_);
  // A null function restores the default clock instead of leaving one that cannot be called;
  // SetLocalClock does the same below.
  clock_ = clock ? std::move(clock) : Clock(&cpHighTime::Now);
}

void ScoreRuleSet::SetLocalClock(LocalClock clock) {
  cpMutexLocker locker(lock_);
  localClock_ = clock ? std::move(clock) : LocalClock(&CurrentScheduleTime);
}
