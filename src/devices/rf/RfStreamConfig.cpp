/*
 * Builds every fixed stream record once, in one static Presets object created on the first call to
 * All, and returns references to its members. A channel preset is a scaling plus a data type,
 * name, units and sample rate. The numbered presets are copies of a base with pod channel n - 1
 * and a numbered name, and the pod presets group four such records under one name. The make,
 * derive and init helpers return plain records by value.
 */
#include "devices/rf/RfStreamConfig.h"

namespace {

// Bits, VRef+, VRef- and gain, each followed by a recalculation, as the
// presets are defined.
AnalogProperties Scaling(uint8_t bits, double vrefPlus, double vrefMinus, double gain) {
  AnalogProperties a;
  a.bits = bits;
  a.Recalculate();
  a.vrefPlus = vrefPlus;
  a.Recalculate();
  a.vrefMinus = vrefMinus;
  a.Recalculate();
  a.gain = gain;
  a.Recalculate();
  return a;
}

rf_stream_config_t Preset(const char* name, const char* units, uint8_t bits, double vrefPlus, double vrefMinus,
                          double gain, int32_t dataType, double sampleRate) {
  // Every preset is built disabled, with device type 0, pod id 0 and pod channel 0.
  return rf_stream_config_make(Scaling(bits, vrefPlus, vrefMinus, gain), dataType, name, units, false, 0, 0,
                               sampleRate);
}

// Members are initialised in declaration order, so bioN, eegSl and eegSe copy bio and eeg1 after
// those two are built, and pods copies all of them last. Moving a member above the ones it reads
// would copy records that are not built yet.
struct Presets {
  // Built in this order, later ones copying earlier ones.
  rf_stream_config_t idle = Preset("Unused", "", 12, 1.235, -1.235, 1.0, kRfDataTypeUnused, 1.0);
  rf_stream_config_t bio = Preset("BIO", "nA", 12, 1.235, -1.235, 0.01, kRfDataTypeBIO, 1.0);
  rf_stream_config_t eeg1 = Preset("EEG1", "uV", 12, 1.235, -1.235, 0.0026, kRfDataTypeEEG, 200.0);
  rf_stream_config_t emg1 = Preset("EMG", "uV", 12, 1.235, -1.235, 0.0026, kRfDataTypeEMG, 200.0);
  rf_stream_config_t eeg2 = Preset("EEG2", "uV", 12, 1.235, -1.235, 0.0026, kRfDataTypeEEG, 200.0);
  rf_stream_config_t emg2 = Preset("EMG", "uV", 12, 1.235, -1.235, 0.0026, kRfDataTypeEMG, 200.0);
  std::array<rf_stream_config_t, 4> bioN = Numbered(bio, "BIO");
  std::array<rf_stream_config_t, 4> eegSl = Numbered(eeg1, "EEG");
  // Built from the same base as eegSl, so both arrays hold equal records.
  std::array<rf_stream_config_t, 4> eegSe = Numbered(eeg1, "EEG");
  // Rows 0 and 2 differ only in the fourth stream (idle or bio), and so do rows 4 and 6.
  std::array<rf_pod_preset_t, kRfPodPresetCount> pods = {
      rf_pod_preset_init("EEGx3 SL", eegSl[0], eegSl[1], eegSl[2], idle),
      rf_pod_preset_init("EEGx2 EMG BIO SL", eegSl[0], eegSl[1], emg1, bio),
      rf_pod_preset_init("EEGx3 SL", eegSl[0], eegSl[1], eegSl[2], bio),
      rf_pod_preset_init("EEGx2 BIOx2 SL", eegSl[0], eegSl[1], bioN[0], bioN[1]),
      rf_pod_preset_init("EEGx3 SE", eegSe[0], eegSe[1], eegSe[2], idle),
      rf_pod_preset_init("EEGx2 EMG BIO SE", eegSe[0], eegSe[1], emg2, bio),
      rf_pod_preset_init("EEGx3 SE", eegSe[0], eegSe[1], eegSe[2], bio),
      rf_pod_preset_init("EEGx2 BIOx2 SE", eegSe[0], eegSe[1], bioN[0], bioN[1]),
      rf_pod_preset_init("EEGx2 EMG SL", eegSl[0], eegSl[1], emg1, idle),
      rf_pod_preset_init("EEGx2 EMG SE", eegSe[0], eegSe[1], emg2, idle),
  };
  // Built on their own; nothing else is built from them.
  rf_stream_config_t bio5461 = Preset("BIO", "nA", 24, 1.125, -1.125, 0.02495, kRfDataTypeBIO, 1.0);
  rf_stream_config_t bio5462 = Preset("BIO", "nA", 24, 2.5, 0.0, 0.00499, kRfDataTypeBIO, 1.0);
  rf_stream_config_t unused = Preset("UNUSED", "X", 8, 4.096, 0.0, 1.0, kRfDataTypeUnused, 1.0);

  // "<stem> 1" ... "<stem> 4" on pod channels 0-3.
  static std::array<rf_stream_config_t, 4> Numbered(const rf_stream_config_t& base, const std::string& stem) {
    std::array<rf_stream_config_t, 4> numbered;
    for (int n = 1; n <= 4; ++n)
      numbered[static_cast<size_t>(n - 1)] = rf_stream_config_derive(base, n - 1, stem + " " + std::to_string(n));
    return numbered;
  }
};

const Presets& All() {
  // Constructed on the first call; every later call returns the same object.
  static const Presets presets;
  return presets;
}

// Any n outside 1-4, such as 0, 5 or -1, maps to index 0.
size_t NumberIndex(int n) { return n >= 1 && n <= 4 ? static_cast<size_t>(n - 1) : 0; }

}  // namespace

rf_stream_config_t rf_stream_config_init() { return rf_stream_config_t(); }

rf_stream_config_t rf_stream_config_make(const AnalogProperties& analog, int32_t dataType, const std::string& name,
                                         const std::string& units, bool enabled, uint16_t deviceType, uint16_t podId,
                                         double sampleRate) {
  rf_stream_config_t c;
  c.analog = analog;
  // The pod channel is set to 0, not the record's default of -1.
  c.pod_channel = 0;
  c.data_type = dataType;
  c.name = name;
  c.units = units;
  c.sample_rate = sampleRate;
  c.enabled = enabled ? 1 : 0;
  c.device_type = deviceType;
  c.pod_id = podId;
  return c;
}

rf_stream_config_t rf_stream_config_derive(const rf_stream_config_t& base, int32_t podChannel,
                                           const std::string& name) {
  // Everything else, including the device type, pod id and enabled flag, is copied from base.
  rf_stream_config_t c = base;
  c.pod_channel = podChannel;
  c.name = name;
  return c;
}

rf_pod_preset_t rf_pod_preset_init(const std::string& name, const rf_stream_config_t& stream1,
                                   const rf_stream_config_t& stream2, const rf_stream_config_t& stream3,
                                   const rf_stream_config_t& stream4) {
  return rf_pod_preset_t{name, {stream1, stream2, stream3, stream4}};
}

// Each accessor returns a reference into the one static Presets object, which lives until the
// program ends.
const rf_stream_config_t& rf_channel_idle() { return All().idle; }
const rf_stream_config_t& rf_channel_bio() { return All().bio; }
const rf_stream_config_t& rf_channel_eeg1() { return All().eeg1; }
const rf_stream_config_t& rf_channel_emg1() { return All().emg1; }
const rf_stream_config_t& rf_channel_eeg2() { return All().eeg2; }
const rf_stream_config_t& rf_channel_emg2() { return All().emg2; }
const rf_stream_config_t& rf_channel_bio_5461() { return All().bio5461; }
const rf_stream_config_t& rf_channel_bio_5462() { return All().bio5462; }
// The default is the 8-bit "UNUSED" preset, not the 12-bit "Unused" idle one.
const rf_stream_config_t& rf_channel_default() { return All().unused; }
const rf_stream_config_t& rf_channel_bio_n(int n) { return All().bioN[NumberIndex(n)]; }
const rf_stream_config_t& rf_channel_eeg_sl_n(int n) { return All().eegSl[NumberIndex(n)]; }
const rf_stream_config_t& rf_channel_eeg_se_n(int n) { return All().eegSe[NumberIndex(n)]; }
const std::array<rf_pod_preset_t, kRfPodPresetCount>& rf_pod_presets() { return All().pods; }
