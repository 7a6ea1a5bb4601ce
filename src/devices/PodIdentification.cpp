/*
 * Probes go through AskTypeThrough, which attaches a fresh connection, applies the reply timeout
 * and retry count, and reads the type before the probe is destroyed. Identify hands the answer to
 * Build, which opens the device's own connection at the working rate. OpenUnit asks at the working
 * rate first and builds the kind's class only when the pod answers the expected type, then checks
 * that the new connection opened.
 */
#include "devices/PodIdentification.h"

#include "core/io/CreateConnection.h"
#include "core/io/IOConnectionSettings.h"
#include "core/pod/GenericPodDevice.h"
#include "devices/PodDeviceFactory.h"

namespace {

// The settings for the device's own connection: the class's working rate
// where it has one.
std::unique_ptr<IOConnectionSettings> WorkingSettings(const IOConnectionSettings& settings, int type) {
  // Cloned so the caller's settings keep their own rate.
  std::unique_ptr<IOConnectionSettings> working = settings.CloneUnique();
  const int32_t rate = PodWorkingBaudRate(type);
  // A rate of 0 leaves the clone's rate as found; settings of any other connection type are left
  // as cloned.
  if (rate > 0) {
    if (auto* ftdi = dynamic_cast<FTDI_ConnectionSettings*>(working.get())) ftdi->SetBaudRate(rate);
    if (auto* serial = dynamic_cast<SerialIOConnectionSettings*>(working.get())) serial->baudRate = rate;
  }
  return working;
}

}  // namespace

PodDevicePtr<> PodIdentifier::Identify(const IOConnectionSettings* settings) const {
  if (!settings) return nullptr;
  // Current command set first, then legacy: the loop also goes on when Build gives no device, as
  // for an answer of 0.
  for (bool legacy : {false, true}) {
    PodDevicePtr<> probe = legacy ? MakePodDevice<GenericLegacyPodDevice>("GenericLegacyPod")
                                  : MakePodDevice<GenericPodDevice>("Generic Pod");
    bool spoke = false;
    // spoke receives whether the probe used the legacy set, which makes Build pick the legacy
    // generic class.
    const int type = AskTypeThrough(std::move(probe), settings, &spoke, nullptr);
    if (type == kNoConnection) continue;
    // The probe's connection is closed: the device opens its own.
    if (PodDevicePtr<> device = Build(type, spoke, *settings)) return device;
  }
  return nullptr;
}

PodIdentifier::Opening PodIdentifier::OpenUnit(int type, const IOConnectionSettings& settings) const {
  Opening opening;
  const std::unique_ptr<IOConnectionSettings> working = WorkingSettings(settings, type);
  opening.answeredType =
      AskTypeThrough(MakePodDevice<GenericPodDevice>("Generic Pod"), working.get(), nullptr, &opening.error);
  // A different answer, 0 or kNoConnection, returns with no device and answeredType as the probe
  // gave it.
  if (opening.answeredType != type) return opening;
  opening.device = CreatePodDevice(type, CreateConnection(working.get()));
  IOConnection* connection = opening.device ? opening.device->GetConnection() : nullptr;
  // The built device's own connection is checked, since the probe's was closed; a failed open
  // reports kNoConnection and drops the device.
  if (!connection || !connection->IsConnected()) {
    if (connection) opening.error = connection->GetErrorText();
    opening.answeredType = kNoConnection;
    opening.device.reset();
  }
  return opening;
}

int PodIdentifier::AskType(const IOConnectionSettings* settings) const {
  return AskTypeThrough(MakePodDevice<GenericPodDevice>("Generic Pod"), settings, nullptr, nullptr);
}

int PodIdentifier::AskTypeThrough(PodDevicePtr<> probe, const IOConnectionSettings* settings, bool* legacy,
                                  std::string* error) const {
  if (!probe || !settings) return kNoConnection;
  probe->AttachConnection(CreateConnection(settings));
  IOConnection* connection = probe->GetConnection();
  if (!connection || !connection->IsConnected()) {
    if (connection && error) *error = connection->GetErrorText();
    return kNoConnection;
  }
  // Timeout, retries and the log name are set before the type is read through this probe.
  if (AsyncPod* engine = probe->GetPacketEngine()) {
    engine->replyTimeout = replyTimeoutMs;
    engine->retries = retries;
    // The log names the device asked, not the probe's class.
    engine->SetUnitName("pod on " + settings->GetDescription());
  }
  const int type = probe->GetDeviceType();
  if (legacy) *legacy = probe->IsLegacy();
  return type;  // the probe goes here, closing its connection
}

PodDevicePtr<> PodIdentifier::Build(int type, bool legacy, const IOConnectionSettings& settings) {
  if (type == 0) return nullptr;
  std::unique_ptr<IOConnection> connection = CreateConnection(WorkingSettings(settings, type).get());
  // A legacy answer gets the generic legacy class with the code set, whatever kind the code names.
  if (!legacy) return CreatePodDevice(type, std::move(connection));
  PodDevicePtr<> device = CreateGenericLegacyPodDevice();
  device->SetDeviceType(static_cast<uint16_t>(type));
  device->AttachConnection(std::move(connection));
  return device;
}

PodDevicePtr<> IdentifyPodDevice(const IOConnectionSettings* settings) { return PodIdentifier().Identify(settings); }

PodDevicePtr<> OpenIdentifiedPod(const PodIdentifier& identifier, const IOConnectionSettings& settings) {
  PodDevicePtr<> device = identifier.Identify(&settings);
  if (!device) return nullptr;
  device->SetStreaming(false);
  device->ReadState();
  return device;
}
