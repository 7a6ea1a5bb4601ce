// Finds out which pod a connection leads to and builds its device.
//
// A temporary generic device asks the pod its type with the current command
// set and, when that gives nothing, with the legacy one; each probe opens its
// own connection from the settings and closes it again before the next. The
// device built for the answer gets a new connection of its own, at its
// class's working rate where the class has one (the acquisition unit at
// 250,000 baud, the deprivation unit at 19,200), otherwise at the rate the
// pod answered at. Runs on the caller's thread, which waits for the answers
// (a window runs it on a worker).
#pragma once

#include <memory>

class IOConnectionSettings;
class PodDevice;

class PodIdentifier {
 public:
  // How long a probe waits for the type and how often it asks again; a pod
  // that answers neither command set keeps the caller waiting for both.
  int replyTimeoutMs = 2000;
  int retries = 3;

  // The device of the pod on that connection, owned by the caller; null when
  // no pod answered or the connection could not be made.
  PodDevice* Identify(const IOConnectionSettings* settings) const;
  // Asks the pod its type through `probe` (taken over and deleted) on a new
  // connection from the settings; the device for the answer, or null.
  PodDevice* Probe(PodDevice* probe, const IOConnectionSettings* settings) const;
  // Only asks: the type the pod reports with the current command set at the
  // settings' rate, with the probe's connection closed again on return.
  // kNoConnection when the device cannot be opened, 0 when no pod answered.
  static constexpr int kNoConnection = -1;
  int AskType(const IOConnectionSettings* settings) const;

 private:
  // The type through `probe` (deleted before return, closing its connection);
  // whether it spoke the legacy command set in *legacy.
  int AskTypeThrough(PodDevice* probe, const IOConnectionSettings* settings, bool* legacy) const;
};

// The same with the default waits.
PodDevice* IdentifyPodDevice(const IOConnectionSettings* settings);
PodDevice* ProbePodDevice(PodDevice* probe, const IOConnectionSettings* settings);

// Identifies the pod and readies its device for a settings panel: streaming
// off, then the device's state read. Null when no pod answered.
std::unique_ptr<PodDevice> OpenIdentifiedPod(const PodIdentifier& identifier, const IOConnectionSettings& settings);
