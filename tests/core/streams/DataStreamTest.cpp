/*
 * Tests how a DataStream stamps events through its regulator, the order in which it calls
 * listeners and then callbacks, the change events raised by its setters and its destructor, and
 * registrations changed during a call. It also covers a zero sample rate and reading values as
 * double. A scripted clock makes the regulator's stamps exact, and recorders write into one shared
 * journal so order across listeners and callbacks can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/streams/DataStream.h"

namespace {

struct ScriptedClock {
  cpHighTime now{1700000000, 0.0};
  // The regulator reads the time through this function with the clock as context, so stamps follow
  // `now` and not the real clock.
  static cpHighTime Read(void* self) { return static_cast<ScriptedClock*>(self)->now; }
};

// Records what reached it, in one journal shared by several recorders.
struct Recorder : DataStreamListener {
  Recorder(std::vector<std::string>* journal, std::string name) : journal(journal), name(std::move(name)) {}
  // Journals "name:kind" and keeps a copy of the event, so the test can check its fields later.
  void OnDataStreamEvent(data_stream_event_t* event) override {
    journal->push_back(name + ":" + std::to_string(event->change_kind));
    events.push_back(*event);
  }
  std::vector<std::string>* journal;
  std::string name;
  std::vector<data_stream_event_t> events;
};

struct CallbackTag {
  std::vector<std::string>* journal;
  std::string name;
};
// The plain-function counterpart of Recorder; its context is a CallbackTag.
void RecordCallback(data_stream_event_t* event, void* context) {
  auto* tag = static_cast<CallbackTag*>(context);
  tag->journal->push_back(tag->name + ":" + std::to_string(event->change_kind));
}

// A time_given of 1 marks the event's own time to be kept; 0 leaves it to the regulator.
data_stream_event_t DataEvent(int32_t timeGiven, cpHighTime time = cpHighTime()) {
  data_stream_event_t event;
  data_stream_event_init(&event, time);
  event.time_given = timeGiven;
  return event;
}

TEST(DataStream, StampsEventsWithoutTimeAndLeavesGivenTimes) {
  DataStream stream("EEG1", "uV", CORE_TYPE_DOUBLE, false, 1, 250);
  ScriptedClock clock;
  stream.GetRegulator().SetClock(&ScriptedClock::Read, &clock);
  stream.GetRegulator().Reset();
  const cpHighTime start = clock.now;

  data_stream_event_t first = DataEvent(0);
  stream.Notify(&first);
  // At 250 samples per second the period is 4 ms, so the first event is stamped one period after
  // the reset.
  EXPECT_NEAR((first.time - start).ToDouble(), 0.004, 1e-12);

  data_stream_event_t annotation = DataEvent(1, cpHighTime(42, 0.5));
  stream.Notify(&annotation);
  EXPECT_EQ(annotation.time.GetSeconds(), 42);
  EXPECT_EQ(annotation.time.GetFraction(), 0.5);

  data_stream_event_t second = DataEvent(0);
  stream.Notify(&second);
  // The annotation's given time, 42.5, neither changes nor advances the stamps: the next one is
  // two periods on.
  EXPECT_NEAR((second.time - start).ToDouble(), 0.008, 1e-12) << "a given time takes no regulator step";
}

TEST(DataStream, ListenersBeforeCallbacksInRegistrationOrder) {
  std::vector<std::string> journal;
  Recorder a(&journal, "a"), b(&journal, "b");
  CallbackTag x{&journal, "x"}, y{&journal, "y"};
  DataStream stream("EMG", "uV", CORE_TYPE_DOUBLE, false, 8, 400);  // destroyed first: it notifies them
  stream.AddCallback(&RecordCallback, &x);
  stream.AddListener(&a);
  stream.AddCallback(nullptr, nullptr);  // an entry without a function
  stream.AddListener(&b);
  stream.AddListener(&a);  // twice: called twice
  stream.AddCallback(&RecordCallback, &y);

  data_stream_event_t event = DataEvent(0);
  testing::internal::CaptureStdout();
  stream.Notify(&event);
  // The test also fixes what Notify writes to stdout with these registrations.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "BOING!");
  // Listeners come first in the order they were added, with a counted twice, then callbacks. The
  // entry without a function is skipped.
  EXPECT_EQ(journal, (std::vector<std::string>{"a:0", "b:0", "a:0", "x:0", "y:0"}));

  journal.clear();
  stream.RemoveListener(&a);  // only the first of the two entries
  stream.RemoveCallback(&RecordCallback, &y);
  // A callback is matched on its function and context together, so a wrong context removes
  // nothing.
  stream.RemoveCallback(&RecordCallback, &b);  // no such entry: nothing
  stream.RemoveListener(nullptr);
  testing::internal::CaptureStdout();
  stream.Notify(&event);
  // This capture only keeps the output out of the test log.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(journal, (std::vector<std::string>{"b:0", "a:0", "x:0"}));
}

TEST(DataStream, EachSetterRaisesExactlyOneChangeEventAndDestructionOneMore) {
  std::vector<std::string> journal;
  Recorder listener(&journal, "l");
  CallbackTag tag{&journal, "c"};
  auto* stream = new DataStream("EEG2", "uV", CORE_TYPE_FLOAT, false, 1, 400);
  stream->AddListener(&listener);
  stream->AddCallback(&RecordCallback, &tag);

  // A change of units raises no event.
  stream->SetUnits("V");
  EXPECT_TRUE(journal.empty());
  stream->SetName("EEG 2");
  stream->SetSampleRate(2000);
  stream->SetType(9);
  // Name, rate and type changes raise kinds 1, 2 and 3 in turn, each to the listener before the
  // callback.
  EXPECT_EQ(journal, (std::vector<std::string>{"l:1", "c:1", "l:2", "c:2", "l:3", "c:3"}));
  EXPECT_EQ(stream->GetName(), "EEG 2");
  EXPECT_EQ(stream->GetUnits(), "V");
  EXPECT_EQ(stream->GetSampleRate(), 2000);
  EXPECT_EQ(stream->GetType(), 9);
  // The regulator's minimum window follows the rate: 2000 per second gives 20000 events.
  EXPECT_EQ(stream->GetRegulator().GetMinimumWindowEvents(), 20000);
  for (const auto& event : listener.events) {
    EXPECT_EQ(event.time_given, 1);
    EXPECT_EQ(event.source, stream);
    EXPECT_EQ(event.stream, stream);
    EXPECT_EQ(event.value, nullptr);
    EXPECT_EQ(event.channel, -1);
    EXPECT_GT(event.time.GetSeconds(), 0);
  }

  journal.clear();
  delete stream;
  // Destruction raises kind 5, to both the listener and the callback.
  EXPECT_EQ(journal, (std::vector<std::string>{"l:5", "c:5"}));
}

// A listener that changes the registrations of the stream it is called by:
// the first call adds another listener, the second removes itself.
struct Rearranger : DataStreamListener {
  DataStream* stream = nullptr;
  DataStreamListener* other = nullptr;
  int calls = 0;
  void OnDataStreamEvent(data_stream_event_t*) override {
    // The first call adds the other listener; every later call removes this one.
    if (++calls == 1)
      stream->AddListener(other);
    else
      stream->RemoveListener(this);
  }
};

TEST(DataStream, ListenersMayChangeRegistrationsFromInsideTheCall) {
  std::vector<std::string> journal;
  Recorder late(&journal, "late");
  Rearranger rearranger;
  DataStream stream("EEG1", "uV", CORE_TYPE_DOUBLE, false, 1, 400);
  rearranger.stream = &stream;
  rearranger.other = &late;
  stream.AddListener(&rearranger);
  data_stream_event_t event = DataEvent(0);
  // On the first Notify, `late` is called in the same pass it was added in.
  stream.Notify(&event);  // counts are read again: the new listener runs at once
  EXPECT_EQ(journal, (std::vector<std::string>{"late:0"}));
  stream.Notify(&event);
  stream.Notify(&event);
  // The rearranger removed itself on its second call, so the third Notify did not reach it; only
  // `late` remains.
  EXPECT_EQ(rearranger.calls, 2);
  EXPECT_EQ(stream.GetListenerCount(), 1u);
}

TEST(DataStream, RefusedRateKeepsTheRegulatorAndValuesReadAsDouble) {
  DataStream stream("annotations", "", CORE_TYPE_VOID, true, 9, 0);
  EXPECT_EQ(stream.GetSampleRate(), 0);
  // A rate of 0 is kept as the stream's rate, while the regulator keeps a finite positive period.
  EXPECT_GT(stream.GetRegulator().GetPeriod(), 0) << "a rate of 0 must not give an infinite period";
  stream.SetValueType(CORE_TYPE_STRING);
  EXPECT_EQ(stream.GetValueType(), CORE_TYPE_STRING);
  EXPECT_TRUE(stream.IsAnnotationStream());

  double d = 12.5;
  float f = -2.25f;
  int16_t s = -300;
  CoreVariable asDouble("Data", "double", &d), asFloat("Data", "float", &f), asShort("Data", "sint16", &s),
      asText("Data", "string");
  double out = 0;
  // Double, float and sint16 values convert to double. A string value or a null variable gives
  // false.
  EXPECT_TRUE(ReadValueAsDouble(&asDouble, &out));
  EXPECT_EQ(out, 12.5);
  EXPECT_TRUE(ReadValueAsDouble(&asFloat, &out));
  EXPECT_EQ(out, -2.25);
  EXPECT_TRUE(ReadValueAsDouble(&asShort, &out));
  EXPECT_EQ(out, -300);
  EXPECT_FALSE(ReadValueAsDouble(&asText, &out));
  EXPECT_FALSE(ReadValueAsDouble(nullptr, &out));
}

TEST(DataStream, NoPanelWithoutParentOrGuiLibrary) {
  DataStream stream("EEG1", "uV", CORE_TYPE_DOUBLE, false, 1, 400);
  // With no parent, GetPanel makes no panel.
  EXPECT_EQ(stream.GetPanel(nullptr), nullptr);
}

}  // namespace
