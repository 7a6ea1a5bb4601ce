// The asynchronous connection: one event per change, data in chunks of at
// most 65,535 bytes, listeners and their lifetime, an emulated device
// pulled out while it is read, and the reader's wait for bytes.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "core/io/AsyncIOConnection.h"
#include "core/io/FTDI_IOConnection.h"
#include "core/io/IoTestHelpers.h"
#include "core/io/SerialIOConnection.h"
#include "core/io/wxSocketIOConnection.h"
#include "platform/ftdi/RecordingPeer.h"

namespace {

using jex::test::kBeyondTheTestsWait;
using jex::test::kBlockingWaitBound;
using jex::test::kWokenWithin;
using jex::test::WaitUntil;

// A connection whose state, error flag and waiting bytes a test sets.
class FakeConnection : public IOConnection {
 public:
  bool Open(const IOConnectionSettings*) override { return false; }
  bool IsConnected() override { return up.load(); }
  uint32_t BytesAvailable() override {
    cpMutexLocker lock(mutex_);
    return static_cast<uint32_t>(waiting.size());
  }
  int16_t ReadByte() override { return -1; }
  int Read(uint8_t* buffer, int count) override {
    cpMutexLocker lock(mutex_);
    int n = std::min<int>(count, static_cast<int>(waiting.size()));
    for (int i = 0; i < n; ++i) {
      buffer[i] = waiting.front();
      waiting.pop_front();
    }
    return n;
  }
  bool IsOpen() override { return up.load(); }
  bool WriteByte(uint8_t) override { return true; }
  int Write(const uint8_t*, int count) override {
    written += count;
    return count;
  }
  bool Close() override {
    closed = true;
    return true;
  }
  bool Reopen() override { return true; }
  std::string GetErrorText() override { return "fake error"; }

  void Fail(int code) { SetError(code); }
  void Give(size_t count) {
    cpMutexLocker lock(mutex_);
    for (size_t i = 0; i < count; ++i) waiting.push_back(static_cast<uint8_t>(i * 7));
  }

  std::atomic<bool> up{false};
  std::atomic<int> written{0};
  std::atomic<bool> closed{false};
  std::deque<uint8_t> waiting;
};

class Recorder : public AsyncIOListener {
 public:
  void OnAsyncIOEvent(AsyncIOEvent* event) override {
    std::lock_guard<std::mutex> lock(lock_);
    kinds_.push_back(event->GetKind());
    if (event->GetKind() == AsyncIOEvent::kData) {
      lengths_.push_back(event->GetLength());
      terminated_ = terminated_ && event->GetData()[event->GetLength()] == 0;
      bytes_.insert(bytes_.end(), event->GetData(), event->GetData() + event->GetLength());
    }
  }
  std::vector<int> Kinds() const {
    std::lock_guard<std::mutex> lock(lock_);
    return kinds_;
  }
  // The events other than bytes.
  std::vector<int> Changes() const {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<int> changes;
    for (int kind : kinds_)
      if (kind != AsyncIOEvent::kData) changes.push_back(kind);
    return changes;
  }
  std::vector<int> Lengths() const {
    std::lock_guard<std::mutex> lock(lock_);
    return lengths_;
  }
  size_t ByteCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return bytes_.size();
  }
  std::vector<uint8_t> Bytes() const {
    std::lock_guard<std::mutex> lock(lock_);
    return bytes_;
  }
  bool Terminated() const {
    std::lock_guard<std::mutex> lock(lock_);
    return terminated_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<int> kinds_;
  std::vector<int> lengths_;
  std::vector<uint8_t> bytes_;
  bool terminated_ = true;
};

// Shows that nothing more is coming: one byte given now arrives only after
// every change the reader had to report before it (a pass reports a link
// change or an error before it reads).
void Barrier(FakeConnection& fake, Recorder& recorder) {
  const size_t before = recorder.ByteCount();
  fake.Give(1);
  ASSERT_TRUE(WaitUntil([&] { return recorder.ByteCount() == before + 1; }));
}

TEST(AsyncConnection, OneEventPerStateChangeAndNoneForAttaching) {
  FakeConnection up, down;
  up.up = true;
  Recorder recorder;
  AsyncIOConnection async;
  async.AddListener(&recorder);
  async.Attach(&up);
  Barrier(up, recorder);
  async.Detach();
  async.Attach(&down);
  Barrier(down, recorder);
  EXPECT_TRUE(recorder.Changes().empty());
  down.up = true;
  ASSERT_TRUE(WaitUntil([&] { return recorder.Changes().size() >= 1; }));
  down.up = false;
  ASSERT_TRUE(WaitUntil([&] { return recorder.Changes().size() >= 2; }));
  Barrier(down, recorder);
  EXPECT_EQ(recorder.Changes(), (std::vector<int>{AsyncIOEvent::kConnected, AsyncIOEvent::kDisconnected}));
  async.Detach();
}

TEST(AsyncConnection, AnErrorIsReportedOnceAndItsFlagCleared) {
  FakeConnection fake;
  Recorder recorder;
  AsyncIOConnection async;
  async.AddListener(&recorder);
  async.Attach(&fake);
  fake.Fail(4);
  ASSERT_TRUE(WaitUntil([&] { return !recorder.Kinds().empty(); }));
  Barrier(fake, recorder);
  EXPECT_EQ(recorder.Changes(), std::vector<int>{AsyncIOEvent::kError});
  EXPECT_FALSE(fake.HasError());
  EXPECT_EQ(async.GetErrorText(), "fake error");
  async.Detach();
}

TEST(AsyncConnection, LargeInputArrivesInChunksOfAtMost65535Bytes) {
  FakeConnection fake;
  Recorder recorder;
  AsyncIOConnection async;
  async.AddListener(&recorder);
  async.Attach(&fake);
  fake.Give(100000);
  ASSERT_TRUE(WaitUntil([&] { return recorder.ByteCount() == 100000; }));
  EXPECT_EQ(recorder.Lengths(), (std::vector<int>{65535, 34465}));
  EXPECT_TRUE(recorder.Terminated());
  std::vector<uint8_t> bytes = recorder.Bytes();
  for (size_t i = 0; i < bytes.size(); i += 997) ASSERT_EQ(bytes[i], static_cast<uint8_t>(i * 7));
  // Reads of the asynchronous connection itself never give anything.
  uint8_t buffer[8];
  EXPECT_EQ(async.ReadByte(), -1);
  EXPECT_EQ(async.Read(buffer, 8), 0);
  EXPECT_EQ(async.BytesAvailable(), 0u);
  async.Detach();
}

TEST(AsyncConnection, ListenerAddedTwiceIsCalledTwiceAndRemovedOnceAtATime) {
  FakeConnection fake;
  Recorder recorder;
  AsyncIOConnection async;
  async.AddListener(&recorder);
  async.AddListener(&recorder);
  async.Attach(&fake);
  fake.up = true;
  ASSERT_TRUE(WaitUntil([&] { return recorder.Kinds().size() == 2; }));
  async.RemoveListener(&recorder);
  fake.up = false;
  ASSERT_TRUE(WaitUntil([&] { return recorder.Kinds().size() == 3; }));
  async.RemoveListener(&recorder);
  async.RemoveListener(&recorder);  // nothing left: nothing happens
  Recorder later;                   // hears what the removed one would have heard
  async.AddListener(&later);
  fake.up = true;
  Barrier(fake, later);
  EXPECT_EQ(later.Changes(), std::vector<int>{AsyncIOEvent::kConnected});
  EXPECT_EQ(recorder.Kinds().size(), 3u);
  async.Detach();
}

TEST(AsyncConnection, WritesAndStateQueriesPassThrough) {
  AsyncIOConnection async;
  EXPECT_FALSE(async.IsConnected());  // nothing wrapped
  EXPECT_EQ(async.Write(reinterpret_cast<const uint8_t*>("ab"), 2), 0);
  FakeConnection fake;
  fake.up = true;
  async.Attach(&fake);
  EXPECT_TRUE(async.IsConnected());
  EXPECT_TRUE(async.IsOpen());
  EXPECT_EQ(async.Write(reinterpret_cast<const uint8_t*>("abc"), 3), 3);
  EXPECT_TRUE(async.WriteByte('d'));
  EXPECT_EQ(fake.written.load(), 3);
  EXPECT_TRUE(async.Close());  // closes and forgets the wrapped connection
  EXPECT_TRUE(fake.closed);
  EXPECT_FALSE(async.IsConnected());
}

// A listener that counts its calls and stretches each one, so that the
// destructor meets a notification in progress.
class SlowListener : public AsyncIOListener {
 public:
  void OnAsyncIOEvent(AsyncIOEvent*) override {
    calls.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::atomic<int> calls{0};
};

TEST(AsyncConnection, NoListenerCallAfterDestructionWhileDataFlows) {
  FakeConnection fake;
  SlowListener listener;
  {
    AsyncIOConnection async;
    async.AddListener(&listener);
    async.Attach(&fake);
    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
      while (feeding.load()) {
        fake.Give(10);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    ASSERT_TRUE(WaitUntil([&] { return listener.calls.load() > 5; }));
    feeding = false;
    feeder.join();
    fake.Give(100);  // still waiting when the connection goes
  }
  // The destructor joined the reader: a call now would come from a reader
  // that outlived its object, which the sanitizer passes report.
  const int after = listener.calls.load();
  EXPECT_GT(after, 5);
}

class AsyncOverEmulatedDevice : public jex::test::EmulatedDevicesFixture {
 protected:
  // A reader on the connection whose waits only a signal can end in time.
  struct LongWaitReader {
    explicit LongWaitReader(IOConnection* connection) {
      async.SetWaitBound(kBeyondTheTestsWait);
      async.AddListener(&recorder);
      async.Attach(connection);
    }
    ~LongWaitReader() { async.Detach(); }
    Recorder recorder;
    AsyncIOConnection async;
  };

  // An echoing emulated device at 250,000 baud, and a connection open on it.
  std::unique_ptr<FTDI_IOConnection> OpenEcho(const std::string& serial) {
    device = jex::ftdi::emulation::AddDevice("Pod", serial, std::make_shared<jex::test::RecordingPeer>(250000, true));
    FTDI_ConnectionSettings settings("Pod*", serial, 250000, 0);
    return std::make_unique<FTDI_IOConnection>(&settings);
  }
  std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> device;
};

TEST_F(AsyncOverEmulatedDevice, UnplugGivesDisconnectAndReplugLetsReopenSucceed) {
  auto connection = OpenEcho("E1");
  ASSERT_TRUE(connection->IsConnected());
  Recorder recorder;
  AsyncIOConnection async;
  async.AddListener(&recorder);
  async.Attach(connection.get());
  ASSERT_EQ(async.Write(reinterpret_cast<const uint8_t*>("\x02hello\x03"), 7), 7);
  ASSERT_TRUE(WaitUntil([&] { return recorder.ByteCount() == 7; }));

  device->Unplug();
  ASSERT_TRUE(WaitUntil([&] {
    auto kinds = recorder.Kinds();
    return std::count(kinds.begin(), kinds.end(), AsyncIOEvent::kDisconnected) == 1;
  }));
  EXPECT_FALSE(async.IsConnected());
  EXPECT_FALSE(async.Reopen());  // still unplugged
  device->Replug();
  ASSERT_TRUE(async.Reopen());
  ASSERT_TRUE(WaitUntil([&] { return recorder.Kinds().back() == AsyncIOEvent::kConnected; }));
  ASSERT_EQ(async.Write(reinterpret_cast<const uint8_t*>("ab"), 2), 2);
  ASSERT_TRUE(WaitUntil([&] { return recorder.ByteCount() == 9; }));
  auto kinds = recorder.Kinds();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), AsyncIOEvent::kConnected), 1);
  async.Detach();
}

TEST_F(AsyncOverEmulatedDevice, OpenBuildsAndOwnsTheConnection) {
  jex::ftdi::emulation::AddDevice("Pod", "E2", std::make_shared<jex::test::RecordingPeer>(0, true));
  Recorder recorder;
  AsyncIOConnection async;
  async.AddListener(&recorder);
  FTDI_ConnectionSettings missing("Nothing*", "*", 9600, 0);
  EXPECT_FALSE(async.Open(&missing));
  FTDI_ConnectionSettings settings("Pod*", "E2", 9600, 0);
  ASSERT_TRUE(async.Open(&settings));
  EXPECT_TRUE(async.WriteByte(0x7E));
  ASSERT_TRUE(WaitUntil([&] { return recorder.ByteCount() == 1; }));
  struct Odd : IOConnectionSettings {
    Odd() : IOConnectionSettings(9, "odd") {}
    IOConnectionSettings* Clone() const override { return new Odd; }
    std::string GetDescription() const override { return "odd"; }
  } odd;
  EXPECT_FALSE(async.Open(&odd));  // the factory gives nothing
  EXPECT_TRUE(async.Open(nullptr));
  EXPECT_FALSE(async.IsConnected());
}

TEST(AsyncEvent, CloneOwnsACopyOfTheData) {
  uint8_t bytes[] = {1, 2, 3};
  AsyncIOEvent event;
  event.SetKind(AsyncIOEvent::kData);
  event.SetData(bytes, 3);
  std::unique_ptr<AsyncIOEvent> copy(event.Clone());
  bytes[0] = 9;
  EXPECT_TRUE(copy->OwnsData());
  EXPECT_EQ(copy->GetLength(), 3);
  EXPECT_EQ(copy->GetData()[0], 1);
  EXPECT_EQ(copy->GetKind(), AsyncIOEvent::kData);
}

// A connection that can wait but never says that anything came: each wait
// runs to its bound unless woken. Counts its waits and wakes.
class SilentWaitingConnection : public FakeConnection {
 public:
  bool WaitForInput(std::chrono::milliseconds bound) override {
    ++waits;
    std::unique_lock<std::mutex> lock(waitLock_);
    wake_.wait_for(lock, bound, [this] { return woken_; });
    woken_ = false;
    return true;
  }
  void WakeInputWait() override {
    std::lock_guard<std::mutex> lock(waitLock_);
    woken_ = true;
    ++wakes;
    wake_.notify_all();
  }
  std::atomic<int> waits{0};
  std::atomic<int> wakes{0};

 private:
  std::mutex waitLock_;
  std::condition_variable wake_;
  bool woken_ = false;
};

// Notes each event with the number of waits the connection had begun by then.
class WaitCountingRecorder : public AsyncIOListener {
 public:
  explicit WaitCountingRecorder(SilentWaitingConnection& link) : link_(link) {}
  void OnAsyncIOEvent(AsyncIOEvent* event) override {
    std::lock_guard<std::mutex> lock(lock_);
    events.push_back({event->GetKind(), link_.waits.load()});
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(lock_);
    return events.size();
  }
  std::vector<std::pair<int, int>> events;  // kind, waits begun

 private:
  SilentWaitingConnection& link_;
  std::mutex lock_;
};

TEST(AsyncWait, ALinkGoingDownAndComingBackIsReportedWithinTheBound) {
  const auto bound = std::chrono::milliseconds(100);
  SilentWaitingConnection link;
  link.up = true;
  WaitCountingRecorder recorder(link);
  AsyncIOConnection async;
  async.SetWaitBound(bound);
  async.AddListener(&recorder);
  async.Attach(&link);
  ASSERT_TRUE(WaitUntil([&] { return link.waits.load() >= 2; })) << "the reader waits instead of polling";
  for (bool up : {false, true}) {
    const auto flipped = std::chrono::steady_clock::now();
    link.up = up;
    // Read after the change: waits begun between a read before it and the
    // change (a test thread held for a bound) are no fault of the reader.
    const int waitsBefore = link.waits.load();
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == (up ? 2u : 1u); }));
    const auto took = std::chrono::steady_clock::now() - flipped;
    // Nothing told the reader: it saw the change at its first look after the
    // wait in progress ran out, so at most one more wait began before the event.
    EXPECT_LE(recorder.events.back().second - waitsBefore, 1);
    EXPECT_LT(took, 10 * bound);
  }
  EXPECT_EQ(recorder.events[0].first, AsyncIOEvent::kDisconnected);
  EXPECT_EQ(recorder.events[1].first, AsyncIOEvent::kConnected);
  async.Detach();
}

TEST(AsyncWait, DetachEndsTheWaitAtOnceAndTheConnectionMayGo) {
  auto link = std::make_unique<SilentWaitingConnection>();
  AsyncIOConnection async;
  async.SetWaitBound(kBlockingWaitBound);
  async.Attach(link.get());
  ASSERT_TRUE(WaitUntil([&] { return link->waits.load() >= 1; }));
  // The wait for a connection that follows: only wrapping one ends it in time.
  async.SetWaitBound(kBeyondTheTestsWait);
  const auto start = std::chrono::steady_clock::now();
  async.Detach();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWokenWithin);
  EXPECT_GE(link->wakes.load(), 1);
  link.reset();  // the reader no longer touches it
  FakeConnection next;
  next.Give(3);
  Recorder recorder;
  async.AddListener(&recorder);
  ASSERT_TRUE(WaitUntil([&] { return async.IsWaitingForAConnectionForTesting(); }));
  async.Attach(&next);  // wrapping again ends the reader's wait for a connection
  ASSERT_TRUE(WaitUntil([&] { return recorder.ByteCount() == 3; }));
  async.Detach();
}

// Sends from the far end after a quiet spell; with the bound far beyond the
// deadline, only the connection's own signal can bring the bytes in time.
void ExpectPromptDelivery(IOConnection& connection, const std::function<void(const std::vector<uint8_t>&)>& send) {
  Recorder recorder;
  AsyncIOConnection async;
  async.SetWaitBound(kBeyondTheTestsWait);
  async.AddListener(&recorder);
  async.Attach(&connection);
  for (uint8_t round = 1; round <= 3; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    send(std::vector<uint8_t>(round, round));
    ASSERT_TRUE(WaitUntil([&] { return recorder.ByteCount() == round * (round + 1u) / 2; })) << int(round);
  }
  async.Detach();
}

TEST(AsyncWait, SerialAndTcpBytesEndTheWaitThemselves) {
  jex::test::PtyPair pty;
  SerialIOConnectionSettings serialSettings(pty.path(), 250000, 8, 1, 1, 1, 0);
  SerialIOConnection serial(&serialSettings);
  ASSERT_TRUE(serial.IsConnected());
  ExpectPromptDelivery(serial, [&](const std::vector<uint8_t>& bytes) { pty.Send(bytes); });

  int server = jex::test::BoundLoopbackSocket(SOCK_STREAM);
  wxSocketIOConnectionSettings tcpSettings("127.0.0.1", jex::test::LocalPort(server));
  wxSocketIOConnection tcp(&tcpSettings);
  int peer = ::accept(server, nullptr, nullptr);
  ASSERT_TRUE(tcp.IsConnected());
  ExpectPromptDelivery(tcp, [&](const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  });
  ::close(peer);
  ::close(server);
}

// The FTDI kind's reader waits up to a long bound (here far beyond the
// test's waits): bytes, link changes and an error that a write on another
// thread meets, with a device open or none, must each end its wait, or they
// would be told that late.
TEST_F(AsyncOverEmulatedDevice, TheDevicesSignalEndsTheWaitForBytesLinkChangesAndErrors) {
  auto connection = OpenEcho("E3");
  ASSERT_TRUE(connection->IsConnected());
  EXPECT_TRUE(connection->TellsLinkChanges());
  LongWaitReader reader(connection.get());
  Recorder& recorder = reader.recorder;
  AsyncIOConnection& async = reader.async;
  // Each change comes while the reader waits in the device (a wait begun
  // after `after`): only its wake can end that wait in time.
  auto inAWaitAfter = [&](uint64_t after) {
    return WaitUntil([&] { return device->HostWaitForTesting() > after; });
  };
  ASSERT_TRUE(inAWaitAfter(0));
  ASSERT_EQ(async.Write(reinterpret_cast<const uint8_t*>("echo"), 4), 4);
  ASSERT_TRUE(WaitUntil([&] { return recorder.ByteCount() == 4; }));

  // Setting the failure up ends the wait (a change): the write comes in the next.
  ASSERT_TRUE(inAWaitAfter(0));
  const uint64_t wait = device->HostWaitForTesting();
  device->FailCall(jex::ftdi::emulation::Call::kWrite, jex::ftdi::kIoError, 1);
  ASSERT_TRUE(inAWaitAfter(wait));
  EXPECT_EQ(async.Write(reinterpret_cast<const uint8_t*>("lost"), 4), 0);
  // The first event after the bytes, then the first after the error.
  auto changeAfter = [&](size_t skip) {
    size_t seen = 0;
    for (int kind : recorder.Kinds())
      if (kind != AsyncIOEvent::kData && seen++ == skip) return kind;
    return -1;
  };
  ASSERT_TRUE(WaitUntil([&] { return changeAfter(0) != -1; }));
  EXPECT_EQ(changeAfter(0), AsyncIOEvent::kError);

  ASSERT_TRUE(inAWaitAfter(0));
  device->Unplug();
  ASSERT_TRUE(WaitUntil([&] { return changeAfter(1) != -1; }));
  EXPECT_EQ(changeAfter(1), AsyncIOEvent::kDisconnected);
  // No device open (the reopen fails while unplugged): an error still ends the wait.
  EXPECT_FALSE(async.Reopen());
  ASSERT_TRUE(WaitUntil([&] { return connection->IsWaitingClosedForTesting(); }));
  const size_t before = recorder.Kinds().size();
  EXPECT_EQ(async.Write(reinterpret_cast<const uint8_t*>("lost"), 4), 0);
  ASSERT_TRUE(WaitUntil([&] { return recorder.Kinds().size() > before; }));
  EXPECT_EQ(recorder.Kinds().back(), AsyncIOEvent::kError);
  device->Replug();
  ASSERT_TRUE(async.Reopen());
  ASSERT_TRUE(WaitUntil([&] { return recorder.Kinds().back() == AsyncIOEvent::kConnected; }));
}

TEST_F(AsyncOverEmulatedDevice, WithoutTheSignalTheReaderPollsAsBefore) {
  jex::ftdi::emulation::SetInputNotification(false);
  auto connection = OpenEcho("E4");
  const auto start = std::chrono::steady_clock::now();
  connection->WaitForInput(kBlockingWaitBound);  // the open's own wake, if still pending
  EXPECT_FALSE(connection->WaitForInput(kBlockingWaitBound)) << "cannot tell";
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWokenWithin) << "returns at once";
  // A reader that waited its bound between looks would not see the bytes in time.
  Recorder recorder;
  AsyncIOConnection async;
  async.SetWaitBound(kBeyondTheTestsWait);
  async.AddListener(&recorder);
  async.Attach(connection.get());
  // The reader may first look after the first bytes came; the second come
  // while it polls.
  for (size_t bytes : {4u, 8u}) {
    ASSERT_EQ(async.Write(reinterpret_cast<const uint8_t*>("poll"), 4), 4);
    ASSERT_TRUE(WaitUntil([&] { return recorder.ByteCount() == bytes; })) << bytes;
  }
  async.Detach();
  jex::ftdi::emulation::SetInputNotification(true);
}

}  // namespace
