/*
 * Keeps the registered streams in a vector, in registration order, and a byte trie from each name
 * to its stream; AddStream and RemoveStream keep the two in step. Listener calls reach one named
 * stream or all of them, and GetPanel reuses the panel made before while that panel lives.
 */
#include "core/streams/DataStreamController.h"

#include <algorithm>

namespace {

constexpr const char* kAllStreams = "ALL";

}  // namespace

DataStreamController::DataStreamController() : names_(byte_trie_new()) {}

DataStreamController::~DataStreamController() { byte_trie_free(names_); }

DataStream* DataStreamController::AddStream(DataStream* stream) {
  if (!stream) return nullptr;
  const std::string name = stream->GetName();
  DataStream* replaced = FindStream(name);
  // Removing first takes the old stream out of the vector; adding the same stream again moves it
  // to the end of the order and returns the stream itself.
  if (replaced) RemoveStream(name);
  byte_trie_insert(names_, name.c_str(), stream);
  streams_.push_back(stream);
  return replaced;
}

void DataStreamController::RemoveStream(const std::string& name) {
  DataStream* stream = FindStream(name);
  if (!stream) return;
  // The trie entry is set to null rather than deleted, which FindStream reads as absent.
  byte_trie_insert(names_, name.c_str(), nullptr);
  auto it = std::find(streams_.begin(), streams_.end(), stream);
  if (it != streams_.end()) streams_.erase(it);
}

DataStream* DataStreamController::GetStream(uint32_t index) const {
  return index < streams_.size() ? streams_[index] : nullptr;
}

DataStream* DataStreamController::FindStream(const std::string& name) const {
  return static_cast<DataStream*>(byte_trie_find(names_, name.c_str()));
}

void DataStreamController::AddListener(DataStreamListener* listener, const std::string& name) {
  if (name == kAllStreams) {
    for (DataStream* stream : streams_) stream->AddListener(listener);
    return;
  }
  if (DataStream* stream = FindStream(name)) stream->AddListener(listener);
}

void DataStreamController::RemoveListener(DataStreamListener* listener) {
  for (DataStream* stream : streams_) stream->RemoveListener(listener);
}

wxWindow* DataStreamController::GetPanel(wxWindow* parent, void*) {
  return ShowCachedPanel(panel_, parent, [this](wxWindow* owner) -> std::unique_ptr<CachedPanel> {
    auto create = GetStreamPanelFactory().controllerPanel;
    return create ? create(this, owner, "DataStreamPanel") : nullptr;
  });
}
