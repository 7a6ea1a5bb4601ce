// The stream of a converter channel: a DataStream that carries its
// converter's scaling as editable parameters ("Bits", "VRef+", "VRef-",
// "Gain", "TimeFrame", each bound to its field) and has a second callback
// list for values delivered outside the event path.
#pragma once

#include <cstdint>
#include <string>

#include "core/streams/AnalogProperties.h"
#include "core/streams/DataStream.h"

using AnalogStreamCallback = void (*)(double* value, void* context, cpHighTime* time);
struct AnalogStreamCallbackData {
  AnalogStreamCallback function;
  void* context;
};
JEX_DATA_STORE_RECORD(AnalogStreamCallbackDataStore, AnalogStreamCallbackData, "AnalogStreamCallbackData");
JEX_DATA_STORE_WRAPPER(AnalogStreamCallbackArray, AnalogStreamCallbackDataStore);

class AnalogDataStream : public DataStream, public AnalogProperties {
 public:
  AnalogDataStream(const std::string& name, const std::string& units, int32_t valueType, bool annotations,
                   int32_t typeCode, uint32_t sampleRate, uint8_t bits, double vrefPlus, double vrefMinus, double gain,
                   double timeFrame);
  ~AnalogDataStream() override;

  // Stamps the delivery from the regulator and calls every analog callback
  // with the value, under the stream's lock (registrations wait for it).
  void DeliverSamples(double* value);
  void AddAnalogCallback(AnalogStreamCallback function, void* context);
  void RemoveAnalogCallback(AnalogStreamCallback function, void* context);

  // Copies the scaling (no recalculation), under the stream's lock.
  void SetAnalogProperties(const AnalogProperties& properties);
  // A copy of the scaling, under the stream's lock.
  AnalogProperties GetAnalogProperties() const;
  // Sets the gain and recalculates, under the stream's lock.
  void SetGain(double newGain);

  double GetTimeFrame() const { return timeFrame_; }
  const cpHighTime& GetDeliveryTime() const { return deliveryTime_; }

 private:
  double timeFrame_;
  AnalogStreamCallbackArray analogCallbacks_;
  cpHighTime deliveryTime_;
};
