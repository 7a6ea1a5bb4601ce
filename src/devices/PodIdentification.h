// Finds out which pod a connection leads to and builds its device; opens a
// unit of a given kind. Every pod device a connection's settings lead to is
// opened here.
//
// A temporary generic device asks the pod its type with the current command
// set and, when that gives nothing, with the legacy one; each probe opens its
// own connection from the settings and closes it again before the next. The
// device built for the answer (the class of its kind, PodKinds.h) gets a new
// connection of its own, at its class's working rate where the class has one
// (the acquisition unit at 250,000 baud, the deprivation unit at 19,200),
// otherwise at the rate the pod answered at. Runs on the caller's thread,
// which waits for the answers (a window runs it on a worker).
#pragma once

#include <memory>
#include <string>

#include "core/pod/PodDevice.h"

class IOConnectionSettings;

class PodIdentifier {
 public:
  // How long a probe waits for the type and how often it asks again; a pod
  // that answers neither command set keeps the caller waiting for both.
  int replyTimeoutMs = 2000;
  int retries = 3;

  static constexpr int kNoConnection = -1;

  // What opening a unit of one kind gave.
  struct Opening {
    PodDevicePtr<> device;  // null when refused
    // The type the pod answered; 0 when none answered, kNoConnection when
    // the device could not be opened (why in `error`).
    int answeredType = 0;
    std::string error;
  };

  // The device of the pod on that connection; null when no pod answered or
  // the connection could not be made.
  PodDevicePtr<> Identify(const IOConnectionSettings* settings) const;
  // Opens the pod on that device as a unit of kind `type`: asks its type at
  // the kind's working rate and, when it answers `type`, builds the kind's
  // class on a new connection at that rate.
  Opening OpenUnit(int type, const IOConnectionSettings& settings) const;
  // Only asks: the type the pod reports with the current command set at the
  // settings' rate, with the probe's connection closed again on return.
  // kNoConnection when the device cannot be opened, 0 when no pod answered.
  int AskType(const IOConnectionSettings* settings) const;

 private:
  // The type through `probe` (gone before return, closing its connection);
  // whether it spoke the legacy command set in *legacy, and why the device
  // could not be opened in *error.
  int AskTypeThrough(PodDevicePtr<> probe, const IOConnectionSettings* settings, bool* legacy,
                     std::string* error) const;
  // The device for an answer, on a new connection from the settings at its
  // class's working rate; null for type 0.
  static PodDevicePtr<> Build(int type, bool legacy, const IOConnectionSettings& settings);
};

// Identify with the default waits.
PodDevicePtr<> IdentifyPodDevice(const IOConnectionSettings* settings);

// Identifies the pod and readies its device for a settings panel: streaming
// off, then the device's state read. Null when no pod answered.
PodDevicePtr<> OpenIdentifiedPod(const PodIdentifier& identifier, const IOConnectionSettings& settings);
