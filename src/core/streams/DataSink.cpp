/*
 * Each connection allocates a record holding the sink and a fresh index and passes it as context
 * to both the stream's event callback and its analog callback. It stores the record in infos_ at
 * the stream's position in streams_, and names_ maps the stream's name at connect time to the
 * stream. Disconnecting removes both callbacks before the record is freed.
 */
#include "core/streams/DataSink.h"

#include <algorithm>
#include <new>

JEX_DATA_STORE_INSTANTIATE(DataSinkInfoArray_base);
JEX_DATA_STORE_WRAPPER_INSTANTIATE(DataSinkInfoArray_base);

DataSink::DataSink(const std::string& name) { SetName(name); }

DataSink::~DataSink() {
  // A safety net only: derived sinks disconnect in their own destructor.
  DisconnectAll();
}

AnalogDataStream* DataSink::Connect(AnalogDataStream* stream) {
  if (!stream) return nullptr;
  const std::string name = stream->GetName();
  AnalogDataStream* replaced = nullptr;
  // A second Connect under the same name replaces the first, and the new connection gets a new
  // index, because nextIndex_ only grows.
  auto found = names_.find(name);
  if (found != names_.end()) {
    replaced = found->second;
    Disconnect(name);
  }
  auto* info = new (std::nothrow) data_sink_info_t{this, nextIndex_++};
  // On allocation failure the old stream is already disconnected and the new one is not connected;
  // the caller still gets the replaced stream back.
  if (!info) return replaced;
  names_[name] = stream;
  streams_.push_back(stream);
  infos_.PushBack(info);
  stream->AddCallback(&DataSink::StreamCallback, info);
  stream->AddAnalogCallback(&DataSink::AnalogCallback, info);
  return replaced;
}

void DataSink::Disconnect(const std::string& name) {
  auto found = names_.find(name);
  if (found == names_.end()) return;
  AnalogDataStream* stream = found->second;
  names_.erase(found);
  auto it = std::find(streams_.begin(), streams_.end(), stream);
  if (it != streams_.end()) DisconnectAt(static_cast<size_t>(it - streams_.begin()));
}

void DataSink::DisconnectAt(size_t position) {
  AnalogDataStream* stream = streams_[position];
  // The record is read before streams_ is erased, because streams_ and infos_ must hold matching
  // positions until both lose this entry.
  data_sink_info_t* info = infos_.Get(static_cast<uint32_t>(position));
  streams_.erase(streams_.begin() + static_cast<std::ptrdiff_t>(position));
  // Both removals take the stream's lock: no delivery uses the record after them.
  stream->RemoveCallback(&DataSink::StreamCallback, info);
  stream->RemoveAnalogCallback(&DataSink::AnalogCallback, info);
  infos_.RemoveAt(static_cast<uint32_t>(position));
  delete info;
}

// Always removes position 0, so no erasure shifts an entry still to be visited; names_ is cleared
// afterwards because DisconnectAt leaves it alone.
void DataSink::DisconnectAll() {
  while (!streams_.empty()) DisconnectAt(0);
  names_.clear();
}

int32_t DataSink::GetIndex(const std::string& name) const {
  auto found = names_.find(name);
  if (found == names_.end()) return -1;
  auto it = std::find(streams_.begin(), streams_.end(), found->second);
  if (it == streams_.end()) return -1;
  const data_sink_info_t* info = infos_.Get(static_cast<uint32_t>(it - streams_.begin()));
  return info ? info->index : -1;
}

void DataSink::StreamCallback(data_stream_event_t* event, void* context) {
  auto* info = static_cast<data_sink_info_t*>(context);
  if (!event || !info || !info->sink) return;
  // Change events are passed on unchanged; a data event whose value is missing or not numeric is
  // dropped without a call.
  if (event->change_kind != DATA_STREAM_DATA) {
    info->sink->OnStreamEvent(info->index, event);
    return;
  }
  double value = 0;
  if (ReadValueAsDouble(event->value, &value)) info->sink->OnData(info->index, value, &event->time);
}

void DataSink::AnalogCallback(double* value, void* context, cpHighTime* time) {
  auto* info = static_cast<data_sink_info_t*>(context);
  if (!value || !info || !info->sink) return;
  info->sink->OnData(info->index, *value, time);
}
