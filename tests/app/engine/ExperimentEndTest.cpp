// What the end of an experiment leaves the outputs at, and what the run log
// says of them: the TTL line as an emulated 5730 reports it, with faults on
// the wire (a late answer, held and repeated answers, lost frames, a cancel,
// a unit that stops answering), and the 5790's motor as emulated units
// answer the motor off.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/engine/EndReports.h"
#include "app/engine/EngineFixture.h"
#include "app/engine/EngineInside.h"
#include "app/engine/PodUnits.h"
#include "core/pod/PodCancel.h"
#include "core/pod/PodWaitWatch.h"
#include "core/util/LogWriter.h"
#include "podsim/Emulated5790.h"
#include "support/FileBytes.h"
#include "support/HangWatchdog.h"
#include "units/Rotavex.h"

using namespace engine_test;
using namespace std::chrono_literals;

namespace {

// A reply time-out no wait of these tests comes near: only an answer ends a
// wait given it, and a wait that ran out would fail the test by its time.
constexpr int kUnreachedReplyMs = 600000;
// The longest an end may take once every answer it needs can come; a wait
// of kUnreachedReplyMs for an answer counted to another write would pass it.
constexpr auto kEndWithin = jex::test::kWokenWithin;

// The run log of one test, read back at its end.
class RunLog {
 public:
  RunLog() : path_(dir_.File("run.log")) { LogWriter::Instance().AttachFile(std::fopen(path_.c_str(), "w")); }
  ~RunLog() { LogWriter::Instance().Close(); }
  // Its lines that contain `part`, the time stamps left out.
  std::vector<std::string> Lines(const std::string& part) {
    LogWriter::Instance().Close();
    std::istringstream log(jex::test::ReadFileBytes(path_));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
      const size_t at = line.find(part);
      if (at != std::string::npos) lines.push_back(line.substr(at));
    }
    return lines;
  }

 private:
  jex::test::TempDir dir_;
  std::string path_;
};

// An emulated 5790 on the emulated USB, and the device class on it.
struct EmulatedRotor {
  EmulatedRotor() : unit(std::make_shared<podsim::Emulated5790>()) {
    static std::atomic<int> next{0};
    usb = podsim::AddEmulatedDevice(unit, std::to_string(579000 + ++next));
  }
  ~EmulatedRotor() { jex::ftdi::emulation::RemoveDevice(usb); }
  podsim::EmulatedPod& pod() { return unit->GetPod(); }
  uint16_t Motor() const { return unit->GetMotor().state; }
  // Waits (`replyMs` a try) as the engine's units wait, at the unit's rate.
  PodDevicePtr<Rotavex> Open(int replyMs) {
    FTDI_ConnectionSettings settings(usb->GetDescription(), usb->GetSerialNumber(), Rotavex::kBaudRate);
    auto device = MakePodDevice<Rotavex>(std::make_unique<FTDI_IOConnection>(&settings));
    device->GetPacketEngine()->pollInterval = 2;
    device->GetPacketEngine()->replyTimeout = replyMs;
    return device;
  }

  std::shared_ptr<podsim::Emulated5790> unit;
  std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> usb;
};

// A question to a 5790 left unanswered while the test holds the unit: the
// question's turn on the unit's packet engine stays taken until LetGo (or
// the holder's end, on every way out of a test).
class TurnHolder {
 public:
  explicit TurnHolder(podsim::EmulatedPod& pod) : pod_(pod) {}
  ~TurnHolder() { LetGo(); }
  void Take(Rotavex& device) {
    device.GetPacketEngine()->replyTimeout = kUnreachedReplyMs;
    pod_.Hold(true);
    const int asked = pod_.CountReceived("GetMotorSpeed");
    asker_ = std::thread([&device] {
      uint16_t speed = 0;
      device.GetMotorSpeed(&speed);
    });
    ASSERT_TRUE(pod_.WaitForReceived("GetMotorSpeed", asked + 1, 30s));
  }
  void LetGo() {
    if (!asker_.joinable()) return;
    pod_.Hold(false);
    asker_.join();
  }

 private:
  podsim::EmulatedPod& pod_;
  std::thread asker_;
};

class ExperimentEndTest : public ExperimentEngineTest {
 protected:
  // An end left running by a failed check is not waited for as long as its
  // unanswered waits would hold it.
  void TearDown() override {
    if (!ender_.joinable()) return;
    jex::test::HangWatchdog watch("an end left running", std::chrono::seconds(60));
    ender_.join();
  }

  // Ends the experiment on a thread of its own, under `token_`.
  void BeginEnd() {
    ender_ = std::thread([this] {
      PodCancelScope scope(token_);
      engine_->EndExperiment();
      ended_ = std::chrono::steady_clock::now();
    });
  }
  // When the end returned. An end that waits for an answer that never
  // comes ends the test program with a message.
  std::chrono::steady_clock::time_point FinishEnd() {
    jex::test::HangWatchdog watch("the end", std::chrono::seconds(120));
    ender_.join();
    return ended_;
  }
  // An experiment without a 5790 whose TTL levels (pulses of a second, or
  // the decision as a level) reach Line(), its replies waited for `replyMs`;
  // `sending` runs as each level is about to go out.
  void StartOnTheLine(bool pulses, int replyMs, std::function<void(uint8_t)> sending = nullptr) {
    ExperimentSetup setup = NewSetup(false, true);
    if (sending) acquisition_->SetTtlSendingHook(std::move(sending));
    engine_->SetTtlPulseSettings(pulses, false, 1000);
    ASSERT_TRUE(engine_->NewExperiment(setup).started);
    lineDevice_->GetPacketEngine()->replyTimeout = replyMs;
  }
  int LineCount(const char* command) { return Line().pod().CountReceived(command); }
  // A new engine whose experiment has the decision on as a level on Line()
  // (StartOnTheLine's other arguments); `sent` receives how many levels the
  // unit received.
  void StartWithTheLineOn(int* sent, int replyMs, std::function<void(uint8_t)> sending = nullptr) {
    log_ = std::make_shared<UnitLog>();
    MakeEngine(false);
    StartOnTheLine(false, replyMs, std::move(sending));
    FeedSleepEpoch();  // the decision goes on, and the tick sends it
    engine_->OnDisplayTimer();
    ASSERT_TRUE(Line().Level(TtlSends()));
    *sent = LineCount("SetTTLOut");
  }

  PodCancelToken token_;
  std::thread ender_;
  std::chrono::steady_clock::time_point ended_;
};

const char* const kSentAgainAndTaken =
    "The TTL line of the acquisition unit reported level 1 after its off level (0) was sent at the end of the "
    "experiment; the off level was sent again, and the unit reports it.";

// The pulse's start is answered late (the unit busy), after its reply
// time-out, and the off level's frame is lost: the late answer is no answer
// to the off level. The unit reports the pulse's level after the off level,
// which goes out again as a write of its own, and the unit then reports it;
// the end waited for no reply time-out.
TEST_F(ExperimentEndTest, ALateAnswerToAPulseStartDoesNotHideALostOffLevel) {
  RunLog log;
  StartOnTheLine(true, 50);
  Line().pod().Hold(true);
  FeedSleepEpoch();  // the decision goes on: a pulse starts, its answer held with the unit
  ASSERT_TRUE(Line().Level(TtlSends()));
  const int sent = LineCount("SetTTLOut");
  std::this_thread::sleep_for(100ms);  // the end comes once the start's answer is overdue
  lineDevice_->GetPacketEngine()->replyTimeout = kUnreachedReplyMs;
  Line().pod().RefuseNext("SetTTLOut");
  BeginEnd();
  ASSERT_TRUE(Line().pod().WaitForReceived("SetTTLOut", sent + 1, 30s));  // the off level, lost
  const auto released = std::chrono::steady_clock::now();
  Line().pod().Hold(false);
  EXPECT_LT(FinishEnd() - released, kEndWithin) << "the end waited for an answer counted to another write";
  EXPECT_FALSE(Line().unit->GetTtlOut());
  EXPECT_EQ(LineCount("SetTTLOut"), sent + 2);
  EXPECT_EQ(LineCount("GetTTLOut"), 2);
  EXPECT_EQ(log.Lines("The TTL line"), std::vector<std::string>{kSentAgainAndTaken});
}

// A pulse's end is lost, and the experiment ends 100 ms or 1 s later, well
// within that level's reply time-out: the off level's own answer is not
// taken for the lost one's, and the unit's report of its off level leaves
// no doubt in the log.
TEST_F(ExperimentEndTest, AnOffLevelAfterALostPulseEndIsTakenAsTheUnitReportsIt) {
  for (const auto gap : {100ms, 1000ms}) {
    SCOPED_TRACE(gap.count());
    RunLog log;
    MakeEngine(false);
    StartOnTheLine(true, 20000);
    FeedSleepEpoch();  // a pulse starts
    ASSERT_TRUE(Line().Level(TtlSends()));
    Line().pod().RefuseNext("SetTTLOut");
    Advance(1.0);
    ASSERT_TRUE(engine_->EndPulseIfDue());
    ASSERT_TRUE(Line().Level(TtlSends())) << "the pulse's end was not lost";
    std::this_thread::sleep_for(gap);
    const auto begun = std::chrono::steady_clock::now();
    BeginEnd();
    EXPECT_LT(FinishEnd() - begun, kEndWithin) << "the end waited for an answer counted to the lost level";
    EXPECT_FALSE(Line().unit->GetTtlOut());
    EXPECT_EQ(log.Lines("The TTL line"), std::vector<std::string>{});
  }
}

// Levels in flight as the experiment ends: the first one's answer comes
// twice, every answer 0.3 s late, and the third level's frame (the off
// level) is lost. The repeated answer shifts nothing the end goes by.
TEST_F(ExperimentEndTest, ARepeatedAnswerAndHeldAnswersDoNotPassALostOffLevelAsTaken) {
  RunLog log;
  StartOnTheLine(false, kUnreachedReplyMs);
  FeedSleepEpoch();  // the decision goes on
  Line().pod().AnswerTwice("SetTTLOut");
  Line().pod().SetReplyDelay(300ms);
  const int before = LineCount("SetTTLOut");
  engine_->OnDisplayTimer();
  engine_->OnDisplayTimer();
  ASSERT_TRUE(Line().pod().WaitForReceived("SetTTLOut", before + 2, 30s));
  ASSERT_TRUE(Line().unit->GetTtlOut());
  Line().pod().RefuseNext("SetTTLOut");
  const auto begun = std::chrono::steady_clock::now();
  BeginEnd();
  EXPECT_LT(FinishEnd() - begun, kEndWithin);
  EXPECT_FALSE(Line().unit->GetTtlOut());
  EXPECT_EQ(LineCount("SetTTLOut"), before + 4);
  EXPECT_EQ(log.Lines("The TTL line"), std::vector<std::string>{kSentAgainAndTaken});
}

// The window closes during the end (its worker's waits are cut short): the
// off level goes out all the same, also the second one, and the log says it
// was sent and not confirmed, not "cancelled".
TEST_F(ExperimentEndTest, ACancelledEndSaysTheOffLevelWentOutUnconfirmed) {
  struct Case {
    const char* what;
    bool lostFirst;  // the first off level's frame is lost: the unit reports level 1
    int replyMs;     // only the cancel ends the wait of the first
    const char* told;
  };
  const Case cases[] = {
      {"cancelled while the unit is asked", false, kUnreachedReplyMs,
       "The TTL line of the acquisition unit may not be at its off level (0) after the experiment: the off level "
       "was sent; not confirmed: the end was cut short."},
      {"cancelled once the unit reported the level", true, jex::test::kReplyWaitMs,
       "The TTL line of the acquisition unit may not be at its off level (0) after the experiment: the unit "
       "reported level 1 after the off level, which was sent again; not confirmed: the end was cut short."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunLog log;
    token_.Reset();
    int sent = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithTheLineOn(&sent, c.replyMs));
    if (c.lostFirst) {
      Line().pod().RefuseNext("SetTTLOut");
      EngineInside::State(*engine_).ttl.SetReportedHookForTesting([this](uint8_t) { token_.Cancel(); });
      BeginEnd();
    } else {
      Line().pod().Hold(true);
      BeginEnd();
      ASSERT_TRUE(Line().pod().WaitForReceived("SetTTLOut", sent + 1, 30s));  // the off level, its answer held
      token_.Cancel();
    }
    FinishEnd();
    Line().pod().Hold(false);
    ASSERT_TRUE(Line().pod().WaitForReceived("SetTTLOut", sent + (c.lostFirst ? 2 : 1), 30s));
    EXPECT_FALSE(Line().unit->GetTtlOut());
    EXPECT_EQ(log.Lines("The TTL line"), std::vector<std::string>{c.told});
    EngineInside::State(*engine_).ttl.SetReportedHookForTesting(nullptr);
    Line().pod().ClearReceived();
  }
}

// An off level the link would not take is not told as sent: the log says
// which of the end's writes went out, also when the unit reported another
// level after both.
TEST_F(ExperimentEndTest, TheTtlLineIsToldWithTheOffLevelsThatWentOut) {
  struct Case {
    const char* what;
    bool lostFirst;                // the first off level's frame is lost: the unit reports level 1
    bool firstFails, secondFails;  // the link refuses that write
    bool lineOn;                   // the line's level after the end
    bool cutAtSecond;              // the end is cut short as the second write goes out
    const char* told;
  };
  const Case cases[] = {
      {"the second write could not be sent", true, false, true, true, false,
       "The TTL line of the acquisition unit is at level 1, not its off level (0), after the experiment: the unit "
       "reported it after the off level was sent and could not be sent again."},
      {"the first write could not be sent", false, true, false, false, false,
       "The TTL line of the acquisition unit reported level 1 after its off level (0) could not be sent at the end "
       "of the experiment; the off level was sent at the second try, and the unit reports it."},
      {"neither write could be sent", false, true, true, true, false,
       "The TTL line of the acquisition unit is at level 1, not its off level (0), after the experiment: the unit "
       "reported it after the off level could not be sent and could not be sent again."},
      {"the first write could not be sent, and the end was cut short", false, true, false, false, true,
       "The TTL line of the acquisition unit may not be at its off level (0) after the experiment: the unit "
       "reported level 1 after the off level, which was sent at the second try; not confirmed: the end was cut "
       "short."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunLog log;
    token_.Reset();
    std::atomic<bool> ending{false};
    std::atomic<int> offLevels{0};
    int sent = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithTheLineOn(&sent, jex::test::kReplyWaitMs, [&](uint8_t level) {
      if (!ending.load() || level != 0) return;
      const int n = offLevels++;
      if ((n == 0 && c.firstFails) || (n == 1 && c.secondFails))
        Line().usb->FailCall(jex::ftdi::emulation::Call::kWrite, jex::ftdi::kIoError, 1);
      if (n == 1 && c.cutAtSecond) token_.Cancel();
    }));
    // No Ping is written from now on: the write made to fail is the off level's.
    lineDevice_->SetPingEnabled(false);
    ASSERT_TRUE(jex::test::WaitUntil([&] { return lineDevice_->GetWatchdog()->GetSleepForTesting() == UINT64_MAX; }));
    if (c.lostFirst) Line().pod().RefuseNext("SetTTLOut");
    ending = true;
    BeginEnd();
    FinishEnd();
    EXPECT_EQ(offLevels.load(), 2);
    EXPECT_EQ(LineCount("GetTTLOut"), c.cutAtSecond ? 1 : 2);  // a question cut short before it went out
    EXPECT_EQ(LineCount("SetTTLOut"), sent + !c.firstFails + !c.secondFails);
    EXPECT_EQ(Line().unit->GetTtlOut(), c.lineOn);
    EXPECT_EQ(log.Lines("The TTL line"), std::vector<std::string>{c.told});
    Line().usb->ClearFailures();
    Line().pod().ClearReceived();
  }
}

// A 5730 that stops answering: the off level goes out once, the unit is
// asked once, and everything the end may wait for (the question, streaming
// off as the unit goes) stays within two reply time-outs, also when the
// unit falls silent as the end begins; one known not to answer is given the
// short wait. The log says how long the unit was given.
TEST_F(ExperimentEndTest, AUnitThatStopsAnsweringHoldsTheEndNoLongerThanTwoReplyTimeOuts) {
  constexpr int kReplyMs = 500;  // shorter than it takes to take a unit for silent
  struct Case {
    const char* what;
    bool knownSilent;
    int asked;  // the question's wait
  };
  const Case cases[] = {
      {"falls silent as the end begins", false, kReplyMs},
      {"silent for a while before", true, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunLog log;
    MakeEngine(false);
    ExperimentSetup setup;
    PodDevicePtr<Tamsel1740> device = Line().Open();
    Tamsel1740* unit = device.get();                // the engine's until the end
    device->GetWatchdog()->pokeInterval = 600000;  // no "Stream" sent again while it is silent
    setup.acquisition = MakeAcquisitionUnit(std::move(device));
    setup.filePath = dir_.File("silent.edf");
    setup.epochLength = 1.0;
    ASSERT_TRUE(engine_->NewExperiment(setup).started);
    ASSERT_TRUE(Line().pod().WaitForReceived("Stream", 1, 30s));
    unit->GetPacketEngine()->replyTimeout = kReplyMs;
    const int sent = LineCount("SetTTLOut");
    Line().unit->SetSilent(true);
    if (c.knownSilent) {
      ASSERT_TRUE(jex::test::WaitUntil([&] { return engine_->ReadDisplay().acquisitionSilent; }));
    }
    PodWaitWatch::Clear();
    PodWaitWatch::WatchThread(std::this_thread::get_id());
    engine_->EndExperiment();
    PodWaitWatch::WatchThread(std::thread::id());
    int64_t waits = 0;
    for (const PodWaitRecord& wait : PodWaitWatch::Records()) waits += wait.boundMs;
    EXPECT_LE(waits, 2 * kReplyMs) << PodWaitWatch::Count() << " waits";
    // The unit's deletion switched streaming off last: everything before it has arrived.
    ASSERT_TRUE(Line().pod().WaitForReceived("Stream", 2, 30s));
    EXPECT_EQ(LineCount("SetTTLOut"), sent + 1);
    EXPECT_EQ(LineCount("GetTTLOut"), 1);
    EXPECT_EQ(log.Lines("The TTL line"),
              std::vector<std::string>{"The TTL line of the acquisition unit may not be at its off level (0) after "
                                       "the experiment: the off level was sent, but the unit did not answer "
                                       "\"GetTTLOut\" within " +
                                       std::to_string(c.asked) + " ms."});
    Line().unit->SetSilent(false);
    Line().pod().ClearReceived();
  }
}

// The end's line tells what the end left the 5790's motor at: switched off
// once the unit (and its yoked unit) answered the motor off, otherwise which
// one did not answer within how long, with the motor as the unit has it. An
// end cut short still switches every motor off: a motor off whose wait the
// cut ended goes out again unwaited, the yoked unit's too when the cut comes
// while its motor off waits for its turn, after the unit answered.
TEST_F(ExperimentEndTest, TheEndTellsTheMotorAsThe5790sAnsweredTheMotorOff) {
  enum class Fault { kNone, kNotTaken, kKnownSilent, kYokeNotTaken, kCutShort, kCutShortBeforeTheYoke };
  struct Case {
    const char* what;
    Fault fault;
    bool yoke;
    const char* told;
    bool unitOff, yokeOff;  // the motors after the end
  };
  const Case cases[] = {
      {"answered", Fault::kNone, false, "the 5790's motor switched off", true, true},
      {"answered by both", Fault::kNone, true, "the 5790's motor and that of %Y switched off", true, true},
      {"not taken at the end", Fault::kNotTaken, false,
       "the 5790 did not answer the motor off within 400 ms: its motor may still run", false, true},
      {"not taken, with a yoked unit", Fault::kNotTaken, true,
       "the 5790 did not answer the motor off within 400 ms: its motor may still run (that of %Y switched off)",
       false, true},
      {"silent for a while before", Fault::kKnownSilent, false,
       "the 5790 did not answer the motor off within 200 ms: its motor may still run", false, true},
      {"the yoked unit does not take it", Fault::kYokeNotTaken, true,
       "the 5790's motor switched off; %Y did not answer the motor off within 400 ms: its motor may still run",
       true, false},
      {"the end cut short", Fault::kCutShort, false,
       "the 5790's motor off was not confirmed (the end was cut short): its motor may still run", true, true},
      {"the end cut short, with a yoked unit", Fault::kCutShort, true,
       "the 5790's motor off was not confirmed (the end was cut short): its motor and that of %Y may still run",
       true, true},
      {"the end cut short once the unit answered, before its yoked unit's turn", Fault::kCutShortBeforeTheYoke, true,
       "the 5790's motor switched off; the motor off of %Y was not confirmed (the end was cut short): its motor "
       "may still run",
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeEngine(false);
    token_.Reset();
    EmulatedRotor rotor, yoked;
    PodDevicePtr<Rotavex> leader = rotor.Open(jex::test::kReplyWaitMs);
    Rotavex* unit = leader.get();  // the engine's until the end
    PodDevicePtr<Rotavex> follower;  // outlives the leader, as the dialog's yoke does
    TurnHolder turn{yoked.pod()};
    if (c.yoke) {
      follower = yoked.Open(jex::test::kReplyWaitMs);
      ASSERT_TRUE(leader->SetYokedUnit(follower.get(), false));
    }
    ExperimentSetup setup = NewSetup(false);
    setup.deprivation = MakeDeprivationUnit(std::move(leader));
    ASSERT_TRUE(engine_->NewExperiment(setup).started);
    FeedSleepEpoch();  // the decision goes on
    engine_->OnDisplayTimer();
    ASSERT_TRUE(jex::test::WaitUntil([&] { return rotor.Motor() == 1 && (!c.yoke || yoked.Motor() == 1); }));
    // The answers to the motor on have come (each unit answers in order): a
    // late one is not there to be taken for a motor off's.
    uint16_t speed = 0;
    ASSERT_EQ(unit->GetMotorSpeed(&speed), kPodOk);
    if (c.yoke) {
      // The speed read is passed on to the yoked unit: asked after it, that
      // unit has answered all it was sent.
      ASSERT_TRUE(yoked.pod().WaitForReceived("SetMotorSpeed", 1, 30s));
      ASSERT_EQ(follower->GetMotorSpeed(&speed), kPodOk);
    }
    // A unit that does not take the motor off is given 4 x 100 ms.
    switch (c.fault) {
      case Fault::kNone: break;
      case Fault::kNotTaken:
        unit->GetPacketEngine()->replyTimeout = 100;
        rotor.pod().RefuseNext("SetMotorState", -1);
        break;
      case Fault::kKnownSilent:
        unit->GetPacketEngine()->replyTimeout = 100;
        rotor.pod().RefuseNext("SetMotorState", -1);
        rotor.pod().SetSilent(true);
        engine_->ApplyMotorMode(kMotorModeRuleTrigger);  // its waited "SetMode" goes unanswered
        ASSERT_TRUE(jex::test::WaitUntil([&] { return !engine_->IsDeprivationUnitAnswering(); }));
        break;
      case Fault::kYokeNotTaken:
        follower->GetPacketEngine()->replyTimeout = 100;
        yoked.pod().RefuseNext("SetMotorState", -1);
        break;
      case Fault::kCutShort: rotor.pod().Hold(true); break;
      case Fault::kCutShortBeforeTheYoke: {
        ASSERT_NO_FATAL_FAILURE(turn.Take(*follower));
        break;
      }
    }
    const int motorOffs = rotor.pod().CountReceived("SetMotorState");
    const int yokeMotorOffs = yoked.pod().CountReceived("SetMotorState");
    BeginEnd();
    if (c.fault == Fault::kCutShort) {
      ASSERT_TRUE(rotor.pod().WaitForReceived("SetMotorState", motorOffs + 1, 30s));
      token_.Cancel();
    } else if (c.fault == Fault::kCutShortBeforeTheYoke) {
      // The unit answered; its motor off to the yoked unit waits for that unit's turn.
      ASSERT_TRUE(jex::test::WaitUntil(
          [&] { return follower->GetPacketEngine()->GetWaitingTransactionCountForTesting() == 1; }));
      ASSERT_EQ(rotor.Motor(), 0);
      token_.Cancel();
    }
    FinishEnd();
    rotor.pod().Hold(false);
    if (c.yoke) {
      turn.LetGo();
      // Answered once the yoked unit has taken all that was sent to it
      // before, within the usual wait (a row shortened it for the motor off).
      follower->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;
      ASSERT_EQ(follower->GetMotorSpeed(&speed), kPodOk);
      if (c.fault == Fault::kCutShort || c.fault == Fault::kCutShortBeforeTheYoke) {
        EXPECT_EQ(yoked.pod().CountReceived("SetMotorState"), yokeMotorOffs + 1);
      }
    }
    ASSERT_TRUE(engine_->GetLastMotorOff());
    // The log names the yoked unit by its serial number.
    std::string told = c.told;
    if (const size_t at = told.find("%Y"); at != std::string::npos)
      told.replace(at, 2, "the yoked 5790 (" + yoked.usb->GetSerialNumber() + ")");
    EXPECT_EQ(DescribeMotorOff(*engine_->GetLastMotorOff()), told);
    EXPECT_EQ(rotor.Motor() == 0, c.unitOff);
    if (c.yoke) {
      EXPECT_EQ(yoked.Motor() == 0, c.yokeOff);
    }
  }
}

}  // namespace
