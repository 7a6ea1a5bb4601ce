/*
 * Manages a rule's conditions, which it holds as heap pointers in its data store and deletes on
 * removal, clearing and destruction. It evaluates them together as one conjunction over an epoch's
 * spectra.
 */
#include "scoring/ScoreRule.h"

#include <new>
#include <utility>

JEX_DATA_STORE_INSTANTIATE(ScoreRuleDataStore_base);
JEX_DATA_STORE_WRAPPER_INSTANTIATE(ScoreRuleDataStore_base);

ScoreRule::ScoreRule(std::string name, ScoreCode score) : name_(std::move(name)), score_(score) {}

ScoreRule::ScoreRule(const ScoreRule& other) : name_(other.name_), score_(other.score_) {
  // AddAtom copies each condition, so the two rules never share one.
  for (uint32_t i = 0; i < other.GetAtomCount(); ++i) AddAtom(*other.GetAtom(i));
}

ScoreRule::~ScoreRule() { ClearAtoms(); }

ScoreRule& ScoreRule::CopyFrom(const ScoreRule& source) {
  // Without this check, ClearAtoms would delete the source's conditions before they were copied.
  if (this == &source) return *this;
  ClearAtoms();
  name_ = source.name_;
  score_ = source.score_;
  for (uint32_t i = 0; i < source.GetAtomCount(); ++i) AddAtom(*source.GetAtom(i));
  return *this;
}

void ScoreRule::AddAtom(const ScoreRuleAtom& atom) { TakeAtom(new ScoreRuleAtom(atom)); }

void ScoreRule::TakeAtom(ScoreRuleAtom* atom) {
  if (!atom) return;
  // A condition the store refuses is deleted, so the rule takes ownership whether or not the push
  // succeeds.
  if (atoms_.PushBack(atom) != DATA_STORE_OK) delete atom;
}

bool ScoreRule::RemoveAtomAt(uint32_t index) {
  if (index >= atoms_.GetCount()) return false;
  delete atoms_.RemoveAt(index);
  return true;
}

void ScoreRule::ClearAtoms() {
  while (atoms_.GetCount() > 0) delete atoms_.PopBack();
}

ScoreRuleAtom* ScoreRule::GetAtom(uint32_t index) const {
  return index < atoms_.GetCount() ? atoms_.Get(index) : nullptr;
}

bool ScoreRule::IsTrue(std::span<ComplexArray> spectra, float resolution) {
  bool result = true;
  // Evaluated even after a failed one, so that every value is this epoch's;
  // two at a time, which is cheaper at some lengths.
  const uint32_t count = atoms_.GetCount();
  // With five conditions, 0 and 1 and then 2 and 3 go through EvaluatePair, and 4 is evaluated
  // alone.
  for (uint32_t i = 0; i < count; i += 2) {
    if (i + 1 < count) {
      const auto [first, second] = ScoreRuleAtom::EvaluatePair(*atoms_.Get(i), *atoms_.Get(i + 1), spectra, resolution);
      result = result && first && second;
    } else {
      // Evaluate comes before result so the && cannot skip it once an earlier condition has
      // failed.
      result = atoms_.Get(i)->Evaluate(spectra, resolution) && result;
    }
  }
  return result;
}

void ScoreRule::Prepare(uint32_t length, float resolution) {
  for (uint32_t i = 0; i < atoms_.GetCount(); ++i) atoms_.Get(i)->Prepare(length, resolution);
}

std::string ScoreRule::Describe() const {
  std::string text;
  for (uint32_t i = 0; i < atoms_.GetCount(); ++i) {
    const ScoreRuleAtom* atom = atoms_.Get(i);
    if (i > 0) text += "& ";
    // std::to_string writes "%d" and "%f".
    text += "[ " + std::to_string(static_cast<int>(atom->GetChannel())) + ", " + std::to_string(atom->GetValue()) + " ]";
  }
  return text;
}
