/*
 * Covers analog scaling, an analog stream's parameters and sample callbacks, the controller's
 * registry of streams by name with listener routing, and a data sink's stream indexes.
 * AnalogProperties turns bits, references and gain into levels, step and volts per count.
 * AnalogDataStream exposes its fields as named parameters and passes delivered samples to
 * callbacks. The controller hands a listener to the streams its name selects. A sink gives each
 * connection an index and receives data and change events by it, including while another thread
 * streams.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/streams/AnalogDataStream.h"
#include "core/streams/DataSink.h"
#include "core/streams/DataStreamController.h"

namespace {

// Makes a stream of 14 bits, references of +2.048 and -2.048 and a gain of 5078; test
// ParametersAreBoundToTheFields relies on this through its starting volts per count of 4.096 /
// 16384 / 5078.
std::unique_ptr<AnalogDataStream> MakeStream(const std::string& name, uint32_t rate = 400) {
  return std::make_unique<AnalogDataStream>(name, "uV", CORE_TYPE_DOUBLE, false, 1, rate, 14, 2.048, -2.048, 5078.0,
                                            1.0);
}

// Counts the events per stream, so a test can tell which streams a listener was given to.
struct CountingListener : DataStreamListener {
  std::map<DataStream*, int> calls;
  void OnDataStreamEvent(data_stream_event_t* event) override { ++calls[event->stream]; }
};

// Sends a data event, stamped with a default time, from the stream to its listeners.
void NotifyData(DataStream& stream) {
  data_stream_event_t event;
  data_stream_event_init(&event, cpHighTime());
  event.stream = &stream;
  stream.Notify(&event);
}

TEST(AnalogProperties, ScalingFromBitsReferencesAndGain) {
  // 16 bits give 65536 levels. The step is the 5 V span over the levels, and volts per count
  // divide that by the gain of 10.
  AnalogProperties p(16, 5, 0, 10);
  EXPECT_EQ(p.levels, 65536u);
  EXPECT_DOUBLE_EQ(p.step, 5.0 / 65536);
  EXPECT_DOUBLE_EQ(p.voltsPerCount, 5.0 / 655360);
  // A code maps to the middle of its step: code 65535 reads as 65535.5 steps over the gain.
  EXPECT_DOUBLE_EQ(p.CodeToValue(65535), 65535.5 * 5 / 655360);
  AnalogProperties bipolar(14, 2.5, -2.5, 1);
  // With references of ±2.5 and a gain of 1, code 0 reads as half a step above zero.
  EXPECT_DOUBLE_EQ(bipolar.CodeToValue(0), 0.5 * 5 / 16384);
  EXPECT_EQ(GetRfAnalogProperties8Bit().GetBits(), 8);
  EXPECT_DOUBLE_EQ(GetRfAnalogProperties8Bit().step, 1.259375 / 256);
  EXPECT_DOUBLE_EQ(GetRfAnalogProperties10Bit().step, 2.25 / 1024);
  // 2^40 levels do not fit 32 bits, so the count stops at UINT32_MAX, and the step stays positive.
  AnalogProperties wide(40, 5, 0, 1);
  EXPECT_EQ(wide.levels, UINT32_MAX);
  EXPECT_GT(wide.step, 0);
}

TEST(AnalogDataStream, ParametersAreBoundToTheFields) {
  auto stream = MakeStream("EEG1");
  CoreVariableSet& parameters = stream->GetParameters();
  // The five parameters come in this fixed order.
  ASSERT_EQ(parameters.GetCount(), 5u);
  const char* names[] = {"Bits", "VRef+", "VRef-", "Gain", "TimeFrame"};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(parameters.At(i)->GetName(), names[i]);
  EXPECT_EQ(parameters.Find("Bits")->ToString(), "14");
  EXPECT_EQ(parameters.Find("Bits")->GetTypeName(), "uint32");

  const double vrefMinus = stream->vrefMinus;
  // Values are written through their text form into the stream's own fields.
  EXPECT_TRUE(parameters.SetValueFromString("Bits", "16"));
  EXPECT_TRUE(parameters.SetValueFromString("Gain", "2.5"));
  EXPECT_EQ(stream->bits, 16u);
  EXPECT_EQ(stream->gain, 2.5);
  // Writing 16 into Bits must not spill into the field next to it.
  EXPECT_EQ(stream->vrefMinus, vrefMinus) << "writing Bits must stay inside its field";
  EXPECT_DOUBLE_EQ(stream->voltsPerCount, 4.096 / 16384 / 5078) << "derived fields wait for Recalculate";
  stream->Recalculate();
  // After Recalculate the span of 4.096 spreads over 65536 levels and the new gain of 2.5.
  EXPECT_DOUBLE_EQ(stream->voltsPerCount, 4.096 / 65536 / 2.5);
  // SetGain recalculates at once: the properties show the new gain without a call to Recalculate.
  stream->SetGain(5078);
  EXPECT_DOUBLE_EQ(stream->GetAnalogProperties().voltsPerCount, 4.096 / 65536 / 5078);
}

TEST(AnalogDataStream, DeliverSamplesStampsAndCallsTheAnalogCallbacks) {
  auto stream = MakeStream("EEG1", 250);
  struct Seen {
    std::vector<double> values;
    std::vector<double> times;
  } seen;
  auto record = [](double* value, void* context, cpHighTime* time) {
    auto* s = static_cast<Seen*>(context);
    s->values.push_back(*value);
    s->times.push_back(time->ToDouble());
  };
  // The callback gets the value, the context given here and the sample's time.
  stream->AddAnalogCallback(record, &seen);
  for (double v : {1.5, -2.0}) stream->DeliverSamples(&v);
  stream->RemoveAnalogCallback(record, &seen);
  double ignored = 9;
  // This sample arrives after the callback was removed, so 9 is never recorded.
  stream->DeliverSamples(&ignored);
  EXPECT_EQ(seen.values, (std::vector<double>{1.5, -2.0}));
  ASSERT_EQ(seen.times.size(), 2u);
  EXPECT_GT(seen.times[1], seen.times[0]);
}

TEST(DataStreamController, RegistersByNameAndReachesAllOnlyWithAll) {
  auto eeg1 = MakeStream("EEG1"), eeg2 = MakeStream("EEG2"), emg = MakeStream("EMG"), again = MakeStream("EEG2");
  DataStreamController controller;
  // A new name and a null pointer both give nullptr. A second "EEG2" returns the stream it
  // replaced.
  EXPECT_EQ(controller.AddStream(eeg1.get()), nullptr);
  EXPECT_EQ(controller.AddStream(eeg2.get()), nullptr);
  EXPECT_EQ(controller.AddStream(emg.get()), nullptr);
  EXPECT_EQ(controller.AddStream(nullptr), nullptr);
  EXPECT_EQ(controller.AddStream(again.get()), eeg2.get());
  ASSERT_EQ(controller.GetStreamCount(), 3u);
  // The replaced stream is dropped, and its replacement is added after the others.
  EXPECT_EQ(controller.GetStream(0), eeg1.get());
  EXPECT_EQ(controller.GetStream(1), emg.get());
  EXPECT_EQ(controller.GetStream(2), again.get());
  EXPECT_EQ(controller.GetStream(3), nullptr);
  EXPECT_EQ(controller.FindStream("EEG2"), again.get());

  struct Case {
    const char* name;
    std::vector<DataStream*> reached;
  } cases[] = {
      {"ALL", {eeg1.get(), emg.get(), again.get()}},
      {"all", {}},
      {"All", {}},
      {"EMG", {emg.get()}},
      {"EEG", {}},
      {"", {}},
  };
  std::vector<DataStream*> all = {eeg1.get(), eeg2.get(), emg.get(), again.get()};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CountingListener listener;
    controller.AddListener(&listener, c.name);
    for (DataStream* s : all) NotifyData(*s);
    for (DataStream* s : all) {
      const bool expected = std::find(c.reached.begin(), c.reached.end(), s) != c.reached.end();
      EXPECT_EQ(listener.calls[s], expected ? 1 : 0) << s->GetName();
    }
    // RemoveListener takes the listener off every stream, and all four are checked for it.
    controller.RemoveListener(&listener);
    for (DataStream* s : all) EXPECT_EQ(s->GetListenerCount(), 0u);
  }

  controller.RemoveStream("EEG1");
  // Removing a name that is not registered changes nothing: 3 streams become 2 only through
  // "EEG1".
  controller.RemoveStream("nothing");
  EXPECT_EQ(controller.GetStreamCount(), 2u);
  EXPECT_EQ(controller.FindStream("EEG1"), nullptr);
  EXPECT_EQ(controller.GetPanel(nullptr), nullptr);
}

// Records the index and value of each sample and the index and kind of each change. Its destructor
// disconnects, so no stream keeps a callback into a destroyed sink.
class RecordingSink : public DataSink {
 public:
  RecordingSink() : DataSink("sink") {}
  ~RecordingSink() override { DisconnectAll(); }
  void OnData(int32_t index, double value, cpHighTime*) override { data.push_back({index, value}); }
  void OnStreamEvent(int32_t index, data_stream_event_t* event) override {
    changes.push_back({index, event->change_kind});
  }
  std::vector<std::pair<int32_t, double>> data;
  std::vector<std::pair<int32_t, int32_t>> changes;
};

// Indexes are never reused. Each connection takes the next number, a name not connected gives -1,
// and replacing B or reconnecting A gives a new index (3, then 4) rather than the old one.
TEST(DataSink, IndexesStayUniqueAndStable) {
  auto a = MakeStream("A"), b = MakeStream("B"), c = MakeStream("C"), d = MakeStream("D"), b2 = MakeStream("B");
  RecordingSink sink;
  // Each step: what to do, then the index expected of every connected stream.
  struct Step {
    const char* action;
    std::function<void()> run;
    std::map<std::string, int32_t> indexes;
  } steps[] = {
      {"connect A", [&] { sink.Connect(a.get()); }, {{"A", 0}}},
      {"connect B", [&] { sink.Connect(b.get()); }, {{"A", 0}, {"B", 1}}},
      {"disconnect A", [&] { sink.Disconnect("A"); }, {{"A", -1}, {"B", 1}}},
      {"connect C", [&] { sink.Connect(c.get()); }, {{"B", 1}, {"C", 2}}},
      {"replace B", [&] { EXPECT_EQ(sink.Connect(b2.get()), b.get()); }, {{"B", 3}, {"C", 2}}},
      {"connect A again", [&] { sink.Connect(a.get()); }, {{"A", 4}, {"B", 3}, {"C", 2}}},
      {"disconnect unknown", [&] { sink.Disconnect("X"); }, {{"A", 4}, {"B", 3}, {"C", 2}, {"D", -1}}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.action);
    step.run();
    for (const auto& [name, index] : step.indexes) EXPECT_EQ(sink.GetIndex(name), index) << name;
  }
  EXPECT_EQ(b->GetCallbackCount(), 0u) << "the replaced stream is disconnected";
  EXPECT_EQ(sink.Connect(nullptr), nullptr);

  double v = 3.5;
  // C, at index 2, delivers 3.5 as a sample. A, at index 4, delivers 7.25 through a data event
  // that carries a value.
  c->DeliverSamples(&v);
  double value = 7.25;
  CoreVariable sample("Data", "double", &value);
  data_stream_event_t event;
  data_stream_event_init(&event, cpHighTime());
  event.value = &sample;
  a->Notify(&event);
  event.value = nullptr;
  a->Notify(&event);  // a data event without a value reaches nothing
  // Changing b2's rate reaches the sink as a rate-changed event at its index 3.
  b2->SetSampleRate(1000);
  EXPECT_EQ(sink.data, (std::vector<std::pair<int32_t, double>>{{2, 3.5}, {4, 7.25}}));
  EXPECT_EQ(sink.changes, (std::vector<std::pair<int32_t, int32_t>>{{3, DATA_STREAM_RATE_CHANGED}}));

  sink.DisconnectAll();
  EXPECT_EQ(sink.GetStreamCount(), 0u);
  for (auto* s : {a.get(), b2.get(), c.get()}) EXPECT_EQ(s->GetCallbackCount(), 0u);
}

// The packet thread delivers while the GUI thread connects and disconnects a
// sink, adds and removes a listener and changes the regulator.
TEST(DataSink, ConnectingWhileTheDeviceStreams) {
  // A thread delivers samples and data events without pause. The main thread does its 300 rounds
  // only after the first delivery, so the two overlap.
  auto stream = MakeStream("EEG1", 1000);
  std::atomic<bool> done{false};
  std::atomic<long> delivered{0};
  std::thread publisher([&] {
    double value = 1;
    CoreVariable sample("Data", "double", &value);
    data_stream_event_t event;
    while (!done.load()) {
      stream->DeliverSamples(&value);
      data_stream_event_init(&event, cpHighTime());
      event.value = &sample;
      stream->Notify(&event);
      ++delivered;
    }
  });
  CountingListener listener;
  while (delivered.load() == 0) std::this_thread::yield();
  for (int i = 0; i < 300; ++i) {
    // Each round makes a new sink, and destroying it disconnects it while the thread is
    // delivering. The regulator's rate alternates between 1000 and 500.
    auto sink = std::make_unique<RecordingSink>();
    sink->Connect(stream.get());
    stream->AddListener(&listener);
    stream->GetRegulator().SetRate(i % 2 ? 1000 : 500);
    stream->GetRegulator().Reset();
    stream->RemoveListener(&listener);
    sink.reset();
  }
  done = true;
  publisher.join();
  EXPECT_GT(delivered.load(), 0);
  // After every round, no callback is left on the stream.
  EXPECT_EQ(stream->GetCallbackCount(), 0u);
}

}  // namespace
