#include "app/engine/PodUnits.h"

#include "core/io/FTDI_IOConnection.h"
#include "core/io/IOConnectionSettings.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"

namespace {

class Tamsel1740Unit : public AcquisitionUnit {
 public:
  explicit Tamsel1740Unit(std::unique_ptr<Tamsel1740> device) : device_(std::move(device)) {}

  std::string GetName() const override { return device_->GetName(); }
  std::vector<UnitChannel> GetChannels() const override {
    std::vector<UnitChannel> channels;
    for (uint32_t i = 0; i < device_->GetStreamCount(); ++i) {
      auto* stream = dynamic_cast<AnalogDataStream*>(device_->GetStream(i));
      if (!stream) continue;
      const AnalogProperties properties = stream->GetAnalogProperties();
      UnitChannel channel;
      channel.name = stream->GetName();
      channel.units = stream->GetUnits();
      channel.adcBits = properties.GetBits();
      channel.sampleRate = stream->GetSampleRate();
      channel.codeToVolts = [properties](int code) { return properties.CodeToValue(code); };
      channels.push_back(channel);
    }
    return channels;
  }
  void AddListener(DataStreamListener* listener) override { device_->AddListener(listener, "ALL"); }
  void RemoveListener(DataStreamListener* listener) override { device_->RemoveListener(listener); }
  bool RegisterPacketCallback(PodPacketCallback callback, void* context) override {
    return device_->RegisterPacketCallback(kPodAnyId, callback, context);
  }
  bool UnregisterPacketCallback(PodPacketCallback callback, void* context) override {
    return device_->UnregisterPacketCallback(kPodAnyId, callback, context);
  }
  void AddAnnotationCallback(DataStreamCallback callback, void* context) override {
    device_->AddAnnotationCallback(callback, context);
  }
  void RemoveAnnotationCallback(DataStreamCallback callback, void* context) override {
    device_->RemoveAnnotationCallback(callback, context);
  }
  bool SetStreaming(bool on) override { return device_->SetStreaming(on) == kPodOk; }
  bool SendTTLOut(uint8_t level) override { return device_->SendTTLOut(level != 0); }
  bool ReadSerialNumber(uint32_t* serialNumber) override { return device_->ReadSerialNumber(serialNumber); }

 private:
  std::unique_ptr<Tamsel1740> device_;
};

class RotavexUnit : public DeprivationUnit {
 public:
  explicit RotavexUnit(std::unique_ptr<Rotavex> device) : device_(std::move(device)) {}

  bool SendMotorOn() override { return device_->SendMotorOn(); }
  bool SendMotorOff() override { return device_->SendMotorOff(); }
  PodResult TurnMotorOff() override { return device_->TurnMotorOff(); }
  PodResult SetMode(uint8_t mode) override { return device_->SetMode(mode); }
  PodResult GetMotorDirection(uint16_t* direction) override { return device_->GetMotorDirection(direction); }
  bool RegisterPacketCallback(PodPacketCallback callback, void* context) override {
    return device_->RegisterPacketCallback(kPodAnyId, callback, context);
  }
  bool UnregisterPacketCallback(PodPacketCallback callback, void* context) override {
    return device_->UnregisterPacketCallback(kPodAnyId, callback, context);
  }
  bool ParseReverseTimeEvent(const PodPacket* packet, int16_t* seconds) override {
    uint16_t value = 0;
    if (!device_->ParseReverseTimeEvent(packet, &value)) return false;
    *seconds = static_cast<int16_t>(value);
    return true;
  }

 private:
  std::unique_ptr<Rotavex> device_;
};

// The connection to the device with that serial number at the rate, or null.
IOConnection* OpenFtdi(const std::string& serialNumber, int baudRate, std::string* error) {
  FTDI_ConnectionSettings settings("*", serialNumber, baudRate);
  auto connection = std::make_unique<FTDI_IOConnection>(&settings);
  if (!connection->IsOpen()) {
    if (error) *error = "The device " + serialNumber + " cannot be opened: " + connection->GetErrorText();
    return nullptr;
  }
  return connection.release();
}

}  // namespace

std::unique_ptr<AcquisitionUnit> MakeAcquisitionUnit(std::unique_ptr<Tamsel1740> device) {
  return device ? std::make_unique<Tamsel1740Unit>(std::move(device)) : nullptr;
}

std::unique_ptr<DeprivationUnit> MakeDeprivationUnit(std::unique_ptr<Rotavex> device) {
  return device ? std::make_unique<RotavexUnit>(std::move(device)) : nullptr;
}

std::unique_ptr<AcquisitionUnit> OpenAcquisitionUnit(const std::string& serialNumber, int sampleRate,
                                                     std::string* error) {
  IOConnection* connection = OpenFtdi(serialNumber, Tamsel1740::kBaudRate, error);
  if (!connection) return nullptr;
  auto device = std::make_unique<Tamsel1740>(connection);
  const PodResult result = device->SetConfig(4000, 0, 10000, 0, static_cast<uint16_t>(sampleRate));
  if (result != kPodOk) {
    if (error) {
      *error = "The acquisition unit " + serialNumber + " did not take " + std::to_string(sampleRate) +
               " samples per second (" + PodResultText(result) + ").";
    }
    return nullptr;
  }
  return MakeAcquisitionUnit(std::move(device));
}

std::unique_ptr<DeprivationUnit> OpenDeprivationUnit(const std::string& serialNumber, std::string* error) {
  IOConnection* connection = OpenFtdi(serialNumber, Rotavex::kBaudRate, error);
  if (!connection) return nullptr;
  return MakeDeprivationUnit(std::make_unique<Rotavex>(connection));
}
