// The pods identification meets: the two units, the wireless receiver, the
// preamplifier family and generic pods of either command set, each on an
// emulated FTDI device of its own.
#pragma once

#include <memory>
#include <string>

#include "podsim/Emulated5310.h"
#include "podsim/Emulated5900.h"
#include "podsim/EmulatedBiasSetter.h"
#include "podsim/EmulatedPodPeer.h"
#include "podsim/EmulatedReceiver.h"
#include "podsim/EmulatedZenth.h"
#include "units/UnitTestSupport.h"

namespace devicetest {

// Picks the unit the constructor builds. kGeneric, kLegacy and kSilent all build the same
// EmulatedPod: kLegacy sets its legacy flag, and kSilent holds it silent so no probe is ever
// answered.
enum class PodKind { k5730, k5790, k5463Eu, k5310, k5900, kBiasSetter, kZenth, kGeneric, kLegacy, kSilent };

struct EmulatedPodOnUsb {
  // Each object takes a fresh serial from NextSerial, so several pods made in one test show up as
  // separate devices. `type` is read only by the three generic kinds, which put it in the
  // identity's deviceType; the other kinds ignore it.
  EmulatedPodOnUsb(PodKind kind, unsigned type = 0) {
    serial = unittest::NextSerial();
    switch (kind) {
      case PodKind::k5730:
        acquisition = std::make_shared<podsim::Emulated5730>();
        usb = podsim::AddEmulated5730Device(acquisition, serial);
        break;
      case PodKind::k5790:
        deprivation = std::make_shared<podsim::Emulated5790>();
        usb = podsim::AddEmulated5790Device(deprivation, serial);
        break;
      case PodKind::k5463Eu:
        receiver = podsim::MakeDemoReceiver(true);
        usb = podsim::AddEmulatedReceiverDevice(receiver, serial);
        break;
      case PodKind::k5310:
        // Units kept in no member of this struct go through Keep, which points `emulated` at their
        // pod before the pointer is handed to the Add call.
        usb = podsim::AddEmulated5310Device(Keep(std::make_shared<podsim::Emulated5310>()), serial);
        break;
      case PodKind::k5900:
        usb = podsim::AddEmulated5900Device(Keep(std::make_shared<podsim::Emulated5900>()), serial);
        break;
      case PodKind::kBiasSetter:
        usb = podsim::AddEmulatedBiasSetterDevice(Keep(std::make_shared<podsim::EmulatedBiasSetter>()), serial);
        break;
      case PodKind::kZenth:
        usb = podsim::AddEmulatedZenthDevice(Keep(std::make_shared<podsim::EmulatedZenth>()), serial);
        break;
      case PodKind::kGeneric:
      case PodKind::kLegacy:
      case PodKind::kSilent: {
        pod = std::make_shared<podsim::EmulatedPod>(kind == PodKind::kLegacy);
        podsim::SimIdentity identity;
        identity.deviceType = type;
        pod->SetIdentity(identity);
        pod->SetSilent(kind == PodKind::kSilent);
        usb = podsim::AddEmulatedPodDevice("Test Pod", serial, pod);
        break;
      }
    }
    // These four kinds hold their unit in a member, so `emulated` is set from it here. For any
    // kind, at most one of these pointers is non-null.
    if (acquisition) emulated = &acquisition->GetPod();
    if (deprivation) emulated = &deprivation->GetPod();
    if (receiver) emulated = &receiver->GetPod();
    if (pod) emulated = pod.get();
  }
  // Removing the device takes it out of the emulated device list once this object goes. Copying is
  // deleted because two copies would remove the same device twice.
  ~EmulatedPodOnUsb() { jex::ftdi::emulation::RemoveDevice(usb); }
  EmulatedPodOnUsb(const EmulatedPodOnUsb&) = delete;
  EmulatedPodOnUsb& operator=(const EmulatedPodOnUsb&) = delete;

  template <typename Unit>
  std::shared_ptr<Unit> Keep(std::shared_ptr<Unit> unit) {
    emulated = &unit->GetPod();
    return unit;
  }
  // Uses this device's own description and serial, so a connection made from these settings
  // reaches this emulated unit at whatever rate the caller probes.
  FTDI_ConnectionSettings Settings(int baudRate) const {
    return FTDI_ConnectionSettings(usb->GetDescription(), serial, baudRate);
  }
  // The line the FTDI device list shows for it.
  std::string ListLine() const { return usb->GetDescription() + " - " + serial; }

  // The unit's pod, whatever its kind (for holding it silent).
  podsim::EmulatedPod* emulated = nullptr;
  std::string serial;
  std::shared_ptr<podsim::Emulated5730> acquisition;
  std::shared_ptr<podsim::Emulated5790> deprivation;
  std::shared_ptr<podsim::EmulatedReceiver> receiver;
  std::shared_ptr<podsim::EmulatedPod> pod;
  // Set in every branch of the constructor, since each PodKind has a case; the destructor,
  // Settings and ListLine all rely on it.
  std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> usb;
};

}  // namespace devicetest
