#include "devices/PodIdentification.h"

#include <memory>

#include "core/io/CreateConnection.h"
#include "core/io/IOConnectionSettings.h"
#include "core/pod/GenericPodDevice.h"
#include "devices/PodDeviceFactory.h"

namespace {

// The settings for the device's own connection: the class's working rate
// where it has one.
std::unique_ptr<IOConnectionSettings> WorkingSettings(const IOConnectionSettings* settings, int type) {
  std::unique_ptr<IOConnectionSettings> working = settings->CloneUnique();
  const int32_t rate = PodWorkingBaudRate(type);
  if (rate > 0) {
    if (auto* ftdi = dynamic_cast<FTDI_ConnectionSettings*>(working.get())) ftdi->SetBaudRate(rate);
    if (auto* serial = dynamic_cast<SerialIOConnectionSettings*>(working.get())) serial->baudRate = rate;
  }
  return working;
}

}  // namespace

PodDevice* PodIdentifier::Identify(const IOConnectionSettings* settings) const {
  if (!settings) return nullptr;
  if (PodDevice* device = Probe(new GenericPodDevice("Generic Pod"), settings)) return device;
  return Probe(new GenericLegacyPodDevice("GenericLegacyPod"), settings);
}

int PodIdentifier::AskType(const IOConnectionSettings* settings) const {
  return AskTypeThrough(new GenericPodDevice("Generic Pod"), settings, nullptr);
}

int PodIdentifier::AskTypeThrough(PodDevice* probe, const IOConnectionSettings* settings, bool* legacy) const {
  std::unique_ptr<PodDevice> owned(probe);
  if (!owned || !settings) return kNoConnection;
  owned->AttachConnection(CreateConnection(settings));
  IOConnection* connection = owned->GetConnection();
  if (!connection || !connection->IsConnected()) return kNoConnection;
  if (AsyncPod* engine = owned->GetPacketEngine()) {
    engine->replyTimeout = replyTimeoutMs;
    engine->retries = retries;
  }
  const int type = owned->GetDeviceType();
  if (legacy) *legacy = owned->IsLegacy();
  return type;  // the probe goes here, closing its connection
}

PodDevice* PodIdentifier::Probe(PodDevice* probe, const IOConnectionSettings* settings) const {
  bool legacy = false;
  const int type = AskTypeThrough(probe, settings, &legacy);
  if (type == kNoConnection) return nullptr;
  // The probe's connection is closed: the device opens its own.
  PodDevice* device = nullptr;
  if (legacy) {
    device = type == 0 ? nullptr : CreateGenericLegacyPodDevice();
    if (device) device->SetDeviceType(static_cast<uint16_t>(type));
  } else {
    device = CreatePodDevice(type);
  }
  if (device) device->AttachConnection(CreateConnection(WorkingSettings(settings, type).get()));
  return device;
}

PodDevice* IdentifyPodDevice(const IOConnectionSettings* settings) { return PodIdentifier().Identify(settings); }

PodDevice* ProbePodDevice(PodDevice* probe, const IOConnectionSettings* settings) {
  return PodIdentifier().Probe(probe, settings);
}

std::unique_ptr<PodDevice> OpenIdentifiedPod(const PodIdentifier& identifier, const IOConnectionSettings& settings) {
  std::unique_ptr<PodDevice> device(identifier.Identify(&settings));
  if (!device) return nullptr;
  device->SetStreaming(false);
  device->ReadState();
  return device;
}
