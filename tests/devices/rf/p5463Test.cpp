// The wireless receiver device against the emulated receiver.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "devices/rf/ReceiverFixture.h"
#include "devices/rf/RfPodTypes.h"

namespace {

using namespace rftest;
using Stream = podsim::EmulatedReceiver::Stream;

TEST(p5463Test, ANewReceiver) {
  const PodDevicePtr<p5463> receiverOwner = MakePodDevice<p5463>(25);
  p5463& receiver = *receiverOwner;
  EXPECT_EQ(receiver.GetName(), "5463");
  EXPECT_EQ(receiver.GetKnownDeviceType(), 25);
  // Eight data streams under their first names, and of the signal-strength
  // streams (all named "stream") only the last one.
  ASSERT_EQ(receiver.GetStreamCount(), 9u);
  for (int i = 0; i < p5463::kStreamCount; ++i) {
    DataStream* stream = receiver.FindStream("Stream_" + std::to_string(i));
    ASSERT_EQ(stream, receiver.GetDataStream(i));
    EXPECT_EQ(stream->GetName(), "UNUSED");
    EXPECT_EQ(stream->GetUnits(), "X");
    EXPECT_EQ(stream->GetSampleRate(), 1.0);
    EXPECT_EQ(stream->GetType(), 5);
    EXPECT_TRUE(std::isfinite(receiver.GetDataStream(i)->GetAnalogProperties().voltsPerCount));
    EXPECT_EQ(receiver.GetDataStream(i)->GetRegulator().GetLagLimit(), 20.0);
    EXPECT_EQ(receiver.GetDataStream(i)->GetRegulator().GetWindowLimit(), 120.0);
  }
  EXPECT_EQ(receiver.FindStream("stream"), receiver.GetSignalStream(7));
  EXPECT_EQ(receiver.GetSignalStream(0)->GetName(), "stream");
  EXPECT_EQ(receiver.FindCommand("ConnectRFPod")->GetExtraTimeout(), 2000);
  EXPECT_EQ(receiver.FindCommand("RFPod_GetTRCReg")->GetId(), 0x1065);
  EXPECT_EQ(receiver.FindCommand("GetRSSIB")->GetId(), 120);
  // Nothing to program: the slots say so.
  uint32_t serial = 5;
  EXPECT_FALSE(receiver.ReadSerialNumber(&serial));
  EXPECT_FALSE(receiver.ProgramSerialNumber(12));
}

TEST(p5463Test, StreamInformationNamesAndScalesTheStreams) {
  EmulatedReceiverOnUsb emulated;
  auto receiver = emulated.Connect();
  struct Row {
    const char* what;
    bool get;  // GetStreamInfo (reported by the receiver) or SetStreamInfo
    uint8_t stream;
    Stream record;
    const char* name;
    double rate;
    int32_t dataType;
    const char* units;
  } rows[] = {
      {"5311 EMG on B slot 3", true, 6, {23, 3, 2, 200}, "EMGB", 200, kRfDataTypeEMG, "uV"},
      {"5311 EEG on A slot 2", true, 1, {23, 3, 1, 500}, "EEGA 2", 500, kRfDataTypeEEG, "uV"},
      {"5311 BIO on A slot 4", true, 3, {24, 3, 3, 100}, "BIOA", 100, kRfDataTypeBIO, "nA"},
      {"5311 EMG on A slot 1", true, 0, {23, 3, 2, 200}, "EMGA 1", 200, kRfDataTypeEMG, "uV"},
      {"5466 of no known type", true, 7, {28, 3, 9, 300}, "UNUSED", 300, kRfDataTypeUnused, "X"},
      {"5462 by slot", true, 5, {20, 7, 3, 4}, "BIO 7 2", 0.25, kRfDataTypeBIO, "nA"},
      {"5462 given: by stream number", false, 5, {20, 7, 3, 4}, "BIO 7 5", 0.25, kRfDataTypeBIO, "nA"},
      {"5461, rate code 11", true, 2, {26, 8, 3, 11}, "BIO 8 3", 10.0, kRfDataTypeBIO, "nA"},
      {"5311 given: the preset's name", false, 4, {23, 3, 1, 200}, "EEG2", 200, kRfDataTypeEEG, "uV"},
      {"the EU receiver's own type", true, 4, {25, 9, 1, 200}, "UNUSED", 1, kRfDataTypeUnused, "X"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    emulated.receiver->SetStream(row.stream, row.record);
    uint16_t type = 0, id = 0, rate = 0;
    uint8_t kind = 0;
    if (row.get) {
      ASSERT_EQ(receiver->GetStreamInfo(row.stream, &type, &id, &kind, &rate), kPodOk);
      EXPECT_EQ(type, row.record.deviceType);
      EXPECT_EQ(id, row.record.id);
      EXPECT_EQ(kind, row.record.type);
      EXPECT_EQ(rate, row.record.sampleRate);
    } else {
      emulated.receiver->SetStream(row.stream, {});
      ASSERT_EQ(receiver->SetStreamInfo(row.stream, row.record.deviceType, row.record.id, row.record.type,
                                        row.record.sampleRate),
                kPodOk);
      EXPECT_EQ(emulated.receiver->GetStream(row.stream), row.record);
    }
    const rf_stream_config_t c = receiver->GetStreamConfig(row.stream);
    EXPECT_EQ(c.name, row.name);
    EXPECT_EQ(receiver->GetDataStream(row.stream)->GetName(), row.name);
    EXPECT_DOUBLE_EQ(c.sample_rate, row.rate);
    EXPECT_DOUBLE_EQ(receiver->GetDataStream(row.stream)->GetSampleRate(), row.rate);
    EXPECT_EQ(c.data_type, row.dataType);
    EXPECT_EQ(c.units, row.units);
    EXPECT_EQ(c.device_type, row.record.deviceType);
    EXPECT_EQ(c.pod_id, row.record.id);
    EXPECT_EQ(c.enabled, 0);
    EXPECT_EQ(receiver->GetDataStream(row.stream)->GetType(), kRfDataTypeUnused);  // not in use yet
  }
}

TEST(p5463Test, BioStreamsTakeTheReferenceAdjustment) {
  EmulatedReceiverOnUsb emulated;
  auto receiver = emulated.Connect();
  emulated.receiver->SetStream(2, {19, 4, 3, 2, false, 30});
  ASSERT_EQ(receiver->GetStreamInfo(2, nullptr, nullptr, nullptr, nullptr), kPodOk);
  AnalogProperties a = receiver->GetDataStream(2)->GetAnalogProperties();
  EXPECT_DOUBLE_EQ(a.vrefPlus, 2.47);
  EXPECT_DOUBLE_EQ(a.voltsPerCount, 2.47 / 16777216 / 0.00499);
  EXPECT_EQ(receiver->GetStreamConfig(2).analog.vrefPlus, 2.47);
  EXPECT_DOUBLE_EQ(receiver->GetStreamConfig(2).sample_rate, 0.5);

  // The adjustment cannot be read: the stream is still configured, with 2.5 V,
  // and the failure is returned. A reported rate of 0 keeps the rate it had.
  emulated.pod().SetResponder("GetVrefAdjust",
                              [](const std::vector<podsim::SimValue>&) { return std::vector<podsim::SimReply>{}; });
  emulated.receiver->SetStream(2, {26, 5, 3, 0, false, 30});
  EXPECT_EQ(receiver->GetStreamInfo(2, nullptr, nullptr, nullptr, nullptr), kPodTimeout);
  const rf_stream_config_t c = receiver->GetStreamConfig(2);
  EXPECT_EQ(c.name, "BIO 5 3");
  EXPECT_EQ(c.device_type, 26);
  EXPECT_DOUBLE_EQ(c.analog.vrefPlus, 2.5);
  EXPECT_DOUBLE_EQ(c.sample_rate, 0.5);
  EXPECT_TRUE(std::isfinite(receiver->GetDataStream(2)->GetSampleRate()));

  // A failed stream query changes nothing.
  emulated.pod().SetSilent(true);
  receiver->GetPacketEngine()->replyTimeout = 150;
  EXPECT_NE(receiver->GetStreamInfo(2, nullptr, nullptr, nullptr, nullptr), kPodOk);
  EXPECT_NE(receiver->SetStreamInfo(2, 23, 1, 1, 200), kPodOk);
  EXPECT_EQ(receiver->GetStreamConfig(2).name, "BIO 5 3");
}

TEST(p5463Test, StreamNumbersAbove7AreRefused) {
  EmulatedReceiverOnUsb emulated;
  auto receiver = emulated.Connect();
  uint8_t adjustment = 9;
  EXPECT_EQ(receiver->GetStreamInfo(8, nullptr, nullptr, nullptr, nullptr), kPodOutOfRange);
  EXPECT_EQ(receiver->SetStreamInfo(8, 23, 1, 1, 200), kPodOutOfRange);
  EXPECT_EQ(receiver->StreamChannelEnable(8, 1), kPodOutOfRange);
  EXPECT_EQ(receiver->SetVrefAdjust(255, 1), kPodOutOfRange);
  EXPECT_EQ(receiver->GetVrefAdjust(8, &adjustment), kPodOutOfRange);
  EXPECT_EQ(adjustment, 9);
  EXPECT_TRUE(emulated.pod().Received().empty());
  // Local changes outside 0-7, and empty names, change nothing.
  receiver->ApplyStreamConfig(8, rf_channel_bio());
  receiver->SetStreamEnabled(-1, true);
  receiver->SetStreamName(8, "x");
  receiver->SetStreamName(3, "");
  EXPECT_EQ(receiver->GetStreamConfig(3).name, "UNUSED");
  EXPECT_EQ(receiver->GetStreamConfig(8).name, "Channel");
}

TEST(p5463Test, LocalChangesAndRestore) {
  EmulatedReceiverOnUsb emulated;
  auto receiver = emulated.Connect();
  rf_stream_config_t eeg = rf_channel_eeg2();
  receiver->ApplyStreamConfig(1, eeg);
  receiver->ApplyStreamConfig(6, rf_channel_bio());
  receiver->SetStreamEnabled(1, true);
  receiver->SetStreamEnabled(6, true);
  EXPECT_EQ(receiver->GetDataStream(1)->GetType(), kRfDataTypeEEG);
  EXPECT_EQ(receiver->GetDataStream(6)->GetType(), kRfDataTypeBIO);
  receiver->SetStreamName(1, "Cortex");
  EXPECT_EQ(receiver->GetDataStream(1)->GetName(), "Cortex");
  EXPECT_EQ(receiver->GetStreamConfig(1).name, "Cortex");

  receiver->RestoreState();
  std::vector<podsim::SimPacket> sent = emulated.pod().Received();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].data, "0101");
  EXPECT_EQ(sent[1].data, "0601");
  EXPECT_TRUE(emulated.receiver->GetStream(1).enabled);
  EXPECT_TRUE(emulated.receiver->GetStream(6).enabled);

  receiver->SetStreamEnabled(6, false);
  EXPECT_EQ(receiver->GetDataStream(6)->GetType(), kRfDataTypeUnused);
  EXPECT_EQ(receiver->GetStreamConfig(6).data_type, kRfDataTypeBIO);
}

TEST(p5463Test, GoingAwaySwitchesTheStreamsOffWithoutWaiting) {
  EmulatedReceiverOnUsb emulated;
  auto receiver = emulated.Connect();
  emulated.pod().SetSilent(true);
  // Waiting for the eight answers would take 32 s (two sends of 2 s each).
  const auto start = std::chrono::steady_clock::now();
  receiver.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_TRUE(emulated.pod().WaitForReceived("StreamChannelEnable", 8, std::chrono::seconds(30)));
  std::vector<podsim::SimPacket> sent = emulated.pod().Received();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(sent[static_cast<size_t>(i)].data, "0" + std::to_string(i) + "00");
}

// Raw data of a 5311 on A, through the emulated receiver: named streams,
// baselines removed, one pass of NaN per lost packet and none inside a
// packet of several units, never an infinite value.
TEST(p5463Test, A5311OnTransceiverA) {
  struct Clock {
    std::atomic<double> seconds{5000.0};
    static cpHighTime Read(void* self) { return cpHighTime(static_cast<Clock*>(self)->seconds.load()); }
  } clock;
  EmulatedReceiverOnUsb emulated;
  podsim::EmulatedRfPod pod;
  pod.deviceType = 23;
  pod.id = 11;
  pod.rssi = 150;
  const int index = emulated.receiver->AddRfPod(pod);
  const uint8_t types[4] = {1, 1, 2, 3};
  for (uint8_t s = 0; s < 4; ++s) emulated.receiver->SetStream(s, {23, 11, types[s], 1000, true, 0});
  emulated.receiver->SetUnitsPerPacket(3);

  auto receiver = emulated.Connect();
  receiver->SetDecoderClockForTesting(&Clock::Read, &clock);
  receiver->ReadState();
  const char* names[4] = {"EEGA 1", "EEGA 2", "EMGA", "BIOA"};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(receiver->GetDataStream(s)->GetName(), names[s]);
  for (int s = 0; s < 4; ++s) receiver->SetStreamEnabled(s, true);
  std::vector<double> strengths;
  std::mutex strengthsLock;
  struct Strengths {
    static void Take(double* value, void* context, cpHighTime*) {
      auto* self = static_cast<std::pair<std::vector<double>*, std::mutex*>*>(context);
      std::lock_guard<std::mutex> lock(*self->second);
      self->first->push_back(*value);
    }
  };
  std::pair<std::vector<double>*, std::mutex*> strengthContext{&strengths, &strengthsLock};
  receiver->GetSignalStream(3)->AddAnalogCallback(&Strengths::Take, &strengthContext);

  SampleRecorder recorder(*receiver);
  // Packets of 27 samples per fast stream: 0 arrives, 1 is lost, 2 arrives,
  // 3 and 4 are swapped (4 comes first, 3 late after ten passes of NaN, as
  // any step back), then 5 after a second (one pass: 4 is behind it).
  emulated.receiver->Transmit(index, 3);
  ASSERT_TRUE(recorder.WaitFor(81));
  emulated.receiver->DropPackets(1);
  emulated.receiver->Transmit(index, 3);
  emulated.receiver->Transmit(index, 3);
  ASSERT_TRUE(recorder.WaitFor(81 + 27 + 81));
  emulated.receiver->SwapNextPackets();
  emulated.receiver->Transmit(index, 3);
  emulated.receiver->Transmit(index, 3);
  ASSERT_TRUE(recorder.WaitFor(81 + 27 + 81 + 27 + 81 + 270 + 81));
  clock.seconds = clock.seconds + 1.5;
  emulated.receiver->Transmit(index, 3);
  // Packet 5's samples come last: with them every earlier one is in.
  const size_t total = 81u + 27 + 81 + 27 + 81 + 270 + 81 + 27 + 1 + 81;
  ASSERT_TRUE(recorder.WaitFor(total));
  // Nothing more may come: the answer to a Ping comes after every packet
  // sent before it, and is handled after them.
  ASSERT_EQ(receiver->Query("Ping"), kPodOk);
  std::vector<SampleRecorder::Sample> samples = recorder.Take();
  ASSERT_EQ(samples.size(), total);

  std::vector<double> of[4];
  for (const auto& s : samples) {
    ASSERT_GE(s.stream, 0);
    ASSERT_LT(s.stream, 4);
    EXPECT_FALSE(std::isinf(s.value));
    of[s.stream].push_back(s.value);
  }
  ASSERT_EQ(of[0].size(), 27u * 5 + 9 * 3 + 90);
  // NaN where packet 1 belongs, before packet 4, before the late packet 3 and
  // before packet 5; every packet that arrived is decoded.
  for (size_t k = 0; k < of[0].size(); ++k) {
    const bool gap = (k >= 27 && k < 36) || (k >= 63 && k < 72) || (k >= 99 && k < 189) || (k >= 216 && k < 225);
    EXPECT_EQ(std::isnan(of[0][k]), gap) << k;
  }
  EXPECT_FLOAT_EQ(of[0][189], static_cast<float>((podsim::EmulatedRfPod::Code12(81, 0) + 0.5) *
                                                 receiver->GetDataStream(0)->GetAnalogProperties().voltsPerCount));
  // Before the first period ended no baseline was taken.
  const AnalogProperties eeg = receiver->GetDataStream(0)->GetAnalogProperties();
  EXPECT_FLOAT_EQ(of[0][0], static_cast<float>((podsim::EmulatedRfPod::Code12(0, 0) + 0.5) * eeg.voltsPerCount));
  // Packet 5 (samples 135-161 of the pod) went out after a second: its first
  // unit still used baseline 0; the following units lose the mean of every
  // code received so far (packets 0, 2, 4, 3 and that unit).
  double sum = 0;
  int count = 0;
  for (uint64_t k : {0, 54, 108, 81}) {
    for (uint64_t j = k; j < k + 27; ++j) {
      sum += podsim::EmulatedRfPod::Code12(j, 0);
      ++count;
    }
  }
  for (uint64_t j = 135; j < 144; ++j) {
    sum += podsim::EmulatedRfPod::Code12(j, 0);
    ++count;
  }
  const double baseline = sum / count;
  const size_t at = of[0].size() - 18;  // first sample of packet 5's second unit
  EXPECT_FLOAT_EQ(of[0][at],
                  static_cast<float>((podsim::EmulatedRfPod::Code12(144, 0) - baseline + 0.5) * eeg.voltsPerCount));
  // The slow fourth channel: one sample, the mean of its codes.
  ASSERT_EQ(of[3].size(), 1u);
  EXPECT_TRUE(std::isfinite(of[3][0]));
  {
    std::lock_guard<std::mutex> lock(strengthsLock);
    EXPECT_EQ(strengths, std::vector<double>{150});
  }
  receiver->GetSignalStream(3)->RemoveAnalogCallback(&Strengths::Take, &strengthContext);
}

TEST(p5463Test, ATwoChannelBioPodOnTransceiverB) {
  EmulatedReceiverOnUsb emulated;
  podsim::EmulatedRfPod pod;
  pod.deviceType = 20;
  pod.id = 300;
  pod.channel = 5;
  pod.channel2 = true;
  pod.rssi = 99;
  const int index = emulated.receiver->AddRfPod(pod);
  emulated.receiver->SetTuning(1, {5, 0});
  emulated.receiver->SetStream(4, {20, 300, 3, 1, true, 0});
  emulated.receiver->SetStream(5, {20, 300, 3, 1, true, 0});
  auto receiver = emulated.Connect();
  ASSERT_EQ(receiver->GetStreamInfo(4, nullptr, nullptr, nullptr, nullptr), kPodOk);
  ASSERT_EQ(receiver->GetStreamInfo(5, nullptr, nullptr, nullptr, nullptr), kPodOk);
  EXPECT_EQ(receiver->GetDataStream(4)->GetName(), "BIO 300 1");
  EXPECT_EQ(receiver->GetDataStream(5)->GetName(), "BIO 300 2");
  SampleRecorder recorder(*receiver);
  emulated.receiver->Transmit(index, 2);
  ASSERT_TRUE(recorder.WaitFor(4));
  const double vpc = 2.5 / 16777216 / 0.00499;
  std::vector<SampleRecorder::Sample> samples = recorder.Take();
  ASSERT_EQ(samples.size(), 4u);
  EXPECT_EQ(samples[0].stream, 4);
  EXPECT_DOUBLE_EQ(samples[0].value, (100000 + 0.5) * vpc);
  EXPECT_EQ(samples[1].stream, 5);
  EXPECT_DOUBLE_EQ(samples[1].value, (-200000 + 0.5) * vpc);
  EXPECT_DOUBLE_EQ(samples[2].value, (100001 + 0.5) * vpc);

  // Packets 0 and 1 came; the pod jumps to 53, then restarts its numbering
  // at 50 (50 to 54 follow): two passes of NaN before 53 and before 50, as
  // for any jump, and none of its samples lost.
  emulated.receiver->RestartSequence(index, 53);
  emulated.receiver->Transmit(index, 1);
  emulated.receiver->RestartSequence(index, 50);
  emulated.receiver->Transmit(index, 5);
  ASSERT_TRUE(recorder.WaitFor(2 * (2 + 1 + 2 + 5)));
  samples = recorder.Take();
  ASSERT_EQ(samples.size(), 2u * (2 + 1 + 2 + 5));
  std::vector<double> first;
  for (const auto& sample : samples)
    if (sample.stream == 4) first.push_back(sample.value);
  ASSERT_EQ(first.size(), 2u + 1 + 2 + 5);
  size_t at = 0;
  for (uint64_t k = 2; k < 8; ++k) {
    if (k <= 3) {  // the passes before 53 and before 50
      EXPECT_TRUE(std::isnan(first[at++])) << k;
      EXPECT_TRUE(std::isnan(first[at++])) << k;
    }
    EXPECT_DOUBLE_EQ(first[at++], (podsim::EmulatedRfPod::BioCode(k, 0) + 0.5) * vpc) << k;
  }

  // Tuned elsewhere, the receiver forwards nothing of it.
  emulated.receiver->SetTuning(1, {6, 0});
  EXPECT_EQ(emulated.receiver->Transmit(index, 1), 0);
}

// The stream records change on one thread while the packet thread decodes
// with them (the sanitizer builds check the guard); every value stays finite.
TEST(p5463Test, RecordsChangeWhilePacketsAreDecoded) {
  EmulatedReceiverOnUsb emulated;
  podsim::EmulatedRfPod pod;
  pod.deviceType = 23;
  pod.id = 5;
  pod.sampleRate = 1000;
  emulated.receiver->AddRfPod(pod);
  for (uint8_t s = 0; s < 4; ++s) emulated.receiver->SetStream(s, {23, 5, 1, 1000, true, 0});
  auto receiver = emulated.Connect();
  receiver->ReadState();
  SampleRecorder recorder(*receiver);
  emulated.receiver->SetAutoTransmit(true);
  const rf_stream_config_t reported = receiver->GetStreamConfig(1);
  for (int round = 0; round < 200; ++round) {
    receiver->ApplyStreamConfig(1, round % 2 ? rf_channel_default() : reported);
    receiver->SetStreamName(2, "EEG " + std::to_string(round));
    receiver->SetStreamEnabled(0, round % 3 == 0);
    std::this_thread::sleep_for(1ms);
  }
  emulated.receiver->SetAutoTransmit(false);
  ASSERT_TRUE(recorder.WaitFor(27));
  for (const auto& sample : recorder.Take()) EXPECT_TRUE(std::isfinite(sample.value)) << sample.stream;
}

TEST(p5463Test, KeepAliveAndRawDataResetThePokeCountRepliesDoNot) {
  EmulatedReceiverOnUsb emulated;
  auto receiver = emulated.Connect();
  PodWatchDogThread* watchdog = receiver->GetWatchdog();
  watchdog->pokeInterval = 100000;  // the watchdog itself stays out of the count
  uint8_t rssi = 0;
  watchdog->pokeCount = 3;
  ASSERT_EQ(receiver->Query("GetRSSIA", &rssi), kPodOk);
  EXPECT_EQ(rssi, 40);
  EXPECT_EQ(watchdog->pokeCount.load(), 3u);
  emulated.pod().SendPacket("KeepAlive");
  EXPECT_TRUE(WaitUntil([&] { return watchdog->pokeCount.load() == 0; }));
  watchdog->pokeCount = 3;
  emulated.pod().SendBinaryBlock(std::string(4, '\x01'));
  EXPECT_TRUE(WaitUntil([&] { return watchdog->pokeCount.load() == 0; }));
}

}  // namespace
