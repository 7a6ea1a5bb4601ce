#include "core/util/cpThread.h"

#include <pthread.h>

#include <chrono>

cpThread::~cpThread() { WaitForThread(); }

void cpThread::CreateThread(const char* name) {
  if (created_.load()) return;
  handle_ = std::make_unique<std::thread>(&cpThread::ThreadStart, this);
  if (name) pthread_setname_np(handle_->native_handle(), name);  // a name too long is left out
  threadId_.store(handle_->get_id());
  created_.store(true);
}

void cpThread::WaitForThread() {
  if (!handle_ || !handle_->joinable()) return;
  // An object destroyed from its own Run() cannot wait for itself: let the
  // thread end on its own.
  if (handle_->get_id() == std::this_thread::get_id())
    handle_->detach();
  else
    handle_->join();
}

int cpThread::ThreadStart(cpThread* object) {
  if (!object) return 0;
  while (!object->created_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Nothing of the object is touched after Run(): it may have deleted itself.
  return object->Run();
}
