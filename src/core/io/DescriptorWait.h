// The input wait of the connections over a file descriptor (serial port, TCP,
// UDP): poll() on a copy of the descriptor, so that the connection may close
// its own meanwhile, together with an event descriptor through which Open,
// Close and the reader's owner end the wait at once.
#pragma once

#include <chrono>

class DescriptorWait {
 public:
  DescriptorWait();
  ~DescriptorWait();
  DescriptorWait(const DescriptorWait&) = delete;
  DescriptorWait& operator=(const DescriptorWait&) = delete;

  // False when the event descriptor could not be made: the reader then polls.
  bool IsUsable() const { return wake_ >= 0; }

  // Copies `fd` (the caller holds the connection's lock, so it is still open);
  // -1 stays -1. The copy belongs to the next Wait.
  static int Copy(int fd);
  // Waits until `copy` is readable or in error, Wake, or `bound`; closes the
  // copy. With no descriptor (-1) only Wake or the bound end the wait.
  void Wait(int copy, std::chrono::milliseconds bound);
  // Ends the wait in progress, or else the next one.
  void Wake();

  // Wakes the reader when it goes out of scope: Open has changed the link,
  // whichever way it returns.
  class WakeOnExit {
   public:
    explicit WakeOnExit(DescriptorWait& wait) : wait_(wait) {}
    ~WakeOnExit() { wait_.Wake(); }
    WakeOnExit(const WakeOnExit&) = delete;
    WakeOnExit& operator=(const WakeOnExit&) = delete;

   private:
    DescriptorWait& wait_;
  };

 private:
  int wake_ = -1;
};
