// Tells a window that its unit answers again after a setting went to it
// without a known outcome (PodDevice::MarkUnconfirmedSend): the window then
// reads back what the unit holds, so that what it shows is what the unit
// holds once the unit worked off what it had received, or once a restore
// sent its kept settings again.
//
// Any packet of the unit counts as an answer, a watchdog Ping's included.
// The packet thread only compares two counts and, the first time they
// differ, hands the news to the window's event loop (CallAfter); the window
// hears it on the GUI thread. A read-back takes the marks made until it
// starts as seen (Seen), so that its own answers tell nothing new; a mark
// made later is told at the next packet. A read-back cut short by a reading
// the unit did not answer leaves the unit as not yet read back (NotReadBack):
// a later packet tells the window again, a few times at most, so that a
// unit that answers pings but never a reading is not read without end. A
// window told with nothing to read back takes the marks as seen too
// (NothingToReadBack): the unit's packets wake it only while there is
// something to read back.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/pod/PodEvent.h"

class PodDevice;
class wxWindow;

class UnitAnswersAgain {
 public:
  // `answered` runs on the GUI thread; never after Watch(nullptr) or the
  // destructor. Make this object a member of `owner`.
  UnitAnswersAgain(wxWindow* owner, std::function<void()> answered);
  ~UnitAnswersAgain();
  UnitAnswersAgain(const UnitAnswersAgain&) = delete;
  UnitAnswersAgain& operator=(const UnitAnswersAgain&) = delete;

  // The unit whose packets count (null: none). What was marked before
  // counts as seen. GUI thread.
  void Watch(PodDevice* unit);
  // The marks of the watched unit up to now are taken as seen, and
  // returned: a read-back starts (its worker thread).
  uint64_t Seen();
  // The read-back begun with the last Seen stopped at a reading the unit
  // did not answer: the next packet tells the window again, unless this
  // happened kRetries times since the unit was last marked (the thread of
  // that read-back).
  void NotReadBack();
  static constexpr int kRetries = 2;
  // The window was told but has nothing to read back: the marks up to now
  // are taken as seen (GUI thread, while no read-back of the window runs).
  void NothingToReadBack() { Seen(); }
  // How many times the window was told (GUI thread).
  uint64_t ToldForTesting() const { return toldCount_; }

 private:
  static void OnPacket(PodEvent* event);
  void Heard();

  wxWindow* const owner_;
  const std::function<void()> answered_;
  PodDevice* unit_ = nullptr;  // GUI thread
  // The unit while its callback is registered; the marks seen; whether
  // the last read-back was cut short, how often in a row, and the marks it
  // counted from; whether the news is on its way to the window; which
  // watch it belongs to.
  std::atomic<PodDevice*> watched_{nullptr};
  std::atomic<uint64_t> seen_{0};
  std::atomic<bool> unread_{false};
  std::atomic<int> retries_{0};
  std::atomic<uint64_t> retriedFrom_{0};
  std::atomic<bool> told_{false};
  std::atomic<uint64_t> generation_{0};
  uint64_t toldCount_ = 0;  // GUI thread
};
