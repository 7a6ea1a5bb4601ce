// A named collection of streams, the base of every pod device: the device
// registers its streams here while it is built, the application attaches its
// listener to one stream by name or to all of them with "ALL", and the
// controller builds a panel with one page per stream. The controller does not
// own its streams and has no lock: registration happens while the device is
// constructed, and the streams' own locks guard their listener lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/streams/DataStream.h"
#include "core/util/ByteTrie.h"

class DataStreamController : public wxAbstractPanelGenerator {
 public:
  DataStreamController();
  ~DataStreamController() override;
  DataStreamController(const DataStreamController&) = delete;
  DataStreamController& operator=(const DataStreamController&) = delete;

  // Registers the stream under its current name; a stream already registered
  // under that name is removed first and returned. Null gives null.
  DataStream* AddStream(DataStream* stream);
  // Forgets the stream registered under the name (nothing when none).
  void RemoveStream(const std::string& name);
  // The stream at that position of the registration order, or null.
  DataStream* GetStream(uint32_t index) const;
  // The stream registered under the name (the name it had then), or null.
  DataStream* FindStream(const std::string& name) const;
  uint32_t GetStreamCount() const { return static_cast<uint32_t>(streams_.size()); }

  // "ALL" (exactly) reaches every stream; any other name the stream
  // registered under it, and an unknown name nothing.
  void AddListener(DataStreamListener* listener, const std::string& name);
  // Removes the listener from every stream.
  void RemoveListener(DataStreamListener* listener);

  // The panel "DataStreamPanel": a notebook with one page per stream, each
  // the stream's own panel, captioned with its name.
  wxWindow* GetPanel(wxWindow* parent, void* unused = nullptr) override;

 private:
  std::vector<DataStream*> streams_;
  byte_trie_t* names_;
  std::unique_ptr<CachedPanel> panel_;
};
