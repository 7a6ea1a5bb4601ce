// An inner file of a container as a toolkit stream, read and written in
// place, so that images load from and save to it directly (JPEG frames).
#pragma once

#include <wx/stream.h>

#include "storage/container/zvfs.h"

class ZVFS_wxStream : public wxInputStream, public wxOutputStream {
 public:
  // owns: the handle is synchronised and deleted with the stream.
  explicit ZVFS_wxStream(zvfs_file_t* file = nullptr, bool owns = true) : file_(file), owns_(file && owns) {}
  ~ZVFS_wxStream() override;
  ZVFS_wxStream(const ZVFS_wxStream&) = delete;
  ZVFS_wxStream& operator=(const ZVFS_wxStream&) = delete;

  // Takes another handle (an owned one held before is closed first).
  void Attach(zvfs_file_t* file, bool owns);
  zvfs_file_t* GetFile() const { return file_; }

  bool IsOk() const override { return file_ != nullptr; }
  bool CanRead() const override { return file_ != nullptr; }
  bool IsSeekable() const override { return true; }
  wxFileOffset GetLength() const override { return file_ ? zvfs_file_length(file_) : wxInvalidOffset; }
  size_t GetSize() const override { return file_ ? static_cast<size_t>(zvfs_file_length(file_)) : 0; }
  // The byte at the position, without moving; 0 without handle.
  char Peek() override;
  // Without handle true; a handle it does not own is let go (false); its own
  // is synchronised and deleted.
  bool Close() override;

 protected:
  size_t OnSysRead(void* buffer, size_t size) override;
  size_t OnSysWrite(const void* buffer, size_t size) override;
  // From the start, the position or the length; a target outside the file
  // gives wxInvalidOffset.
  wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override;
  wxFileOffset OnSysTell() const override { return file_ ? zvfs_file_tell(file_) : wxInvalidOffset; }

 private:
  zvfs_file_t* file_;
  bool owns_;
};
