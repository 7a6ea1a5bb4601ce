// A consumer that connects to analog streams by name and receives their
// values (OnData) and their changes (OnStreamEvent). Each connected stream
// gets an index that stays the same while it is connected and is never given
// to another connection of the sink. Deliveries run under the stream's lock,
// and connecting or disconnecting takes that lock, so a sink can be
// disconnected while the device streams.
//
// A derived sink must call DisconnectAll in its own destructor: once it is
// destroyed, a delivery still in flight must not reach its OnData.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/streams/AnalogDataStream.h"

class DataSink;

struct data_sink_info_t {
  DataSink* sink;
  int32_t index;
};
JEX_DATA_STORE_RECORD(DataSinkInfoArray_base, data_sink_info_t*, "data_sink_info_t_ptr");
JEX_DATA_STORE_WRAPPER(DataSinkInfoArray, DataSinkInfoArray_base);

class DataSink {
 public:
  explicit DataSink(const std::string& name);
  virtual ~DataSink();
  DataSink(const DataSink&) = delete;
  DataSink& operator=(const DataSink&) = delete;

  // A value of the stream connected with `index`, with its time.
  virtual void OnData(int32_t index, double value, cpHighTime* time) = 0;
  // A change event (name, rate, type, destroyed) of that stream.
  virtual void OnStreamEvent(int32_t index, data_stream_event_t* event) = 0;

  // Connects to the stream under its name; a stream connected under that
  // name before is disconnected and returned. Null gives null.
  AnalogDataStream* Connect(AnalogDataStream* stream);
  // Disconnects the stream connected under the name (nothing when none).
  void Disconnect(const std::string& name);
  void DisconnectAll();

  // The index of the stream connected under the name, or -1.
  int32_t GetIndex(const std::string& name) const;
  uint32_t GetStreamCount() const { return static_cast<uint32_t>(streams_.size()); }
  AnalogDataStream* GetStream(uint32_t position) const {
    return position < streams_.size() ? streams_[position] : nullptr;
  }
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

  static void StreamCallback(data_stream_event_t* event, void* context);
  static void AnalogCallback(double* value, void* context, cpHighTime* time);

 private:
  void DisconnectAt(size_t position);

  std::vector<AnalogDataStream*> streams_;
  std::unordered_map<std::string, AnalogDataStream*> names_;
  DataSinkInfoArray infos_;  // parallel to streams_
  std::string name_;
  int32_t nextIndex_ = 0;
};
