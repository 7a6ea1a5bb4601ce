// The libftdi device over a stand-in for the USB calls: its reader thread
// does every USB read, so writes and the queue status go on while a read
// waits, and the asynchronous reader can wait for bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/ftdi/LibftdiDevice.h"
#include "support/Wait.h"

namespace {

using namespace std::chrono_literals;
using jex::ftdi::kIoError;
using jex::ftdi::kOk;
using jex::test::kWokenWithin;

// The bound (ms) of a wait that bytes, a failure or a wake must end well within.
constexpr uint32_t kWaitBoundMs = static_cast<uint32_t>(jex::test::kBlockingWaitBound / 1ms);

// Bulk reads wait up to a latency time for bytes, or until let go while held.
class FakeUsb {
 public:
  jex::ftdi::LibftdiCalls Calls() {
    jex::ftdi::LibftdiCalls calls;
    calls.readData = [this](ftdi_context*, unsigned char* buffer, int size) { return Read(buffer, size); };
    calls.writeData = [this](ftdi_context*, const unsigned char*, int size) {
      written += size;
      return size;
    };
    calls.release = [this](ftdi_context*) {
      if (reading.load() > 0) ++releasedWhileReading;
      ++releases;
    };
    return calls;
  }
  void Give(std::initializer_list<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(lock_);
    incoming_.insert(incoming_.end(), bytes);
    changed_.notify_all();
  }
  void Hold(bool hold) {
    std::lock_guard<std::mutex> lock(lock_);
    held_ = hold;
    changed_.notify_all();
  }
  void FailNextRead() {
    std::lock_guard<std::mutex> lock(lock_);
    fail_ = true;
    changed_.notify_all();
  }
  // Unplugged, every read fails at once, as libusb's do for a device gone.
  void Unplug(bool unplugged) {
    std::lock_guard<std::mutex> lock(lock_);
    unplugged_ = unplugged;
    changed_.notify_all();
  }
  std::atomic<int> reads{0};
  std::atomic<int> failedReads{0};
  std::atomic<int> written{0};
  std::atomic<int> releases{0};
  std::atomic<int> readsAfterRelease{0};
  std::atomic<int> releasedWhileReading{0};
  std::atomic<int> reading{0};  // reads in progress

 private:
  int Read(unsigned char* buffer, int size) {
    ++reading;
    struct Done {
      std::atomic<int>& reading;
      ~Done() { --reading; }
    } done{reading};
    std::unique_lock<std::mutex> lock(lock_);
    ++reads;
    if (releases.load() > 0) ++readsAfterRelease;
    if (unplugged_) {
      ++failedReads;
      return -1;
    }
    changed_.wait(lock, [this] { return !held_; });
    changed_.wait_for(lock, 5ms, [this] { return !incoming_.empty() || fail_; });
    if (std::exchange(fail_, false)) return -1;
    int n = 0;
    for (; n < size && !incoming_.empty(); ++n) {
      buffer[n] = incoming_.front();
      incoming_.pop_front();
    }
    return n;
  }
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<uint8_t> incoming_;
  bool held_ = false;
  bool fail_ = false;
  bool unplugged_ = false;
};

TEST(LibftdiDevice, WritesAndTheQueueStatusNeverWaitBehindAUsbRead) {
  FakeUsb usb;
  ftdi_context context{};
  usb.Hold(true);
  auto device = jex::ftdi::MakeLibftdiDevice(&context, 0xFFFF, usb.Calls());
  ASSERT_TRUE(jex::test::WaitUntil([&] { return usb.reads.load() > 0; }, std::chrono::seconds(30)))
      << "the reader thread is inside a USB read";
  const uint8_t bytes[] = {1, 2, 3};
  uint32_t done = 0, waiting = 99;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(device->Write(bytes, 3, &done), kOk);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(device->GetQueueStatus(&waiting), kOk);
  EXPECT_EQ(waiting, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

  usb.Give({7, 8, 9, 10});
  usb.Hold(false);
  EXPECT_TRUE(device->WaitForInput(kWaitBoundMs));  // the bytes end the wait, not its bound
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWokenWithin);
  ASSERT_EQ(device->GetQueueStatus(&waiting), kOk);
  EXPECT_EQ(waiting, 4u);
  uint8_t in[4] = {};
  ASSERT_EQ(device->Read(in, 4, &done), kOk);
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(in[3], 10);
  EXPECT_EQ(device->Close(), kOk);
  EXPECT_EQ(usb.releases.load(), 1);
  device.reset();
  EXPECT_EQ(usb.releases.load(), 1) << "released once";
}

TEST(LibftdiDevice, AFailedUsbReadIsReportedOnceAndReadingGoesOn) {
  FakeUsb usb;
  ftdi_context context{};
  auto device = jex::ftdi::MakeLibftdiDevice(&context, 0xFFFF, usb.Calls());
  usb.FailNextRead();
  uint32_t waiting = 0;
  jex::ftdi::Status status = kOk;
  for (int i = 0; i < 2000 && status == kOk; ++i) {
    device->WaitForInput(10);
    status = device->GetQueueStatus(&waiting);
  }
  EXPECT_EQ(status, kIoError);
  EXPECT_EQ(device->GetQueueStatus(&waiting), kOk) << "reported once";
  usb.Give({42});
  for (int i = 0; i < 2000 && waiting == 0; ++i) {
    device->WaitForInput(10);
    ASSERT_EQ(device->GetQueueStatus(&waiting), kOk);
  }
  EXPECT_EQ(waiting, 1u);
}

// An unplugged unit stays open until its watchdog closes it: its reads are
// tried again less and less often (at most every 100 ms after 10, 20, 40
// and 80 ms) and the outage is reported once; a replug ends it, and the next
// outage is reported again.
TEST(LibftdiDevice, AnOutageIsReportedOnceAndItsReadsBackOff) {
  FakeUsb usb;
  ftdi_context context{};
  auto device = jex::ftdi::MakeLibftdiDevice(&context, 0xFFFF, usb.Calls());
  uint32_t waiting = 0;
  for (int outage = 0; outage < 2; ++outage) {
    SCOPED_TRACE(outage == 0 ? "first outage" : "second outage");
    const auto start = std::chrono::steady_clock::now();
    usb.Unplug(true);
    EXPECT_TRUE(device->WaitForInput(kWaitBoundMs));
    ASSERT_LT(std::chrono::steady_clock::now() - start, kWokenWithin) << "the failure did not end the wait";
    EXPECT_EQ(device->GetQueueStatus(&waiting), kIoError);
    const int failed = usb.failedReads.load();
    ASSERT_TRUE(jex::test::WaitUntil([&] { return usb.failedReads.load() >= failed + 8; }, 30s));
    EXPECT_EQ(device->GetQueueStatus(&waiting), kOk) << "one error per outage";
    const int reads = usb.failedReads.load();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LE(reads, 5 + static_cast<int>(elapsed / 100ms)) << reads << " reads in " << elapsed / 1ms << " ms";

    usb.Unplug(false);
    usb.Give({42});
    ASSERT_TRUE(jex::test::WaitUntil([&] {
      device->WaitForInput(10);
      return device->GetQueueStatus(&waiting) == kOk && waiting == 1;
    }, 30s));
    uint8_t byte = 0;
    uint32_t done = 0;
    ASSERT_EQ(device->Read(&byte, 1, &done), kOk);
    EXPECT_EQ(byte, 42);
    usb.failedReads = 0;
  }
}

TEST(LibftdiDevice, AWakeEndsTheWaitAndCloseEndsTheReader) {
  FakeUsb usb;
  ftdi_context context{};
  auto device = jex::ftdi::MakeLibftdiDevice(&context, 0xFFFF, usb.Calls());
  std::thread waker([&] {
    std::this_thread::sleep_for(20ms);
    device->WakeInputWait();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(device->WaitForInput(kWaitBoundMs));
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWokenWithin);
  waker.join();
  // The reader spends its time inside USB reads: a close that let go of the
  // device without ending the reader first would meet one in progress.
  EXPECT_EQ(device->Close(), kOk);
  EXPECT_EQ(usb.releases.load(), 1);
  EXPECT_EQ(usb.releasedWhileReading.load(), 0) << "released during a USB read";
  device.reset();
  EXPECT_EQ(usb.readsAfterRelease.load(), 0) << "no USB read after the close";
}

}  // namespace
