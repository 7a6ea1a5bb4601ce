// Timed video frames kept in a container as two inner files: "<name>.frames"
// holds the JPEG images one after the other, "<name>.index" a 1024-byte
// header ("MJPGIDX1", then the nominal frame period in seconds as a double)
// and one 24-byte record per frame: i64 seconds, f64 fraction, u64 position
// of the frame's image in the frames file. The frame count is the number of
// whole records; a record cut short by a crash is not counted.
//
// Both inner files are synchronised at the first frame and every 1800th, and
// when the store closes. A frame lookup jumps by the nominal period and
// reads only the records it visits.
#pragma once

#include <wx/image.h>

#include <memory>

#include "core/util/Utf8String.h"
#include "storage/datafiles/DataFileInterface.h"
#include "storage/datafiles/gui/ZVFS_wxStream.h"

class MJPGFrameStore {
 public:
  static constexpr int64_t kIndexHeaderBytes = 1024;
  static constexpr int64_t kRecordBytes = 24;
  static constexpr int64_t kSyncEvery = 1800;

  MJPGFrameStore() = default;
  ~MJPGFrameStore() { Close(); }
  MJPGFrameStore(const MJPGFrameStore&) = delete;
  MJPGFrameStore& operator=(const MJPGFrameStore&) = delete;

  // The frames of that name in a container; false, with the reason, when
  // they are missing or their index is not usable.
  bool Open(zvfs_container_t* container, const wxString& name, wxString* error);
  // New frame files in a writable container; false when the name is taken.
  bool Create(zvfs_container_t* container, const wxString& name, double period, wxString* error);
  void Close();
  bool IsOpen() const { return container_ != nullptr; }

  // The time of frame i; the zero time for a frame that does not exist.
  cpHighTime FrameTime(int64_t i);
  // Loads frame i as the current frame; false when there is no such frame or
  // its image does not load.
  bool LoadFrame(int64_t i, wxImage& image);
  // Adds a frame at the end; false when the store cannot write.
  bool Append(const cpHighTime& time, const wxImage& image);

  int64_t GetFrameCount() const { return count_; }
  int64_t GetCurrentFrame() const { return current_; }
  const cpHighTime& GetFirstTime() const { return first_time_; }
  const cpHighTime& GetLastTime() const { return last_time_; }
  double GetPeriod() const { return period_; }
  const wxString& GetName() const { return name_; }
  wxSize GetFrameSize() const { return wxSize(width_, height_); }

 private:
  // Seconds, fraction and image position of record i; false when unreadable.
  bool ReadRecord(int64_t i, cpHighTime* time, int64_t* position);

  cpHighTime current_time_;
  int64_t current_position_ = 0;
  zvfs_container_t* container_ = nullptr;
  ZVFS_wxStream data_;
  ZVFS_wxStream index_;
  int64_t count_ = 0;
  cpHighTime first_time_;
  cpHighTime last_time_;
  double period_ = 1.0;
  int64_t current_ = -1;
  int width_ = 0;
  int height_ = 0;
  wxString name_;
};

class MJPGImageDataFile final : public ImageDataFileInterface {
 public:
  static constexpr int kAttribute = 12;

  // The frames of that name in the container (see IsOpen and GetLastError).
  MJPGImageDataFile(zvfs_container_t* container, const wxString& name);
  // New frames in a writable container; null, with the reason, on failure.
  static std::unique_ptr<MJPGImageDataFile> Create(zvfs_container_t* container, const wxString& name, double period,
                                                   wxString* error = nullptr);
  bool IsOpen() const { return store_.IsOpen(); }
  MJPGFrameStore& GetStore() { return store_; }

  int GetType(int) const override { return kDataFileImage; }
  DataFileInterface* GetEntry(int) override { return this; }
  int GetEntryCount() const override { return 1; }
  int GetEntryAttribute(int) const override { return kAttribute; }
  std::string GetEntryName(int) const override { return jex::utf8::FromWx(store_.GetName()); }
  int FindEntry(const std::string& mask) const override {
    return store_.GetName().Matches(jex::utf8::ToWx(mask)) ? 0 : -1;
  }
  cpHighTime GetStartTime() const override { return store_.GetFirstTime(); }
  cpHighTime GetEndTime() const override { return store_.GetLastTime(); }
  bool IsReady() const override { return false; }
  int ReadEntry(const cpHighTime&, const cpHighTime&, ExperimentAnnotationArray&, int) override { return 0; }
  bool Query(int) const override { return false; }
  std::string GetLastError() const override { return jex::utf8::FromWx(error_); }
  bool IsImageFile() const override { return true; }
  // Before the first frame: frame 0 is loaded and the result is false;
  // after the last: the last frame, false. Within the current frame's time
  // nothing is loaded and the result is true.
  bool ReadFrame(const cpHighTime& time, wxImage& image) override;
  bool AppendFrame(const cpHighTime& time, const wxImage& image) override;

 private:
  MJPGImageDataFile() = default;

  MJPGFrameStore store_;
  wxString error_;
};
