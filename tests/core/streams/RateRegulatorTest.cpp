#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/streams/RateRegulator.h"

namespace {

// A wall clock that moves only when the script says so, in whole microseconds
// from an arbitrary start, so the times are exact.
struct ScriptedClock {
  int64_t micros = 0;
  static constexpr int64_t kStart = 1700000000;
  static cpHighTime Read(void* self) { return static_cast<ScriptedClock*>(self)->Now(); }
  cpHighTime Now() const { return cpHighTime(kStart + micros / 1000000, static_cast<double>(micros % 1000000) / 1e6); }
};

double Seconds(const cpHighTime& t) {
  return static_cast<double>(t.GetSeconds() - ScriptedClock::kStart) + t.GetFraction();
}

struct Harness {
  ScriptedClock clock;
  RateRegulator regulator{&ScriptedClock::Read, &clock};
  std::vector<double> stamps;  // seconds since the clock's start

  // Advances the wall clock by `stepMicros` and takes one stamp, `count` times.
  void Events(int count, int64_t stepMicros) {
    for (int i = 0; i < count; ++i) {
      clock.micros += stepMicros;
      stamps.push_back(Seconds(regulator.NextTimeStamp()));
    }
  }
  double Wall() const { return static_cast<double>(clock.micros) / 1e6; }
  // Runs a first window at 100 Hz that ends without a control step, and the
  // restart that follows it; returns the wall time of the restart.
  double FirstWindowAt100Hz() {
    regulator.SetRate(100);
    Events(1001, 10000);
    EXPECT_FALSE(regulator.IsFirstWindow());
    Events(1, 10000);
    EXPECT_DOUBLE_EQ(stamps.back(), Wall()) << "restart after the first window";
    return Wall();
  }
  // A window of 1001 events in 10.5 s whose sample clock ends `lead` seconds
  // ahead of the wall, controlled at rate 100 (the period is set so that 1000
  // steps cover 10.5 s plus the lead, then the nominal rate is put back).
  void WindowWithLead(double lead) {
    const double restart = FirstWindowAt100Hz();
    regulator.SetRate(1.0 / ((10.5 + lead) / 1000.0));
    Events(1000, 9900);
    regulator.SetRate(100);
    clock.micros = static_cast<int64_t>(std::llround((restart + 10.5) * 1e6));
    stamps.push_back(Seconds(regulator.NextTimeStamp()));
  }
};

struct Script {
  const char* name;
  std::function<void(Harness&)> run;
};

TEST(RateRegulator, ScriptedClocks) {
  const std::vector<Script> scripts = {
      {"steady 250 Hz: one period per event, first window ends without control, then restarts",
       [](Harness& h) {
         h.regulator.SetRate(250);
         h.Events(2500, 4000);
         EXPECT_TRUE(h.regulator.IsFirstWindow());
         EXPECT_EQ(h.regulator.GetEventCount(), 2500);
         h.Events(1, 4000);  // elapsed 10.004 s and 2501 events: the window ends
         EXPECT_FALSE(h.regulator.IsFirstWindow());
         EXPECT_EQ(h.regulator.GetEventCount(), 0);
         for (size_t i = 1; i < h.stamps.size(); ++i) ASSERT_NEAR(h.stamps[i] - h.stamps[i - 1], 0.004, 1e-9) << i;
         EXPECT_DOUBLE_EQ(h.regulator.GetPeriod(), 0.004);
         h.Events(1, 4000);
         EXPECT_DOUBLE_EQ(h.stamps.back(), h.Wall());
         // Controlled windows on a steady source settle on the period, with
         // the stamps about one period ahead of the wall clock.
         h.Events(20 * 2502, 4000);
         EXPECT_NEAR(h.regulator.GetPeriod(), 0.004, 1e-8);
         EXPECT_NEAR(h.stamps.back() - h.Wall(), 0.004, 0.001);
       }},
      {"a source 1% faster than its nominal rate: the period follows the true one",
       [](Harness& h) {
         h.regulator.SetRate(250);
         h.Events(30 * 2502, 3960);
         EXPECT_NEAR(h.regulator.GetPeriod(), 0.00396, 1e-7);
         EXPECT_NEAR(h.stamps.back(), h.Wall(), 0.01);
       }},
      {"a 1 s pause: the next stamp is the wall time and the window ends without control",
       [](Harness& h) {
         h.regulator.SetRate(250);
         h.FirstWindowAt100Hz();
         h.regulator.SetRate(250);
         h.Events(100, 4000);
         EXPECT_FALSE(h.regulator.IsFirstWindow());
         h.Events(1, 1000000);
         EXPECT_DOUBLE_EQ(h.stamps.back(), h.Wall());
         EXPECT_TRUE(h.regulator.IsFirstWindow());
         h.Events(1, 4000);
         EXPECT_NEAR(h.stamps.back(), h.Wall(), 1e-9);
         h.Events(2500, 4000);  // the window in progress ends here, uncontrolled
         EXPECT_FALSE(h.regulator.IsFirstWindow());
         EXPECT_DOUBLE_EQ(h.regulator.GetPeriod(), 0.004);
       }},
      {"a gap just under 0.9 s keeps counting periods",
       [](Harness& h) {
         h.regulator.SetRate(250);
         h.Events(10, 4000);
         h.Events(1, 899000);
         EXPECT_NEAR(h.stamps.back(), h.stamps[9] + 0.004, 1e-9);
       }},
      {"a lead of more than 10 s: wall time, period shortened by 10%",
       [](Harness& h) {
         h.regulator.SetRate(250);
         h.Events(3334, 1000);  // the clock gains 3 ms per event
         EXPECT_NEAR(h.stamps.back(), 3334 * 0.004, 1e-9);
         h.Events(1, 1000);  // lead 3334 x 4 ms - 3.335 s > 10 s
         EXPECT_DOUBLE_EQ(h.stamps.back(), h.Wall());
         EXPECT_DOUBLE_EQ(h.regulator.GetPeriod(), 0.9 * 0.004);
         EXPECT_DOUBLE_EQ(h.regulator.GetAcceptedPeriod(), 0.004);
         h.Events(1, 1000);
         EXPECT_NEAR(h.stamps.back(), h.stamps[h.stamps.size() - 2] + 0.0036, 1e-9);
       }},
      {"a window older than 100 s restarts at the wall time",
       [](Harness& h) {
         h.regulator.SetRate(250);
         h.Events(200, 500000);  // 100.0 s: not yet more than 100
         EXPECT_NEAR(h.stamps.back(), 200 * 0.004, 1e-9);
         h.Events(1, 500000);
         EXPECT_DOUBLE_EQ(h.stamps.back(), h.Wall());
         EXPECT_EQ(h.regulator.GetEventCount(), 0);
       }},
      {"widened limits (20 s lead, 120 s window): a 15 s lead and a 110 s window keep counting",
       [](Harness& h) {
         EXPECT_TRUE(h.regulator.SetLagLimit(20));
         EXPECT_TRUE(h.regulator.SetWindowLimit(120));
         EXPECT_FALSE(h.regulator.SetLagLimit(0));
         EXPECT_FALSE(h.regulator.SetWindowLimit(std::nan("")));
         EXPECT_DOUBLE_EQ(h.regulator.GetLagLimit(), 20);
         h.regulator.SetRate(250);
         h.Events(5000, 1000);  // 15 s ahead after 5 s
         EXPECT_NEAR(h.stamps.back(), 5000 * 0.004, 1e-9);
         Harness slow;
         slow.regulator.SetWindowLimit(120);
         slow.regulator.SetRate(250);
         slow.Events(220, 500000);  // 110 s
         EXPECT_NEAR(slow.stamps.back(), 220 * 0.004, 1e-9);
         slow.Events(21, 500000);  // 120.5 s
         EXPECT_DOUBLE_EQ(slow.stamps.back(), slow.Wall());
       }},
      {"control step at rate 100, 50 ms ahead: the three-term correction",
       [](Harness& h) {
         h.WindowWithLead(0.05);
         const double meanLead = 0.05 / 1001;
         EXPECT_NEAR(h.regulator.GetPeriod(), 0.01 - 1.01 * meanLead, 1e-12);
         EXPECT_NEAR(h.regulator.GetPeriod(), 0.0099496, 1e-7);
         EXPECT_DOUBLE_EQ(h.regulator.GetAcceptedPeriod(), h.regulator.GetPeriod());
         EXPECT_NEAR(h.stamps.back(), h.Wall() + 0.05 + h.regulator.GetPeriod(), 1e-9);
       }},
      {"control step, 2 s ahead: the correction is held to 0.9 x the accepted period",
       [](Harness& h) {
         h.WindowWithLead(2.0);
         EXPECT_NEAR(h.regulator.GetPeriod(), 0.009, 1e-12);
       }},
      {"control step, 3 s ahead: beyond the step limit the period moves by exactly the limit",
       [](Harness& h) {
         h.WindowWithLead(3.0);
         EXPECT_NEAR(h.regulator.GetPeriod(), 0.01 - 0.25 * 10.5 / 1001, 1e-12);
       }},
      {"control step, 3 s behind: the period grows by the limit",
       [](Harness& h) {
         h.WindowWithLead(-3.0);
         EXPECT_NEAR(h.regulator.GetPeriod(), 0.01 + 0.25 * 10.5 / 1001, 1e-12);
       }},
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.name);
    Harness h;
    script.run(h);
  }
}

TEST(RateRegulator, RateSetsPeriodAndWindowSize) {
  struct Case {
    double rate;
    int64_t windowEvents;
    double period;
  } cases[] = {{5, 100, 0.2}, {250, 2500, 0.004}, {1000, 10000, 0.001}, {2000, 20000, 0.0005}, {9.99, 100, 1 / 9.99}};
  for (const auto& c : cases) {
    RateRegulator r;
    EXPECT_TRUE(r.SetRate(c.rate));
    EXPECT_EQ(r.GetMinimumWindowEvents(), c.windowEvents) << c.rate;
    EXPECT_DOUBLE_EQ(r.GetPeriod(), c.period);
    EXPECT_DOUBLE_EQ(r.GetAcceptedPeriod(), c.period);
  }
  // Rates that would give an infinite or negative period are refused.
  RateRegulator r;
  r.SetRate(400);
  for (double bad : {0.0, -250.0, std::nan(""), HUGE_VAL}) {
    EXPECT_FALSE(r.SetRate(bad)) << bad;
    EXPECT_DOUBLE_EQ(r.GetPeriod(), 1.0 / 400);
    EXPECT_EQ(r.GetMinimumWindowEvents(), 4000);
  }
}

TEST(RateRegulator, ResetRestartsFromNowAndKeepsThePeriod) {
  Harness h;
  h.regulator.SetRate(250);
  h.Events(50, 1000);
  h.clock.micros += 300000;
  h.regulator.Reset();
  const double resetAt = h.Wall();
  h.Events(2, 4000);
  EXPECT_NEAR(h.stamps[50], resetAt + 0.004, 1e-9);
  EXPECT_NEAR(h.stamps[51], resetAt + 0.008, 1e-9);
  EXPECT_EQ(h.regulator.GetEventCount(), 2);
}

}  // namespace
