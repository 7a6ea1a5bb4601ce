// The deprivation controller: at the end of every epoch it decides the
// epoch's score and whether the deprivation output (motor or TTL line) is on.
//
// Order of decision in Evaluate:
//  1. With the schedule in use, the entry covering the present local time
//     decides first: "Use Rules" evaluates the rules (even when the rules
//     are disabled), "On" and "Off" (also: no entry covers now) set the
//     output and keep the score; any other action keeps the output.
//  2. Rules disabled: the default score, output off.
//  3. The first rule vetoes: when it holds, its score and output off.
//  4. Otherwise every listed rule is evaluated; each one that holds with a
//     sleep score (2, 3, 6) gives the score and restarts the hold, the last
//     such rule winning. No such rule: the default score.
//  5. The output stays on while whole seconds of hold time remain since the
//     last sleep match.
//
// One lock (GetLock) serialises evaluation with everything that changes the
// rules, their conditions or the schedule; the members take it themselves,
// and editors that change the lists from GetRules() or GetSchedule() in place
// hold it while they do. The clock of the hold time and the local time of the
// schedule can be replaced (tests need no waiting).
//
// The scoring layer's one convention for failures: false, with nothing
// changed, and the reason in a UTF-8 std::string `error` argument where a user needs
// one (loading and saving the schedule). The XML module under it keeps its
// own status codes (xml_status_t), which only ScheduleFile reads and turns
// into that text.
#pragma once

#include <wx/datetime.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/dsp/ComplexArray.h"
#include "core/util/cpHighTime.h"
#include "core/util/cpMutex.h"
#include "scoring/ScheduleEntry.h"
#include "scoring/ScoreCode.h"
#include "scoring/ScoreRule.h"

// The rule that gave the current score, as it was when it matched: callers
// keep this copy, so nothing dangles when rules are edited or deleted.
struct ScoreRuleMatch {
  std::string name;         // UTF-8
  std::string description;  // ScoreRule::Describe() at the evaluation
  ScoreCode score = kScoreUnscored;
  bool isFirstRule = false;
};

class ScoreRuleSet {
 public:
  using Clock = std::function<cpHighTime()>;
  using LocalClock = std::function<wxDateTime()>;

  ScoreRuleSet();
  ~ScoreRuleSet();
  ScoreRuleSet(const ScoreRuleSet&) = delete;
  ScoreRuleSet& operator=(const ScoreRuleSet&) = delete;

  // Scores the epoch from its per-channel spectra (bins `resolution` Hz apart,
  // one over the epoch length) and returns the output (true: deprivation on).
  bool Evaluate(std::span<ComplexArray> spectra, float resolution);
  // The same with the rules enabled and the schedule used or not, whatever
  // the switches below say (the engine scores each epoch in the mode it
  // ended in, which the switches may have left since; when they were
  // switched to "User Set" meanwhile, it does not call this).
  bool Evaluate(std::span<ComplexArray> spectra, float resolution, bool useSchedule);
  // Builds the masks and transforms every condition needs for spectra of
  // `length` bins `resolution` Hz apart, so that the first evaluation does
  // not (conditions added later build theirs at their first evaluation).
  void Prepare(uint32_t length, float resolution);

  // The motor modes: "User Set" both off, "Rule Trigger" enabled without the
  // schedule, "PC Schedule" both on.
  void SetEnabled(bool enabled);
  void SetUseSchedule(bool use);
  bool IsEnabled() const;
  bool IsUsingSchedule() const;
  void SetDefaultScore(ScoreCode score);
  ScoreCode GetDefaultScore() const;
  // The wake-off hold: the output stays on this many seconds after the last
  // sleep match (the delay in epochs times the epoch length).
  void SetHoldTime(int32_t seconds);
  cpHighTime GetHoldTime() const;

  // Copies the rule into the first (veto) rule and returns that; null changes
  // nothing and gives null.
  ScoreRule* SetFirstRule(const ScoreRule* rule);
  ScoreRule& GetFirstRule() { return firstRule_; }
  // Appends a copy of the rule (null is ignored).
  void AddRule(const ScoreRule* rule);
  void AddRule(const ScoreRule& rule) { AddRule(&rule); }
  // Deletes listed rule `index`; false when there is none.
  bool RemoveRuleAt(uint32_t index);
  // Deletes every listed rule; the first rule stays.
  void ClearRules();
  // The lists themselves, for the editors (hold GetLock() while changing them).
  ScoreRuleDataStore& GetRules() { return rules_; }
  ScheduleEntryArray& GetSchedule() { return schedule_; }

  // Replaces the schedule by a file's entries; a file that cannot be loaded
  // leaves the schedule as it was (false, the reason in error).
  bool LoadSchedule(const std::string& path, std::string* error = nullptr);
  bool SaveSchedule(const std::string& path, std::string* error = nullptr) const;
  void SetSchedule(const ScheduleEntryArray& schedule);
  ScheduleEntryArray CopySchedule() const;

  // The score of the last evaluation that set one (255 before any).
  ScoreCode GetScore() const;
  // The rule that gave the current score; none when no rule did or after the
  // rules were removed or replaced.
  std::optional<ScoreRuleMatch> GetMatchedRule() const;
  // The output decided by the last evaluation.
  bool GetOutput() const;
  // Hold time - (now - last sleep match), recomputed and kept.
  cpHighTime GetRemainingTime();
  // Forgets the last evaluation: output off, score 255, no matched rule and
  // no hold left, as before the first epoch (a new experiment starts so).
  void ResetDecision();
  // The action of the schedule entry covering the present local time; "Off"
  // when none covers it.
  int CheckSchedule() const;
  // While the schedule switches the output on at the present local time:
  // the whole seconds until it stops doing so (entries that follow one
  // another without a gap count as one); none otherwise.
  std::optional<int64_t> GetScheduledOnRemaining() const;
  // The schedule's answer that the last evaluation acted on (the clock is
  // read once per evaluation); none when it did not ask the schedule.
  std::optional<int> GetScheduleAnswer() const;

  void SetClock(Clock clock);
  void SetLocalClock(LocalClock clock);

  cpMutex& GetLock() const { return lock_; }

 private:
  bool EvaluateWith(bool enabled, bool useSchedule, std::span<ComplexArray> spectra, float resolution)
      JEX_REQUIRES(lock_);
  bool EvaluateRules(std::span<ComplexArray> spectra, float resolution) JEX_REQUIRES(lock_);
  void Match(const ScoreRule& rule, bool isFirstRule) JEX_REQUIRES(lock_);

  bool output_ JEX_GUARDED_BY(lock_) = false;
  bool enabled_ JEX_GUARDED_BY(lock_) = false;
  std::optional<ScoreRuleMatch> matched_ JEX_GUARDED_BY(lock_);
  ScoreRuleDataStore rules_ JEX_GUARDED_BY(lock_);
  ScoreRule firstRule_ JEX_GUARDED_BY(lock_);
  ScoreCode score_ JEX_GUARDED_BY(lock_) = kScoreUnscored;
  ScoreCode defaultScore_ JEX_GUARDED_BY(lock_) = kScoreUnscored;
  bool useSchedule_ JEX_GUARDED_BY(lock_) = false;
  std::optional<int> scheduleAnswer_ JEX_GUARDED_BY(lock_);
  ScheduleEntryArray schedule_ JEX_GUARDED_BY(lock_);
  cpHighTime holdTime_ JEX_GUARDED_BY(lock_);
  cpHighTime lastMatch_ JEX_GUARDED_BY(lock_);
  cpHighTime remaining_ JEX_GUARDED_BY(lock_);
  Clock clock_ JEX_GUARDED_BY(lock_);
  LocalClock localClock_ JEX_GUARDED_BY(lock_);
  mutable cpMutex lock_;
};
