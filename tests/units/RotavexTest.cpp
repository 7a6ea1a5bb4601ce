// The deprivation unit against two emulated units, one yoked to the other.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <ostream>
#include <future>
#include <string>
#include <thread>

#include "core/pod/PodBootloader.h"
#include "core/util/BcdClock.h"
#include "units/UnitTestSupport.h"

namespace {

using namespace unittest;
using Motor = podsim::Emulated5790::Motor;

PodDevicePtr<Rotavex> OpenRotavex(const Emulated5790Unit& emu, int replyMs = jex::test::kReplyWaitMs) {
  auto unit = MakePodDevice<Rotavex>(OpenFtdi(emu.usb, Rotavex::kBaudRate));
  Shorten(*unit, replyMs);
  return unit;
}

class RotavexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    first = OpenRotavex(emuFirst);
    second = OpenRotavex(emuSecond);
  }
  void TearDown() override {
    if (first) first->SetYokedUnit(nullptr, false);
    first.reset();
    second.reset();
  }
  // Yoked, and done with the yoking: it ends with the motor state (no speed
  // is known yet), which the speed asked after it waits for.
  void Yoke() {
    ASSERT_TRUE(first->SetYokedUnit(second.get(), false));
    ASSERT_TRUE(emuSecond.pod().WaitForReceived("SetMotorState", 1, 30s));
    uint16_t speed = 0;
    ASSERT_EQ(second->GetMotorSpeed(&speed), kPodOk);
    emuFirst.pod().ClearReceived();
    emuSecond.pod().ClearReceived();
  }
  bool SecondHolds(uint16_t state, uint16_t speed) {
    return WaitUntil([&] {
      const Motor m = emuSecond.unit->GetMotor();
      return m.state == state && m.speed == speed;
    });
  }
  // The yoked unit silent until its watchdog reconnects it: its link cut
  // until the watchdog found it silent, `meanwhile`, and back until the
  // watchdog reconnected it. The watchdog logs that once the restore was
  // sent: a reading asked after it finds the restore taken.
  void SilentUntilReconnected(const CapturedLog& log, const std::function<void()>& meanwhile) {
    second->GetWatchdog()->pingInterval = 20;
    const int failed = log.Count(": Ping: Reconnecting, Fail");
    const int reconnected = log.Count(": Ping: Reconnecting, OK");
    emuSecond.pod().DropLink();
    ASSERT_TRUE(WaitUntil([&] { return log.Count(": Ping: Reconnecting, Fail") > failed; })) << log.Text();
    ASSERT_GT(log.Count("WatchDog of yoked 5790 (" + emuSecond.serial + ") - "), 0) << log.Text();
    meanwhile();
    emuSecond.pod().ClearReceived();
    emuSecond.pod().RestoreLink();
    ASSERT_TRUE(WaitUntil([&] { return log.Count(": Ping: Reconnecting, OK") > reconnected; })) << log.Text();
    uint16_t speed = 0;
    ASSERT_EQ(second->GetMotorSpeed(&speed), kPodOk);
    ASSERT_GE(emuSecond.pod().CountReceived("SetMotorSpeed"), 1);
  }
  // The yoked unit holds its answers back (its watchdog does not ping) until
  // the yoke's wait for the leader's motor off ended without one, and is
  // sent the motor on unwaited meanwhile; `meanwhile` runs while it is
  // held. Then it answers, and is heard again.
  void SilentUntilHeardAgain(const CapturedLog& log, const std::function<void()>& meanwhile) {
    second->GetWatchdog()->pingEnabled = false;
    second->GetPacketEngine()->replyTimeout = 50;
    emuSecond.pod().Hold(true);
    ASSERT_EQ(first->SetMotorState(0), kPodOk);
    ASSERT_TRUE(WaitUntil([&] { return log.Count(" did not take the motor off:") == 1; })) << log.Text();
    const int states = emuSecond.pod().CountReceived("SetMotorState");
    ASSERT_EQ(first->SetMotorState(1), kPodOk);
    ASSERT_TRUE(emuSecond.pod().WaitForReceived("SetMotorState", states + 1, 30s));
    meanwhile();
    second->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;
    emuSecond.pod().Hold(false);
    uint16_t speed = 0;
    ASSERT_EQ(second->GetMotorSpeed(&speed), kPodOk);
  }

  Emulated5790Unit emuFirst, emuSecond;
  PodDevicePtr<Rotavex> first, second;
};

TEST_F(RotavexTest, ConstructionReadsTheModeAndSetsDefaults) {
  Emulated5790Unit emu;
  Motor motor;
  motor.mode = 2;
  emu.unit->SetMotor(motor);
  auto unit = OpenRotavex(emu);
  EXPECT_EQ(unit->GetModeField(), 2);
  EXPECT_EQ(unit->GetLastMode(), 2);
  EXPECT_EQ(unit->GetDirection(), 3);
  EXPECT_EQ(unit->GetLastNonzeroSpeed(), 1);
  EXPECT_EQ(unit->GetMotorStateField(), 0);
  EXPECT_EQ(unit->GetKnownDeviceType(), Rotavex::kDeviceType);
  EXPECT_EQ(unit->GetName(), "Razoz Ivi Unit");
  EXPECT_EQ(unit->GetPacketEngine()->replyTimeout.load(), jex::test::kReplyWaitMs);  // set here; 500 as built
}

TEST_F(RotavexTest, YokingPutsTheSecondUnderPcControlAndInStep) {
  ASSERT_EQ(first->SetMotorSpeed(35), kPodOk);
  ASSERT_EQ(first->SetMotorState(1), kPodOk);
  ASSERT_TRUE(first->SetYokedUnit(second.get(), false));
  EXPECT_TRUE(SecondHolds(1, 35));
  EXPECT_EQ(emuSecond.unit->GetMotor().mode, 1);
  EXPECT_TRUE(WaitUntil([&] { return second->GetModeField() == 1; }));
  EXPECT_EQ(first->GetYokedUnit(), second.get());
  EXPECT_EQ(first->GetYokedUnitName(), "yoked 5790 (" + emuSecond.serial + ")");
  // Released, it is the 5790 it was in the run log.
  ASSERT_TRUE(first->SetYokedUnit(nullptr, false));
  EXPECT_EQ(second->GetUnitName(), "5790");
  EXPECT_EQ(first->GetYokedUnitName(), "");
}

TEST_F(RotavexTest, SpeedIsLimitedAndZeroKeepsTheLastNonzeroSpeed) {
  Yoke();
  ASSERT_EQ(first->SetMotorSpeed(250), kPodOk);
  EXPECT_EQ(emuFirst.unit->GetMotor().speed, 100);
  const auto sent = RequestsOf(emuFirst.pod(), 136);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].data, "0064");
  EXPECT_EQ(first->GetSpeed(), 100);
  EXPECT_EQ(first->GetLastNonzeroSpeed(), 100);
  EXPECT_TRUE(WaitUntil([&] { return emuSecond.unit->GetMotor().speed == 100; }));

  ASSERT_EQ(first->SetMotorSpeed(0), kPodOk);
  EXPECT_EQ(emuFirst.unit->GetMotor().speed, 0);
  EXPECT_EQ(first->GetSpeed(), 0);
  EXPECT_EQ(first->GetLastNonzeroSpeed(), 100);
  EXPECT_TRUE(WaitUntil([&] { return emuSecond.unit->GetMotor().speed == 0; }));

  EXPECT_TRUE(first->SendMotorSpeed(130));
  EXPECT_TRUE(WaitUntil([&] { return emuSecond.unit->GetMotor().speed == 100; }));
}

TEST_F(RotavexTest, MotorOnOffIsForwardedEvenWhenThisUnitCannotSend) {
  Yoke();
  first->GetConnection()->Close();
  EXPECT_FALSE(first->SendMotorOn());
  EXPECT_TRUE(WaitUntil([&] { return emuSecond.unit->GetMotor().state == 1; }));
  EXPECT_EQ(first->GetMotorStateField(), 0) << "sending does not change the kept state";
  first->SendMotorOff();
  EXPECT_TRUE(WaitUntil([&] { return emuSecond.unit->GetMotor().state == 0; }));
}

TEST_F(RotavexTest, WhatTheUserSetsOnTheUnitReachesTheYokedUnit) {
  Yoke();
  emuFirst.unit->UserSetsMotorState(1);
  ASSERT_TRUE(emuSecond.pod().WaitForReceived("SetMotorState", 1, std::chrono::seconds(30)));
  EXPECT_TRUE(WaitUntil([&] { return emuSecond.unit->GetMotor().state == 1; }));
  EXPECT_EQ(first->GetMotorStateField(), 1);

  ASSERT_EQ(first->SetMotorSpeed(20), kPodOk);
  emuFirst.unit->UserSetsMotorSpeed(40);
  EXPECT_TRUE(WaitUntil([&] { return emuSecond.unit->GetMotor().speed == 40; }));
  EXPECT_EQ(first->GetLastNonzeroSpeed(), 40);
  EXPECT_EQ(first->GetSpeed(), 20) << "the speed field is not changed by the unit's report";

  emuFirst.unit->UserSetsMotorSpeed(0);
  EXPECT_TRUE(WaitUntil([&] { return emuSecond.unit->GetMotor().speed == 0; }));
  EXPECT_EQ(first->GetLastNonzeroSpeed(), 40) << "a reported 0 is no nonzero speed";
}

TEST_F(RotavexTest, SetTimeSendsBcdSecondFirstAndTheWeekday) {
  std::tm when{};
  when.tm_year = 110;
  when.tm_mon = 2;
  when.tm_mday = 17;
  when.tm_hour = 14;
  when.tm_min = 5;
  when.tm_sec = 9;
  when.tm_wday = 3;  // Wednesday
  uint8_t bcd[8];
  CalendarToBcd(when, bcd);
  ASSERT_EQ(first->SetTime(bcd), kPodOk);
  const auto sent = RequestsOf(emuFirst.pod(), 140);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].data, "09051417031003");
  EXPECT_EQ(emuFirst.unit->GetLastTime(), (std::array<uint8_t, 7>{0x09, 0x05, 0x14, 0x17, 0x03, 0x10, 0x03}));
}

TEST_F(RotavexTest, DayScheduleRoundTrip) {
  uint8_t rows[7][24] = {};
  uint8_t* table[7];
  for (int d = 0; d < 7; ++d) {
    table[d] = rows[d];
    for (int h = 0; h < 24; ++h) rows[d][h] = static_cast<uint8_t>((h + d) % 3 == 0 ? 0x80 | (10 * d + h % 10) : 0);
  }
  for (uint8_t d = 0; d < 7; ++d) ASSERT_EQ(first->SetDaySchedule(d, table), kPodOk);
  EXPECT_EQ(emuFirst.unit->GetDaySchedule(3)[3], 0x80 | 33);
  uint8_t back[7][24];
  std::memset(back, 0xEE, sizeof back);
  uint8_t* backTable[7];
  for (int d = 0; d < 7; ++d) backTable[d] = back[d];
  ASSERT_EQ(first->GetSchedule(backTable), kPodOk);
  EXPECT_EQ(std::memcmp(rows, back, sizeof rows), 0);
  // Days above 6 are refused before anything is sent.
  Rotavex::ScheduleRow row{};
  emuFirst.pod().ClearReceived();
  for (uint8_t day : {7, 8, 255}) {
    EXPECT_EQ(first->GetDaySchedule(day, &row), kPodValueMismatch) << int{day};
    EXPECT_EQ(first->SetDaySchedule(day, row), kPodValueMismatch) << int{day};
    EXPECT_EQ(first->SetDaySchedule(day, table), kPodValueMismatch) << int{day};
  }
  EXPECT_TRUE(RequestsOf(emuFirst.pod(), 141).empty());
  EXPECT_TRUE(RequestsOf(emuFirst.pod(), 142).empty());

  // A unit that stops answering: the days before stay read, the time-out is returned as such.
  std::memset(back, 0xEE, sizeof back);
  emuFirst.pod().IgnoreNext(100);
  first->GetPacketEngine()->replyTimeout = 20;
  EXPECT_EQ(first->GetSchedule(backTable), kPodTimeout);
  EXPECT_EQ(back[0][0], 0xEE);
}

TEST_F(RotavexTest, RestoreResendsStateAndTheLastNonzeroSpeed) {
  Yoke();
  ASSERT_EQ(first->SetMotorSpeed(60), kPodOk);
  ASSERT_EQ(first->SetMotorState(1), kPodOk);
  Motor off;
  off.speed = 5;
  emuFirst.unit->SetMotor(off);
  emuSecond.unit->SetMotor(off);
  first->RestoreState();
  EXPECT_TRUE(WaitUntil([&] { return emuFirst.unit->GetMotor().state == 1 && emuFirst.unit->GetMotor().speed == 60; }));
  EXPECT_TRUE(
      WaitUntil([&] { return emuSecond.unit->GetMotor().state == 1 && emuSecond.unit->GetMotor().speed == 60; }));

  // A speed set at the unit's own keys is the one a restore brings back.
  emuFirst.unit->UserSetsMotorSpeed(40);
  ASSERT_TRUE(WaitUntil([&] { return first->GetLastNonzeroSpeed() == 40; }));
  EXPECT_EQ(first->GetSpeed(), 60);
  emuFirst.pod().ClearReceived();
  first->RestoreState();
  ASSERT_TRUE(emuFirst.pod().WaitForReceived("SetMotorSpeed", 1, std::chrono::seconds(30)));
  EXPECT_EQ(RequestsOf(emuFirst.pod(), 136)[0].data, "0028");
  EXPECT_EQ(first->GetSpeed(), 40);

  // Speed 0 is no nonzero speed: the restore sends the last one that was.
  // (The restore's answers come first, or one is taken for the 0's.)
  ASSERT_EQ(first->Query("Ping"), kPodOk);
  ASSERT_EQ(first->SetMotorSpeed(0), kPodOk);
  emuFirst.pod().ClearReceived();
  first->RestoreState();
  ASSERT_TRUE(emuFirst.pod().WaitForReceived("SetMotorSpeed", 1, std::chrono::seconds(30)));
  EXPECT_EQ(RequestsOf(emuFirst.pod(), 136)[0].data, "0028");
}

// A restore never undoes a later command: a speed sent while it pauses
// between the state and the speed (the restore held there by the test) is
// what the unit holds once everything the restore sent has reached it. A
// speed above 0 stands, also one still waiting for its answer when the
// restore's speed is due (the unit held until the restore is done); a 0 %
// gives way to the last nonzero speed. The yoked unit's restore leaves it
// at the speed its leader took meanwhile (the yoke passed it on). Called
// directly, or by the watchdog once the unit's cut link is back.
struct LaterSpeed {
  const char* name;
  bool yoked;        // the yoked unit is restored, and its leader's speed changes
  bool watchdog;     // restored by the watchdog after a cut link
  uint16_t before;   // the speed taken before
  uint16_t meanwhile;
  bool answered;     // the speed sent meanwhile is answered before the restore goes on
  uint16_t holds;
};

void PrintTo(const LaterSpeed& row, std::ostream* out) { *out << row.name; }

class RotavexLaterSpeedTest : public RotavexTest, public ::testing::WithParamInterface<LaterSpeed> {};

TEST_P(RotavexLaterSpeedTest, ARestoreLeavesTheSpeedSentDuringItsPause) {
  const LaterSpeed& c = GetParam();
  CapturedLog log;
  if (c.yoked) {
    ASSERT_NO_FATAL_FAILURE(Yoke());
  }
  ASSERT_EQ(first->SetMotorSpeed(c.before), kPodOk);
  ASSERT_EQ(first->SetMotorState(1), kPodOk);
  Rotavex& restored = c.yoked ? *second : *first;
  Emulated5790Unit& emu = c.yoked ? emuSecond : emuFirst;
  if (c.yoked) {
    ASSERT_TRUE(SecondHolds(1, c.before));
  }
  // Let go before it is joined, whatever fails.
  std::jthread direct;
  RestoreGate gate(restored);
  if (c.watchdog) {
    restored.GetWatchdog()->pingInterval = 20;
    const int failed = log.Count(": Ping: Reconnecting, Fail");
    emu.pod().DropLink();
    ASSERT_TRUE(WaitUntil([&] { return log.Count(": Ping: Reconnecting, Fail") > failed; })) << log.Text();
    emu.pod().RestoreLink();
  } else {
    direct = std::jthread([&] { restored.RestoreState(); });
  }
  ASSERT_TRUE(WaitUntil([&] { return gate.Reached(); })) << "no restore";
  const int states = emu.pod().CountReceived("SetMotorState");
  ASSERT_GE(states, 1) << "the restore's state reached the unit before its pause";

  // The speed sent in the pause; on a yoked unit, by the yoke.
  std::future<PodResult> meanwhile;
  if (c.yoked) {
    ASSERT_EQ(first->SetMotorSpeed(c.meanwhile), kPodOk);
    ASSERT_TRUE(SecondHolds(1, c.meanwhile));
  } else if (c.answered) {
    ASSERT_EQ(first->SetMotorSpeed(c.meanwhile), kPodOk);
  } else {
    emuFirst.pod().Hold(true);
    const int speeds = emuFirst.pod().CountReceived("SetMotorSpeed");
    meanwhile = std::async(std::launch::async, [&] { return first->SetMotorSpeed(c.meanwhile); });
    ASSERT_TRUE(emuFirst.pod().WaitForReceived("SetMotorSpeed", speeds + 1, 30s));
  }
  gate.Open();
  ASSERT_TRUE(WaitUntil([&] { return gate.Done() == 1; })) << "the restore did not end";
  if (direct.joinable()) direct.join();
  if (meanwhile.valid()) {
    emuFirst.pod().Hold(false);
    EXPECT_EQ(meanwhile.get(), kPodOk);
  }
  // Answered, a Ping shows that the unit has handled all written before it.
  ASSERT_EQ(restored.Query("Ping"), kPodOk);
  EXPECT_EQ(emu.unit->GetMotor().speed, c.holds);
  EXPECT_EQ(emu.unit->GetMotor().state, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RotavexLaterSpeedTest,
    ::testing::Values(LaterSpeed{"Own30", false, false, 50, 30, true, 30},
                      LaterSpeed{"Own100", false, false, 50, 100, true, 100},
                      LaterSpeed{"OwnNotYetAnswered", false, false, 50, 80, false, 80},
                      LaterSpeed{"OwnZeroGivesWay", false, false, 50, 0, true, 50},
                      LaterSpeed{"OwnByTheWatchdog", false, true, 50, 30, true, 30},
                      LaterSpeed{"YokedTo0", true, false, 10, 0, true, 0},
                      LaterSpeed{"YokedTo30", true, false, 10, 30, true, 30},
                      LaterSpeed{"YokedByTheWatchdog", true, true, 10, 0, true, 0}),
    [](const ::testing::TestParamInfo<LaterSpeed>& row) { return std::string(row.param.name); });

// The yoked unit repeats a motor state once the leader took it. One the
// leader did not take (its link cut) leaves both motors as they were, until
// the leader's restore puts both to the state kept; one the leader took but
// did not answer in time (held) reaches the yoked unit once the leader is
// read back. A yoking meanwhile gives it the state the leader holds. The
// yoke has sent all it was handed before the yoked unit is looked at.
TEST_F(RotavexTest, TheYokedUnitRepeatsAMotorStateTheLeaderTook) {
  CapturedLog log;
  Yoke();
  ASSERT_EQ(first->SetMotorSpeed(20), kPodOk);
  ASSERT_TRUE(SecondHolds(0, 20));

  first->GetWatchdog()->pingInterval = 20;
  const int failed = log.Count(": Ping: Reconnecting, Fail");
  emuFirst.pod().DropLink();
  ASSERT_TRUE(WaitUntil([&] { return log.Count(": Ping: Reconnecting, Fail") > failed; })) << log.Text();
  EXPECT_NE(first->SetMotorState(1), kPodOk);
  ASSERT_TRUE(WaitUntil([&] { return first->IsYokeIdleForTesting(); }));
  EXPECT_EQ(emuSecond.unit->GetMotor().state, 0) << "the yoked unit ran while its leader did not";
  // Yoked again meanwhile, it is given what the leader holds, not the state kept.
  ASSERT_TRUE(first->SetYokedUnit(second.get(), false));
  ASSERT_TRUE(WaitUntil([&] { return first->IsYokeIdleForTesting(); }));
  EXPECT_EQ(emuSecond.unit->GetMotor().state, 0) << "the yoking ran the yoked unit";
  emuFirst.pod().RestoreLink();
  EXPECT_TRUE(WaitUntil([&] { return emuFirst.unit->GetMotor().state == 1; })) << "no restore";
  EXPECT_TRUE(SecondHolds(1, 20));

  first->GetWatchdog()->pingInterval = 60000;
  // Answered, a Ping shows that the answers to the restore came before it.
  ASSERT_EQ(first->Query("Ping"), kPodOk);
  first->GetPacketEngine()->replyTimeout = 50;
  emuFirst.pod().Hold(true);
  EXPECT_EQ(first->SetMotorState(0), kPodTimeout);
  ASSERT_TRUE(WaitUntil([&] { return first->IsYokeIdleForTesting(); }));
  EXPECT_EQ(emuSecond.unit->GetMotor().state, 1) << "the yoked unit stopped before its leader answered";
  first->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;
  emuFirst.pod().Hold(false);
  uint16_t state = 1;
  ASSERT_EQ(first->GetMotorState(&state), kPodOk);
  ASSERT_EQ(state, 0);
  EXPECT_TRUE(SecondHolds(0, 20));
}

TEST_F(RotavexTest, YokeRefusesItselfCyclesAndASecondLeader) {
  EXPECT_FALSE(first->SetYokedUnit(first.get(), false));
  ASSERT_TRUE(first->SetYokedUnit(second.get(), false));
  EXPECT_FALSE(second->SetYokedUnit(first.get(), false)) << "a cycle of two";
  Emulated5790Unit emuThird;
  auto third = OpenRotavex(emuThird);
  ASSERT_TRUE(second->SetYokedUnit(third.get(), false));
  EXPECT_FALSE(third->SetYokedUnit(first.get(), false)) << "a cycle of three";
  EXPECT_FALSE(third->SetYokedUnit(second.get(), false));
  EXPECT_FALSE(third->SetYokedUnit(second.get(), false));
  Emulated5790Unit emuFourth;
  auto fourth = OpenRotavex(emuFourth);
  EXPECT_FALSE(fourth->SetYokedUnit(second.get(), false)) << "second already follows first";
  EXPECT_EQ(first->GetYokedUnit(), second.get());
  // The chain forwards to its end.
  ASSERT_EQ(first->SetMotorState(1), kPodOk);
  EXPECT_TRUE(WaitUntil([&] { return emuThird.unit->GetMotor().state == 1; }));
  // A destroyed follower leaves its leader's yoke.
  third.reset();
  EXPECT_EQ(second->GetYokedUnit(), nullptr);
  EXPECT_EQ(first->SetMotorState(0), kPodOk);
}

TEST_F(RotavexTest, ReplacingTheYokeCanDeleteThePreviousUnit) {
  Emulated5790Unit emuThird;
  ASSERT_TRUE(first->SetYokedUnit(second.release(), false));
  ASSERT_TRUE(emuSecond.usb->IsOpen());
  ASSERT_TRUE(first->SetYokedUnit(nullptr, true));
  EXPECT_EQ(first->GetYokedUnit(), nullptr);
  EXPECT_FALSE(emuSecond.usb->IsOpen()) << "deleted, so its connection is closed";
}

// The first unit forwards from its packet thread, the caller's thread and
// its watchdog while the yoked unit is replaced and deleted, again and again.
TEST_F(RotavexTest, DeletingTheYokedUnitWhileForwarding) {
  first->GetWatchdog()->tickMs = 5;
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    for (uint16_t i = 0; !stop.load(); ++i) {
      first->SendMotorState(i & 1);
      first->SendMotorSpeed(i % 100);
      std::this_thread::sleep_for(1ms);
    }
  });
  std::thread user([&] {
    for (uint16_t i = 0; !stop.load(); ++i) {
      emuFirst.unit->UserSetsMotorState(i & 1);
      std::this_thread::sleep_for(2ms);
    }
  });
  std::thread restorer([&] {
    while (!stop.load()) first->RestoreState();
  });
  second.reset();
  for (int round = 0; round < 12; ++round) {
    Emulated5790Unit emu;
    auto unit = OpenRotavex(emu, 100);
    ASSERT_TRUE(first->SetYokedUnit(unit.release(), true));
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + round % 4 * 10));
    if (round % 2 == 0) {
      ASSERT_TRUE(first->SetYokedUnit(nullptr, true));
    } else {
      PodDeviceDeleter()(first->GetYokedUnit());  // the application deletes it itself
      EXPECT_EQ(first->GetYokedUnit(), nullptr);
    }
  }
  stop = true;
  sender.join();
  user.join();
  restorer.join();
}

// Whoever drives the leader waits only for the leader: the yoking, the
// slider's steps and a motor state return while the yoked unit is held, and
// a yoke released with the unit deleted while a forward to it waits ends at
// once (that wait cut short, the deleted unit touched no more). A caller
// that did wait is let go (the unit answers) before the test fails.
TEST_F(RotavexTest, AHeldYokedUnitHoldsUpNobody) {
  const auto returns = [this](std::future<bool>& call) {
    const bool returned = call.wait_for(jex::test::kWaitTimeout) == std::future_status::ready;
    emuSecond.pod().Hold(false);
    return returned && call.get();
  };
  second->GetPacketEngine()->replyTimeout = 120000;  // silent for as long as the test holds it
  emuSecond.pod().Hold(true);
  auto drive = std::async(std::launch::async, [&] {
    if (!first->SetYokedUnit(second.get(), false)) return false;
    for (uint16_t speed : {10, 20, 30, 40, 50})
      if (first->SetMotorSpeed(speed) != kPodOk) return false;
    return first->SetMotorState(1) == kPodOk && first->SetYokedUnit(nullptr, false);
  });
  ASSERT_TRUE(returns(drive)) << "the leader's caller waited for the yoked unit";
  EXPECT_EQ(emuFirst.unit->GetMotor().speed, 50);

  // Yoked again, held, and deleted while the yoking waits for it.
  emuSecond.pod().Hold(true);
  const int modes = emuSecond.pod().CountReceived("SetMode");
  ASSERT_TRUE(first->SetYokedUnit(second.get(), false));
  ASSERT_TRUE(emuSecond.pod().WaitForReceived("SetMode", modes + 1, 30s));
  auto release = std::async(std::launch::async, [&] { return first->SetYokedUnit(nullptr, true); });
  ASSERT_TRUE(returns(release)) << "the release waited for the yoked unit";
  second.release();  // deleted with the yoke
  EXPECT_EQ(first->SetMotorState(0), kPodOk);
}

// A yoked unit that does not take a motor state: the run log names it (the
// packet engine's line and the yoke's, told once); once it is heard again
// it holds what the leader holds.
TEST_F(RotavexTest, WhatTheYokedUnitDidNotTakeIsToldOnceAndItCatchesUpWhenHeard) {
  Yoke();
  CapturedLog log;
  const std::string yoked = "yoked 5790 (" + emuSecond.serial + ")";
  second->GetPacketEngine()->replyTimeout = 50;
  emuSecond.pod().RefuseNext("SetMotorState", -1);
  ASSERT_EQ(first->SetMotorSpeed(30), kPodOk);
  ASSERT_EQ(first->SetMotorState(1), kPodOk);
  ASSERT_TRUE(WaitUntil([&] { return log.Count("The " + yoked + " did not take the motor on:") == 1; })) << log.Text();
  EXPECT_EQ(log.Count("Packet engine: the " + yoked + " did not answer \"SetMotorState\" within"), 1) << log.Text();
  // Meanwhile what follows goes unwaited, and is not told again.
  const int states = emuSecond.pod().CountReceived("SetMotorState");
  ASSERT_EQ(first->SetMotorState(0), kPodOk);
  ASSERT_EQ(first->SetMotorState(1), kPodOk);
  ASSERT_TRUE(emuSecond.pod().WaitForReceived("SetMotorState", states + 2, 30s));
  EXPECT_EQ(log.Count("did not take"), 1) << log.Text();
  EXPECT_EQ(emuSecond.unit->GetMotor().state, 0) << "it refused them all";

  // It answers again: its next packet (an answer here) brings it the leader's record.
  emuSecond.pod().RefuseNext("SetMotorState", 0);
  second->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;
  uint16_t speed = 0;
  ASSERT_EQ(second->GetMotorSpeed(&speed), kPodOk);
  EXPECT_TRUE(SecondHolds(1, 30));
}

// The yoked unit silent until its watchdog reconnects it: its restore gives
// it what the leader holds now. The state: the motor on from User Set, off
// from Rule Trigger's decision (sent, as the engine sends it), then User Set
// again, which sends nothing. The speed: changed while its link is cut.
TEST_F(RotavexTest, AYokedUnitReconnectedByItsWatchdogHoldsWhatTheLeaderHolds) {
  Yoke();
  CapturedLog log;
  ASSERT_EQ(first->SetMotorSpeed(10), kPodOk);
  ASSERT_EQ(first->SetMotorState(1), kPodOk);
  ASSERT_TRUE(SecondHolds(1, 10));
  ASSERT_TRUE(first->SendMotorOff());
  first->SetMotorStateField(0);
  ASSERT_TRUE(SecondHolds(0, 10));
  ASSERT_NO_FATAL_FAILURE(SilentUntilReconnected(log, [] {}));
  for (const auto& sent : emuSecond.pod().ReceivedValues("SetMotorState")) EXPECT_EQ(sent.at(0).integer, 0);
  EXPECT_TRUE(SecondHolds(0, 10));

  ASSERT_NO_FATAL_FAILURE(SilentUntilReconnected(log, [&] { ASSERT_EQ(first->SetMotorSpeed(30), kPodOk); }));
  for (const auto& sent : emuSecond.pod().ReceivedValues("SetMotorSpeed")) EXPECT_EQ(sent.at(0).integer, 30);
  EXPECT_TRUE(SecondHolds(0, 30));
}

// The leader on at 0 % after 10 %: however the yoked unit is brought into
// line, it holds 0 % and the motor on, under PC control, also when it came
// back in manual mode (set by hand during its silence, as after a loss of
// power: the emulated unit keeps its mode over a cut link). Meanwhile it
// was left off at 60 %, so that only what brings it into line gives it
// the leader's motor.
struct IntoLine {
  enum Way { kYoking, kWatchdog, kHeardAgain };
  const char* name;
  Way way;
  uint8_t modeMeanwhile;
};

void PrintTo(const IntoLine& way, std::ostream* out) { *out << way.name; }

class RotavexIntoLineTest : public RotavexTest, public ::testing::WithParamInterface<IntoLine> {};

TEST_P(RotavexIntoLineTest, TheYokedUnitHoldsTheLeadersSpeedAt0UnderPcControl) {
  const IntoLine& c = GetParam();
  CapturedLog log;
  Motor meanwhile;
  meanwhile.speed = 60;
  meanwhile.mode = c.modeMeanwhile;
  const auto leaderOnAt0 = [&] {
    ASSERT_EQ(first->SetMotorSpeed(10), kPodOk);
    ASSERT_EQ(first->SetMotorState(1), kPodOk);
    ASSERT_EQ(first->SetMotorSpeed(0), kPodOk);
  };
  if (c.way == IntoLine::kYoking) {
    ASSERT_NO_FATAL_FAILURE(leaderOnAt0());
    emuSecond.unit->SetMotor(meanwhile);
    ASSERT_TRUE(first->SetYokedUnit(second.get(), false));
  } else {
    Yoke();
    ASSERT_NO_FATAL_FAILURE(leaderOnAt0());
    ASSERT_TRUE(SecondHolds(1, 0));
    const auto silent = [&] { emuSecond.unit->SetMotor(meanwhile); };
    if (c.way == IntoLine::kWatchdog) {
      ASSERT_NO_FATAL_FAILURE(SilentUntilReconnected(log, silent));
    } else {
      ASSERT_NO_FATAL_FAILURE(SilentUntilHeardAgain(log, silent));
    }
  }
  EXPECT_TRUE(SecondHolds(1, 0)) << "it holds " << emuSecond.unit->GetMotor().speed << " %, state "
                                 << emuSecond.unit->GetMotor().state;
  // PC control goes before the speed.
  EXPECT_EQ(emuSecond.unit->GetMotor().mode, 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, RotavexIntoLineTest,
                         ::testing::Values(IntoLine{"YokedInManualMode", IntoLine::kYoking, 0},
                                           IntoLine{"RestoredByItsWatchdog", IntoLine::kWatchdog, 1},
                                           IntoLine{"RestoredInManualMode", IntoLine::kWatchdog, 0},
                                           IntoLine{"HeardAgain", IntoLine::kHeardAgain, 1},
                                           IntoLine{"HeardAgainInManualMode", IntoLine::kHeardAgain, 0}),
                         [](const ::testing::TestParamInfo<IntoLine>& row) { return std::string(row.param.name); });

// Before the leader's speed is known the yoking sends none (the state goes
// last); the first speed it holds, a reading of 0 % too, follows.
TEST_F(RotavexTest, BeforeTheLeadersSpeedIsKnownTheYokingSendsNoneAndItsFirstReadingFollows) {
  Motor stopped;
  stopped.speed = 0;
  emuFirst.unit->SetMotor(stopped);
  ASSERT_TRUE(first->SetYokedUnit(second.get(), false));
  ASSERT_TRUE(emuSecond.pod().WaitForReceived("SetMotorState", 1, 30s));
  EXPECT_EQ(emuSecond.pod().CountReceived("SetMotorSpeed"), 0);
  uint16_t speed = 1;
  ASSERT_EQ(first->GetMotorSpeed(&speed), kPodOk);
  ASSERT_EQ(speed, 0);
  EXPECT_TRUE(SecondHolds(0, 0)) << "it holds " << emuSecond.unit->GetMotor().speed << " %";
}

TEST_F(RotavexTest, BaudRateAndTimeOutsAroundBootLoadMode) {
  first->EnterBootloadMode();
  EXPECT_TRUE(first->IsInBootloadMode());
  EXPECT_EQ(emuFirst.usb->GetLineSettings().baudRate, 9600);
  EXPECT_EQ(first->GetPacketEngine()->replyTimeout.load(), 50);
  uint8_t mode = 0;
  EXPECT_EQ(first->GetMode(&mode), kPodTimeout) << "the unit's firmware hears nothing at 9,600";
  first->LeaveBootloadMode();
  EXPECT_EQ(emuFirst.usb->GetLineSettings().baudRate, 19200);
  EXPECT_EQ(first->GetPacketEngine()->replyTimeout.load(), 500);
  first->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;  // a loaded machine answers later
  EXPECT_EQ(first->GetMode(&mode), kPodOk);

  // A reopened link comes back at the rate in use, and so does the restore.
  first->EnterBootloadMode();
  ASSERT_TRUE(first->ReopenConnection());
  EXPECT_EQ(emuFirst.usb->GetLineSettings().baudRate, 9600);
  first->RestoreState();
  EXPECT_EQ(emuFirst.usb->GetLineSettings().baudRate, 9600);
  first->LeaveBootloadMode();
  ASSERT_TRUE(first->ReopenConnection());
  EXPECT_EQ(emuFirst.usb->GetLineSettings().baudRate, 19200);

  const PodDevicePtr<Rotavex> unconnectedOwner = MakePodDevice<Rotavex>(nullptr);
  Rotavex& unconnected = *unconnectedOwner;
  unconnected.EnterBootloadMode();
  EXPECT_EQ(unconnected.GetPacketEngine()->replyTimeout.load(), 50);
}

// A whole firmware upload: "Bootload" at 19,200, the records at 9,600, back.
TEST_F(RotavexTest, FirmwareUploadRunsAtTheBootLoadersRate) {
  jex::test::TempDir dir;
  const std::string file = dir.File("unit.hex");
  std::ofstream(file) << ":0400000001020304F2\n:0400040005060708DE\n:00000001FF\n";
  PodBootloader& loader = first->GetBootloader()->GetLoader();
  loader.bootloadPauseMs = 5;
  loader.recordPauseMs = 1;
  // Each record's answer is waited for three reply time-outs: 150 ms as
  // built, which a packet thread held on a loaded machine overran.
  first->bootloadReplyTimeout = jex::test::kReplyWaitMs;
  ASSERT_TRUE(first->StartBootload(file, false));
  ASSERT_TRUE(WaitUntil(
      [&] {
        return emuFirst.unit->GetBootLoader().BootloadCount() == 1 && loader.GetStatus() != PodBootloader::kRunning;
      },
      10000ms));
  EXPECT_EQ(loader.GetStatus(), PodBootloader::kDone) << PodBootloader::GetStatusText(loader.GetStatus());
  EXPECT_EQ(emuFirst.unit->GetBootLoader().Records().size(), 3u);
  EXPECT_EQ(emuFirst.unit->GetWorkingBaudRate(), 19200);
  // The upload reports its end before the link is switched back.
  EXPECT_TRUE(WaitUntil([&] { return emuFirst.usb->GetLineSettings().baudRate == 19200; }));
  EXPECT_TRUE(WaitUntil([&] { return first->GetPacketEngine()->replyTimeout.load() == 500; }));
  first->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;  // a loaded machine answers later
  uint8_t mode = 0;
  EXPECT_EQ(first->GetMode(&mode), kPodOk);
}

TEST(RotavexRateTest, HearsNothingAtTheAcquisitionUnitsRate) {
  Emulated5790Unit emu;
  const PodDevicePtr<Rotavex> unitOwner = MakePodDevice<Rotavex>(OpenFtdi(emu.usb, 250000));
  Rotavex& unit = *unitOwner;
  Shorten(unit, 30);
  EXPECT_EQ(unit.SetMotorState(1), kPodTimeout);
  EXPECT_EQ(emu.unit->GetMotor().state, 0);
  EXPECT_EQ(emu.pod().Received().size(), 0u);
}

}  // namespace
