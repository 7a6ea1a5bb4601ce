#include "core/util/cpThread.h"

#include <chrono>

cpThread::~cpThread() { WaitForThread(); }

void cpThread::CreateThread() {
  if (created_.load()) return;
  handle_ = std::make_unique<std::thread>(&cpThread::ThreadStart, this);
  created_.store(true);
}

void cpThread::WaitForThread() {
  if (handle_ && handle_->joinable() && handle_->get_id() != std::this_thread::get_id()) handle_->join();
}

int cpThread::ThreadStart(cpThread* object) {
  if (!object) return 0;
  while (!object->created_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int code = object->Run();
  object->exitCode_.store(code);
  return code;
}
