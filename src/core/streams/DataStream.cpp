/*
 * Every getter, setter and registration takes the recursive lock_. Notify runs the listener list
 * and then the callback list under that lock, so a registration from another thread waits for the
 * delivery to end, while a listener on the delivering thread can re-enter. Change events reuse one
 * member record whose time_given of 1 stops Notify from taking a regulator step for them.
 * ReadValueAsDouble turns a sample into a double for consumers such as DataSink.
 */
#include "core/streams/DataStream.h"

#include "core/streams/CallbackList.h"

#include <cstdio>

JEX_DATA_STORE_INSTANTIATE(DataStreamCallbackDataStore);
JEX_DATA_STORE_WRAPPER_INSTANTIATE(DataStreamCallbackDataStore);
JEX_DATA_STORE_INSTANTIATE(DataStreamListenerDataStore_base);
JEX_DATA_STORE_WRAPPER_INSTANTIATE(DataStreamListenerDataStore_base);

void data_stream_event_init(data_stream_event_t* event, const cpHighTime& time) {
  if (!event) return;
  event->time_given = 0;
  event->time = time;
  event->value = nullptr;
  event->source = nullptr;
  event->channel = -1;
  event->stream = nullptr;
  event->change_kind = DATA_STREAM_DATA;
}

DataStream::DataStream(const std::string& name, const std::string& units, int32_t valueType, bool annotations,
                       int32_t typeCode, double sampleRate)
    : annotations_(annotations), valueType_(valueType) {
  // The change record carries its own time and is marked time_given, so the time NotifyChange
  // writes is kept. The regulator shares lock_, so its Reset and SetRate wait for deliveries.
  data_stream_event_init(&changeEvent_, cpHighTime::Now());
  changeEvent_.time_given = 1;
  changeEvent_.source = this;
  changeEvent_.stream = this;
  regulator_.SetLock(&lock_);
  // The setters raise change events, which reach nobody yet.
  SetName(name);
  units_ = units;
  SetSampleRate(sampleRate);
  SetType(typeCode);
}

DataStream::~DataStream() {
  NotifyChange(DATA_STREAM_DESTROYED);
  {
    cpMutexLocker locker(lock_);
    listeners_.Clear();
    callbacks_.Clear();
  }
  // A grid that outlives us must not keep reading our parameters.
  if (panel_) panel_->Detach();
}

wxWindow* DataStream::GetPanel(wxWindow* parent, void*) {
  // The lambda builds a grid over parameters_ through the factory's parametersGrid entry; when no
  // factory is registered it yields null.
  return ShowCachedPanel(panel_, parent, [this](wxWindow* owner) -> std::unique_ptr<CachedPanel> {
    auto create = GetStreamPanelFactory().parametersGrid;
    return create ? create(&parameters_, owner, "CoreVariableGrid") : nullptr;
  });
}

std::string DataStream::GetName() const {
  cpMutexLocker locker(lock_);
  return name_;
}

std::string DataStream::GetUnits() const {
  cpMutexLocker locker(lock_);
  return units_;
}

double DataStream::GetSampleRate() const {
  cpMutexLocker locker(lock_);
  return sampleRate_;
}

int32_t DataStream::GetType() const {
  cpMutexLocker locker(lock_);
  return typeCode_;
}

int32_t DataStream::GetValueType() const {
  cpMutexLocker locker(lock_);
  return valueType_;
}

void DataStream::SetName(const std::string& name) {
  cpMutexLocker locker(lock_);
  name_ = name;
  // The lock is taken here and again in NotifyChange and Notify; this works only because lock_ is
  // recursive.
  NotifyChange(DATA_STREAM_NAME_CHANGED);
}

void DataStream::SetUnits(const std::string& units) {
  cpMutexLocker locker(lock_);
  units_ = units;
}

void DataStream::SetSampleRate(double samplesPerSecond) {
  cpMutexLocker locker(lock_);
  // The regulator is set first, so RATE_CHANGED goes out with it already at the new rate;
  // sampleRate_ takes the value even when the regulator refused it.
  regulator_.SetRate(samplesPerSecond);
  sampleRate_ = samplesPerSecond;
  NotifyChange(DATA_STREAM_RATE_CHANGED);
}

void DataStream::SetType(int32_t typeCode) {
  cpMutexLocker locker(lock_);
  typeCode_ = typeCode;
  NotifyChange(DATA_STREAM_TYPE_CHANGED);
}

void DataStream::SetValueType(int32_t valueType) {
  cpMutexLocker locker(lock_);
  valueType_ = valueType;
}

void DataStream::NotifyChange(DataStreamChange kind) {
  cpMutexLocker locker(lock_);
  // The lock is held across both the write to the shared record and its delivery, so setters on
  // two threads cannot mix their change kinds.
  changeEvent_.change_kind = kind;
  changeEvent_.time = cpHighTime::Now();
  Notify(&changeEvent_);
}

void DataStream::Notify(data_stream_event_t* event) {
  if (!event) return;
  cpMutexLocker locker(lock_);
  // The stamp is written into the publisher's own record, so after the call the publisher sees the
  // time that was delivered.
  if (event->time_given == 0) event->time = regulator_.NextTimeStamp();
  // Counts are read again before every call: a listener may change them.
  auto& listeners = listeners_.GetRecord();
  for (uint32_t i = 0; i < listeners.count(); ++i) {
    DataStreamListener* listener = nullptr;
    listeners.get(i, &listener);
    if (listener) listener->OnDataStreamEvent(event);
  }
  auto& callbacks = callbacks_.GetRecord();
  for (uint32_t i = 0; i < callbacks.count(); ++i) {
    DataStreamCallbackData entry{nullptr, nullptr};
    callbacks.get(i, &entry);
    if (entry.function) {
      entry.function(event, entry.context);
    } else {
      std::fputs("BOING!", stdout);
    }
  }
}

void DataStream::AddListener(DataStreamListener* listener) {
  cpMutexLocker locker(lock_);
  listeners_.PushBack(listener);
}

void DataStream::RemoveListener(DataStreamListener* listener) {
  cpMutexLocker locker(lock_);
  // A listener that is not registered gives a negative index, and nothing is removed.
  const int index = listeners_.IndexOf(listener);
  if (index >= 0) listeners_.RemoveAt(static_cast<uint32_t>(index));
}

void DataStream::AddCallback(DataStreamCallback function, void* context) {
  cpMutexLocker locker(lock_);
  callbacks_.PushBack(DataStreamCallbackData{function, context});
}

void DataStream::RemoveCallback(DataStreamCallback function, void* context) {
  cpMutexLocker locker(lock_);
  RemoveFirstCallback(callbacks_.GetRecord(), function, context);
}

uint32_t DataStream::GetListenerCount() const {
  cpMutexLocker locker(lock_);
  return listeners_.GetCount();
}

uint32_t DataStream::GetCallbackCount() const {
  cpMutexLocker locker(lock_);
  return callbacks_.GetCount();
}

// A null variable, null data or null out gives false and leaves *out untouched; an unknown type id
// also gives false.
bool ReadValueAsDouble(const CoreVariable* value, double* out) {
  const void* data = value ? value->GetData() : nullptr;
  if (!data || !out) return false;
  switch (value->GetTypeId()) {
    case CORE_TYPE_DOUBLE: *out = *static_cast<const double*>(data); return true;
    case CORE_TYPE_FLOAT: *out = *static_cast<const float*>(data); return true;
    // A BOOL is read through its first byte as an unsigned 8-bit value.
    case CORE_TYPE_BOOL:
    case CORE_TYPE_UINT8: *out = *static_cast<const uint8_t*>(data); return true;
    case CORE_TYPE_SINT8: *out = *static_cast<const int8_t*>(data); return true;
    case CORE_TYPE_UINT16: *out = *static_cast<const uint16_t*>(data); return true;
    case CORE_TYPE_SINT16: *out = *static_cast<const int16_t*>(data); return true;
    // A double holds every 32-bit integer exactly, so these conversions lose nothing.
    case CORE_TYPE_UINT32: *out = *static_cast<const uint32_t*>(data); return true;
    case CORE_TYPE_SINT32: *out = *static_cast<const int32_t*>(data); return true;
    default: return false;
  }
}
