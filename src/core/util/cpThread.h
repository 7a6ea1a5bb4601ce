// Base of every worker thread. The most-derived constructor calls
// CreateThread() as its last step; Run() starts only after that, so it never
// sees a half-built object. Subclasses tell Run() to return and call
// WaitForThread() in their own destructor, before their members go away.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

class cpThread {
 public:
  cpThread() = default;
  cpThread(const cpThread&) = delete;
  cpThread& operator=(const cpThread&) = delete;

  // The thread's body; its result is the thread's exit code.
  virtual int Run() = 0;

  bool IsCreated() const { return created_.load(); }
  // True when called from this object's own thread (while it runs).
  bool IsCallingThread() const { return threadId_.load() == std::this_thread::get_id(); }

 protected:
  // Not virtual by design: each subclass stops its own loop and waits first.
  ~cpThread();  // NOLINT

  // Starts the thread; its body waits for the created flag (50 ms polls).
  // The name (at most 15 characters) is what top, gdb and the benchmarks
  // show for the thread.
  void CreateThread(const char* name = nullptr);
  // Waits without time-out for Run() to return. Safe to call more than once.
  void WaitForThread();

  static int ThreadStart(cpThread* object);

 private:
  std::unique_ptr<std::thread> handle_;
  std::atomic<bool> created_{false};
  std::atomic<std::thread::id> threadId_{};
};
