// CPU cost of one emulated acquisition unit streaming through the whole
// device stack (FTDI layer, asynchronous reader, packet engine, sample
// decoder, streams with their sample clocks, one listener), at 400 and at
// 2000 samples per second. Each thread's CPU time comes from
// /proc/self/task, split into the emulator's threads and the device's.
//
// Prints "name: value unit" lines; --quick runs a few seconds in all.
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "core/io/FTDI_IOConnection.h"
#include "podsim/Emulated5730.h"
#include "units/Tamsel1740.h"

namespace {

using Clock = std::chrono::steady_clock;

std::set<int> Threads() {
  std::set<int> ids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ids.insert(std::atoi(entry->d_name));
    closedir(dir);
  }
  return ids;
}

// User plus system CPU seconds of one thread of this process.
double ThreadCpuSeconds(int tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return 0;  // the thread has ended
  char text[1024] = {};
  const size_t got = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[got] = '\0';
  // Fields after the name (which may hold blanks): state is field 3, utime 14, stime 15.
  const char* after = std::strrchr(text, ')');
  unsigned long long utime = 0, stime = 0;
  if (!after || std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
    return 0;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double CpuSeconds(const std::set<int>& threads) {
  double sum = 0;
  for (int tid : threads) sum += ThreadCpuSeconds(tid);
  return sum;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::set<int> Minus(const std::set<int>& a, const std::set<int>& b) {
  std::set<int> out;
  for (int x : a)
    if (!b.count(x)) out.insert(x);
  return out;
}

// What the application's listener does at the least: takes every value.
class SampleCounter : public DataStreamListener {
 public:
  void OnDataStreamEvent(data_stream_event_t* event) override {
    if (event->change_kind != DATA_STREAM_DATA) return;
    double value = 0;
    ReadValueAsDouble(event->value, &value);
    sum_ += value;
    count_.fetch_add(1, std::memory_order_relaxed);
  }
  uint64_t Count() const { return count_.load(); }

 private:
  double sum_ = 0;
  std::atomic<uint64_t> count_{0};
};

void Run(uint16_t rate, double seconds) {
  const std::set<int> before = Threads();
  auto emulated = std::make_shared<podsim::Emulated5730>();
  const std::set<int> emulatorThreads = Minus(Threads(), before);
  const std::string serial = "BENCH" + std::to_string(rate);
  auto usb = podsim::AddEmulated5730Device(emulated, serial);

  const std::set<int> beforeDevice = Threads();
  FTDI_ConnectionSettings settings(usb->GetDescription(), serial, Tamsel1740::kBaudRate);
  auto device = std::make_unique<Tamsel1740>(new FTDI_IOConnection(&settings));
  const std::set<int> deviceThreads = Minus(Threads(), beforeDevice);
  SampleCounter counter;
  device->AddListener(&counter, "ALL");
  if (device->SetConfig(4000, 0, 10000, 0, rate) != kPodOk || device->SetStreaming(true) != kPodOk) {
    std::printf("units_%dhz_error: 1 failure\n", rate);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // settle

  const uint64_t samples0 = counter.Count();
  std::vector<double> perThread0;
  for (int tid : deviceThreads) perThread0.push_back(ThreadCpuSeconds(tid));
  const double device0 = CpuSeconds(deviceThreads), emulator0 = CpuSeconds(emulatorThreads);
  const double process0 = ProcessCpuSeconds();
  const auto wall0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  const double device1 = CpuSeconds(deviceThreads), emulator1 = CpuSeconds(emulatorThreads);
  const double process1 = ProcessCpuSeconds();
  const uint64_t samples = counter.Count() - samples0;
  // Each device thread's share, the busiest first.
  std::vector<double> perThread;
  size_t k = 0;
  for (int tid : deviceThreads) perThread.push_back(ThreadCpuSeconds(tid) - perThread0[k++]);
  std::sort(perThread.rbegin(), perThread.rend());

  device->SetStreaming(false);
  device->RemoveListener(&counter);
  device.reset();
  jex::ftdi::emulation::RemoveDevice(usb);

  std::printf("units_device_stack_cpu_%dhz: %.3f %% of one core\n", rate, 100 * (device1 - device0) / wall);
  std::printf("units_emulator_cpu_%dhz: %.3f %% of one core\n", rate, 100 * (emulator1 - emulator0) / wall);
  std::printf("units_process_cpu_%dhz: %.3f %% of one core\n", rate, 100 * (process1 - process0) / wall);
  std::printf("units_samples_received_%dhz: %.1f samples/s\n", rate, static_cast<double>(samples) / 3 / wall);
  std::printf("units_device_threads_%dhz: %zu threads\n", rate, deviceThreads.size());
  for (size_t t = 0; t < perThread.size(); ++t)
    std::printf("units_device_thread%zu_cpu_%dhz: %.3f %% of one core\n", t + 1, rate, 100 * perThread[t] / wall);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const double seconds = quick ? 1.5 : 60.0;
  Run(400, seconds);
  Run(2000, seconds);
  return 0;
}
