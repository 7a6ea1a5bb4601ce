// The RF pods' command sets: bias codes, and their commands relayed by the
// emulated receiver to the pod it is connected to.
#include <gtest/gtest.h>

#include <cmath>

#include "devices/rf/ReceiverFixture.h"
#include "devices/rf/RfPodCommandSets.h"

namespace {

using namespace rftest;

TEST(RfPodCommandSets, BiasCodes) {
  // 5311: 12 bits from -1.2325 V, codes above 40 sent 40 lower.
  EXPECT_EQ(p5311_CommandSet::BiasToWire(0.0), 1979);
  EXPECT_NEAR(p5311_CommandSet::WireToBias(1979), 0.0001, 0.0001);
  EXPECT_EQ(p5311_CommandSet::BiasToWire(-1.2325), 0);
  EXPECT_NEAR(p5311_CommandSet::WireToBias(0), 40.5 * 2.5 / 4096 - 1.2325, 1e-12);
  // Beyond the range: clamped, never wrapped.
  EXPECT_EQ(p5311_CommandSet::BiasToWire(-2.0), 0);
  EXPECT_EQ(p5311_CommandSet::BiasToWire(3.0), 4095 - 40);
  EXPECT_EQ(p5311_CommandSet::BiasToWire(std::nan("")), 0);
  // Every code the panel can show survives a write and a read-back.
  for (int code = 41; code <= 4055; code += 7) {
    const double shown = p5311_CommandSet::WireToBias(static_cast<uint16_t>(code));
    EXPECT_EQ(p5311_CommandSet::BiasToWire(shown), code) << code;
  }
  p5311_CommandSet set5311;
  EXPECT_DOUBLE_EQ(set5311.GetMinBias(), -1.2325);
  EXPECT_DOUBLE_EQ(set5311.GetMaxBias(), 4095.5 * 2.5 / 4096 - 1.2325);
  EXPECT_DOUBLE_EQ(rf_bias_scaling_5311().offset, -1.2325);  // from the start, not after a first use

  // 5462: 8 bits over 1.259375 V; 5461: the 10-bit scaling in 8-bit fields.
  p5462_CommandSet set5462;
  EXPECT_EQ(set5462.BiasToWire(0.5), 101);
  EXPECT_EQ(set5462.BiasToWire(1.0), 203);
  EXPECT_NEAR(set5462.WireToBias(101), 0.4993, 0.0001);
  EXPECT_NEAR(set5462.WireToBias(203), 1.0011, 0.0001);
  EXPECT_EQ(set5462.BiasToWire(set5462.GetMaxBias()), 255);
  EXPECT_EQ(set5462.BiasToWire(1.2618), 255);  // not 256 taken as 0
  EXPECT_EQ(set5462.BiasToWire(-0.1), 0);
  p5461_CommandSet set5461;
  EXPECT_EQ(set5461.BiasToWire(0.5), 227);
  EXPECT_EQ(set5461.BiasToWire(0.6), 255);  // 273 does not fit: the largest code, not 17
  EXPECT_NEAR(set5461.GetMaxBias(), 0.5614, 0.0001);
  EXPECT_EQ(set5461.BiasToWire(set5461.GetMaxBias()), 255);
}

TEST(RfPodCommandSets, UnboundSetsSendNothing) {
  p5462_CommandSet set;
  double bias1 = 7, bias2 = 7, volts = 7;
  bool on = true;
  EXPECT_EQ(set.SetBias(0.5, 0.5), kPodNoEngine);
  EXPECT_EQ(set.GetBias(&bias1, &bias2), kPodNoEngine);
  EXPECT_EQ(set.GetChannel2(&on), kPodNoEngine);
  EXPECT_EQ(set.SetID(3), kPodNoEngine);
  EXPECT_EQ(bias1, 7);
  EXPECT_TRUE(on);
  p5311_CommandSet set5311;
  EXPECT_EQ(set5311.GetBias(&volts), kPodNoEngine);
  EXPECT_EQ(set5311.SetSampleRate(200), kPodNoEngine);
  EXPECT_EQ(volts, 7);
  EXPECT_EQ(set.GetCommands().size(), 16u);
  EXPECT_EQ(set5311.GetCommands().size(), 12u);
  EXPECT_EQ(set.GetCommands()[6].GetName(), "5462_GetTRCReg");
  EXPECT_EQ(set.GetCommands()[6].GetId(), 0x106B);
}

TEST(RfPodCommandSets, CommandsReachTheConnectedPod) {
  EmulatedReceiverOnUsb emulated;
  podsim::EmulatedRfPod bio;
  bio.deviceType = 19;
  bio.id = 44;
  bio.bias1 = 10;
  const int bioIndex = emulated.receiver->AddRfPod(bio);
  podsim::EmulatedRfPod fast;
  fast.deviceType = 28;
  const int fastIndex = emulated.receiver->AddRfPod(fast);
  auto receiver = emulated.Connect();

  p5462_CommandSet set;
  set.Bind(receiver.get());
  ASSERT_NE(receiver->FindCommand("5462_SetVrefCorrection"), nullptr);
  ASSERT_EQ(receiver->Query("ConnectRFPod"), kPodOk);
  EXPECT_EQ(set.SetBias(0.5, 1.0), kPodOk);
  EXPECT_EQ(emulated.receiver->GetRfPod(bioIndex).bias1, 101);
  EXPECT_EQ(emulated.receiver->GetRfPod(bioIndex).bias2, 203);
  double bias1 = 0, bias2 = 0;
  EXPECT_EQ(set.GetBias(&bias1, &bias2), kPodOk);
  EXPECT_NEAR(bias1, 0.4993, 0.0001);
  EXPECT_EQ(set.SetChannel2(true), kPodOk);
  EXPECT_EQ(set.SetFreq(12, 8), kPodOk);
  EXPECT_EQ(set.SetID(45), kPodOk);
  EXPECT_EQ(set.SetSecondsPerSample(4), kPodOk);
  EXPECT_EQ(set.SetVrefCorrection(30), kPodOk);
  const podsim::EmulatedRfPod kept = emulated.receiver->GetRfPod(bioIndex);
  EXPECT_TRUE(kept.channel2);
  EXPECT_EQ(kept.band, 8);
  EXPECT_EQ(kept.channel, 12);
  EXPECT_EQ(kept.id, 45);
  EXPECT_EQ(kept.secondsPerSample, 4);
  EXPECT_EQ(kept.vrefCorrection, 30);
  uint16_t id = 0;
  EXPECT_EQ(receiver->GetRFPodId(&id), kPodOk);
  EXPECT_EQ(id, 45);

  // A pod that answers 2 for its second channel does not have it on.
  emulated.pod().SetReplyValues("5462_GetChannel2", {podsim::SimValue::Int("uint8", 2)});
  bool on = true;
  EXPECT_EQ(set.GetChannel2(&on), kPodOk);
  EXPECT_FALSE(on);

  // A failed read leaves the outputs alone.
  emulated.receiver->SetPodInReach(-1);
  ASSERT_EQ(receiver->DisconnectRFPod(), kPodOk);
  EXPECT_NE(receiver->Query("ConnectRFPod"), kPodOk);
  bias1 = 7;
  EXPECT_NE(set.GetBias(&bias1, &bias2), kPodOk);
  EXPECT_EQ(bias1, 7);

  // The 5311 set drives a 5466 pod; the 5462 commands stay registered.
  emulated.receiver->SetPodInReach(fastIndex);
  p5311_CommandSet set5311;
  set5311.Bind(receiver.get());
  ASSERT_EQ(receiver->Query("ConnectRFPod"), kPodOk);
  EXPECT_EQ(set5311.SetBias(0.0), kPodOk);
  EXPECT_EQ(emulated.receiver->GetRfPod(fastIndex).bias, 1979);
  double volts = 0;
  EXPECT_EQ(set5311.GetBias(&volts), kPodOk);
  EXPECT_NEAR(volts, 0.0001, 0.0001);
  EXPECT_EQ(set5311.SetSampleRate(500), kPodOk);
  EXPECT_EQ(set5311.SetConfig(3), kPodOk);
  EXPECT_EQ(emulated.receiver->GetRfPod(fastIndex).sampleRate, 500);
  EXPECT_EQ(emulated.receiver->GetRfPod(fastIndex).configuration, 3);
  EXPECT_NE(receiver->FindCommand("5462_GetBias"), nullptr);
}

}  // namespace
