// A named source of values published by a device: one stream per converter
// channel, plus one annotation stream per device. The publisher hands each
// value to Notify, which stamps it with the stream's regulated sample clock
// and passes it, on the publisher's thread and under the stream's lock, to
// every listener and then to every callback. The same path carries the
// stream's own change events (name, rate, type code, destruction).
//
// The streams layer's one convention for results: a look-up that finds
// nothing gives null (an index: -1); a setting that can be refused returns
// false and changes nothing (the sample clock refuses a rate it cannot use,
// while the stream keeps the rate it is told); nothing here logs or throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/streams/PanelGenerator.h"
#include "core/streams/RateRegulator.h"
#include "core/util/DataStore.h"
#include "core/util/cpHighTime.h"
#include "core/util/cpMutex.h"
#include "core/variables/CoreVariableSet.h"

class DataStream;

// Change kinds of a stream event (there is no 4).
enum DataStreamChange : int32_t {
  DATA_STREAM_DATA = 0,
  DATA_STREAM_NAME_CHANGED = 1,
  DATA_STREAM_RATE_CHANGED = 2,
  DATA_STREAM_TYPE_CHANGED = 3,
  DATA_STREAM_DESTROYED = 5,
};

// The record handed to listeners and callbacks. Publishers own the records
// they pass; a stream keeps no pointer to them after the call.
struct data_stream_event_t {
  int32_t time_given;  // 0: Notify writes the regulated time; else `time` stays
  cpHighTime time;
  CoreVariable* value;  // the sample of a data event; null for changes
  void* source;         // the publisher (the stream itself for its changes)
  int32_t channel;      // -1 when not set
  DataStream* stream;   // the stream of a change event; publishers may set it
  int32_t change_kind;  // DataStreamChange
};

// time_given 0, the given time, no value, source or stream, channel -1, data.
void data_stream_event_init(data_stream_event_t* event, const cpHighTime& time);

using DataStreamCallback = void (*)(data_stream_event_t* event, void* context);
struct DataStreamCallbackData {
  DataStreamCallback function;
  void* context;
};
JEX_DATA_STORE_RECORD(DataStreamCallbackDataStore, DataStreamCallbackData, "DataStreamCallbackData");
JEX_DATA_STORE_WRAPPER(DataStreamCallbackArray, DataStreamCallbackDataStore);

// Receives every event of the streams it listens to, on the notifying thread
// with the stream's lock held. It may add or remove registrations of that
// stream, but must not wait for locks that a thread changing registrations
// holds while it does so.
class DataStreamListener {
 public:
  virtual ~DataStreamListener() = default;
  virtual void OnDataStreamEvent(data_stream_event_t* event) = 0;
};
JEX_DATA_STORE_RECORD(DataStreamListenerDataStore_base, DataStreamListener*, "DataStreamListenerPointer");
JEX_DATA_STORE_WRAPPER(DataStreamListenerDataStore, DataStreamListenerDataStore_base);

class DataStream : public wxAbstractPanelGenerator {
 public:
  // `annotations` marks a device's annotation stream; nothing reads it.
  DataStream(const std::string& name, const std::string& units, int32_t valueType, bool annotations, int32_t typeCode,
             double sampleRate);
  // Delivers a DATA_STREAM_DESTROYED event, then empties the lists (the
  // listeners themselves are not deleted).
  ~DataStream() override;
  DataStream(const DataStream&) = delete;
  DataStream& operator=(const DataStream&) = delete;

  // The parameters grid ("CoreVariableGrid") over the stream's parameters.
  wxWindow* GetPanel(wxWindow* parent, void* unused = nullptr) override;

  std::string GetName() const;
  std::string GetUnits() const;
  double GetSampleRate() const;
  int32_t GetType() const;
  int32_t GetValueType() const;
  bool IsAnnotationStream() const { return annotations_; }

  // Each setter but SetUnits and SetValueType raises exactly one change event.
  void SetName(const std::string& name);
  void SetUnits(const std::string& units);
  // Sets the regulator's nominal rate first (a rate that is not positive
  // leaves the regulator as it was), then the stream's.
  void SetSampleRate(double samplesPerSecond);
  void SetType(int32_t typeCode);
  void SetValueType(int32_t valueType);

  // Delivers one event: stamps it from the regulator when its time is not
  // given (one regulator step per such event), then calls every listener and
  // then every callback, in registration order, under the stream's lock.
  void Notify(data_stream_event_t* event);

  // Registrations take the stream's lock, so they wait for a delivery in
  // progress. Duplicates are kept; a removal takes the first match.
  void AddListener(DataStreamListener* listener);
  void RemoveListener(DataStreamListener* listener);
  void AddCallback(DataStreamCallback function, void* context);
  void RemoveCallback(DataStreamCallback function, void* context);
  uint32_t GetListenerCount() const;
  uint32_t GetCallbackCount() const;

  // The sample clock. Its Reset and SetRate take the stream's lock.
  RateRegulator& GetRegulator() { return regulator_; }
  CoreVariableSet& GetParameters() { return parameters_; }
  // The stream's lock (recursive); hold it to change what deliveries read.
  cpMutex& GetMutex() const { return lock_; }

 protected:
  CoreVariableSet parameters_;

 private:
  void NotifyChange(DataStreamChange kind);

  std::string name_;
  std::string units_;
  bool annotations_;
  double sampleRate_ = 0;
  int32_t typeCode_ = 0;
  DataStreamListenerDataStore listeners_;
  data_stream_event_t changeEvent_;
  DataStreamCallbackArray callbacks_;
  int32_t valueType_;
  std::unique_ptr<CachedPanel> panel_;
  mutable cpMutex lock_;
  RateRegulator regulator_;
};

// A sample's value as a double; false for a missing or non-numeric value.
bool ReadValueAsDouble(const CoreVariable* value, double* out);
