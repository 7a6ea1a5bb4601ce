/*
 * Builds the analog stream on DataStream and AnalogProperties and binds the scaling fields into
 * the inherited parameter set. DeliverSamples stamps a value from the shared regulator and hands
 * it to each entry of a second callback list, beside the DataStream list. Every method that
 * touches that list or the scaling holds the stream's recursive lock, so a registration from
 * another thread waits for a delivery in progress.
 */
#include "core/streams/AnalogDataStream.h"

#include "core/streams/CallbackList.h"

JEX_DATA_STORE_INSTANTIATE(AnalogStreamCallbackDataStore);
JEX_DATA_STORE_WRAPPER_INSTANTIATE(AnalogStreamCallbackDataStore);

AnalogDataStream::AnalogDataStream(const std::string& name, const std::string& units, int32_t valueType,
                                   bool annotations, int32_t typeCode, uint32_t sampleRate, uint8_t bits,
                                   double vrefPlus, double vrefMinus, double gain, double timeFrame)
    : DataStream(name, units, valueType, annotations, typeCode, static_cast<double>(sampleRate)),
      AnalogProperties(bits, vrefPlus, vrefMinus, gain),
      timeFrame_(timeFrame) {
  // Each parameter keeps the address of a field of this object, so the parameter set reads and
  // writes the live fields and must not outlive the stream.
  parameters_.AddWithStorage("Bits", "uint32", &this->bits);
  parameters_.AddWithStorage("VRef+", "double", &this->vrefPlus);
  parameters_.AddWithStorage("VRef-", "double", &this->vrefMinus);
  parameters_.AddWithStorage("Gain", "double", &this->gain);
  parameters_.AddWithStorage("TimeFrame", "double", &timeFrame_);
}

AnalogDataStream::~AnalogDataStream() {
  cpMutexLocker locker(GetMutex());
  analogCallbacks_.Clear();
}

void AnalogDataStream::DeliverSamples(double* value) {
  cpMutexLocker locker(GetMutex());
  // The stamp is kept in a member written under the lock, so GetDeliveryTime returns the time of
  // the last delivery; each call takes one regulator step.
  deliveryTime_ = GetRegulator().NextTimeStamp();
  auto& callbacks = analogCallbacks_.GetRecord();
  for (uint32_t i = 0; i < callbacks.count(); ++i) {
    AnalogStreamCallbackData entry{nullptr, nullptr};
    callbacks.get(i, &entry);
    if (entry.function) entry.function(value, entry.context, &deliveryTime_);
  }
}

void AnalogDataStream::AddAnalogCallback(AnalogStreamCallback function, void* context) {
  cpMutexLocker locker(GetMutex());
  analogCallbacks_.PushBack(AnalogStreamCallbackData{function, context});
}

void AnalogDataStream::RemoveAnalogCallback(AnalogStreamCallback function, void* context) {
  cpMutexLocker locker(GetMutex());
  RemoveFirstCallback(analogCallbacks_.GetRecord(), function, context);
}

void AnalogDataStream::SetAnalogProperties(const AnalogProperties& properties) {
  cpMutexLocker locker(GetMutex());
  // Only the AnalogProperties base is assigned, so the DataStream part stays as it was and the
  // bound fields keep their addresses.
  static_cast<AnalogProperties&>(*this) = properties;
}

AnalogProperties AnalogDataStream::GetAnalogProperties() const {
  cpMutexLocker locker(GetMutex());
  return static_cast<const AnalogProperties&>(*this);
}

void AnalogDataStream::SetGain(double newGain) {
  cpMutexLocker locker(GetMutex());
  gain = newGain;
  // Recalculate runs under the same lock, so GetAnalogProperties never returns the new gain with
  // the old voltsPerCount.
  Recalculate();
}
