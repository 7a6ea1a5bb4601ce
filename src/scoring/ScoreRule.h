// A scoring rule: a named conjunction of conditions that gives an epoch its
// score when every condition holds. The rule owns its conditions.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/dsp/ComplexArray.h"
#include "scoring/ScoreCode.h"
#include "scoring/ScoreRuleAtom.h"

class ScoreRule {
 public:
  explicit ScoreRule(std::string name = "Rule", ScoreCode score = kScoreArtifact);
  // Copies the name, the score and every condition.
  ScoreRule(const ScoreRule& other);
  ScoreRule& operator=(const ScoreRule& other) { return CopyFrom(other); }
  ~ScoreRule();

  // Deletes this rule's conditions and takes the source's name, score and
  // copies of its conditions.
  ScoreRule& CopyFrom(const ScoreRule& source);

  // Keeps a copy of the condition.
  void AddAtom(const ScoreRuleAtom& atom);
  // Takes the condition itself (null is ignored).
  void TakeAtom(ScoreRuleAtom* atom);
  // Deletes condition `index`; false when there is none.
  bool RemoveAtomAt(uint32_t index);
  void ClearAtoms();
  uint32_t GetAtomCount() const { return atoms_.GetCount(); }
  // Condition `index`, or null; owned by the rule.
  ScoreRuleAtom* GetAtom(uint32_t index) const;
  // The list itself, for editors that walk it.
  ScoreRuleAtomDataStore& GetAtoms() { return atoms_; }

  void SetName(const std::string& name) { name_ = name; }
  std::string GetName() const { return name_; }
  void SetScore(ScoreCode score) { score_ = score; }
  ScoreCode GetScore() const { return score_; }

  // True when every condition holds on the spectrum its channel selects.
  // Every condition is evaluated, so all their values are fresh afterwards;
  // a rule without conditions holds for every epoch.
  bool IsTrue(std::span<ComplexArray> spectra, float resolution);
  // Builds every condition's mask and transform for spectra of that shape.
  void Prepare(uint32_t length, float resolution);

  // The conditions' channels and last values: "[ 0, 12.500000 ]& [ 2, 3.000000 ]".
  std::string Describe() const;

 private:
  std::string name_;  // UTF-8
  ScoreRuleAtomDataStore atoms_;
  ScoreCode score_;
};

// The scoring rules of a rule set: pointers to heap rules the set owns.
JEX_DATA_STORE_RECORD(ScoreRuleDataStore_base, ScoreRule*, "ScoreRulePtr");
JEX_DATA_STORE_WRAPPER(ScoreRuleDataStore, ScoreRuleDataStore_base);
