#include "core/pod/gui/UnitAnswersAgain.h"

#include <utility>
#include <wx/window.h>

#include "core/pod/PodDevice.h"

UnitAnswersAgain::UnitAnswersAgain(wxWindow* owner, std::function<void()> answered)
    : owner_(owner), answered_(std::move(answered)) {}

UnitAnswersAgain::~UnitAnswersAgain() { Watch(nullptr); }

void UnitAnswersAgain::Watch(PodDevice* unit) {
  if (unit_ && unit_->GetPacketEngine())
    unit_->UnregisterPacketCallback(kPodAnyId, &UnitAnswersAgain::OnPacket, this);
  watched_.store(nullptr);
  // News of the unit before is dropped on its way.
  ++generation_;
  told_.store(false);
  unread_.store(false);
  retries_.store(0);
  unit_ = unit;
  if (!unit_) return;
  seen_.store(unit_->GetUnconfirmedSends());
  retriedFrom_.store(seen_.load());
  watched_.store(unit_);
  if (unit_->GetPacketEngine()) unit_->RegisterPacketCallback(kPodAnyId, &UnitAnswersAgain::OnPacket, this);
}

uint64_t UnitAnswersAgain::Seen() {
  PodDevice* unit = watched_.load();
  if (!unit) return seen_.load();
  const uint64_t marks = unit->GetUnconfirmedSends();
  // A new mark: the read-backs cut short before count no more.
  if (retriedFrom_.exchange(marks) != marks) retries_.store(0);
  seen_.store(marks);
  unread_.store(false);
  return marks;
}

void UnitAnswersAgain::NotReadBack() {
  if (!watched_.load() || retries_.load() >= kRetries) return;
  retries_.fetch_add(1);
  unread_.store(true);
}

void UnitAnswersAgain::OnPacket(PodEvent* event) {
  // Only a packet the unit sent counts, not a time-out notice.
  if (!event || event->status != kPodOk || !event->packet) return;
  if (auto* self = static_cast<UnitAnswersAgain*>(event->GetContext())) self->Heard();
}

void UnitAnswersAgain::Heard() {
  PodDevice* unit = watched_.load();
  if (!unit || (unit->GetUnconfirmedSends() == seen_.load() && !unread_.load()) || told_.exchange(true)) return;
  const uint64_t generation = generation_.load();
  owner_->CallAfter([this, generation] {
    if (generation != generation_.load()) return;
    ++toldCount_;
    answered_();
    // Only now: a window with nothing to read took the marks as seen, and a
    // packet heard meanwhile tells it nothing again.
    told_.store(false);
  });
}
