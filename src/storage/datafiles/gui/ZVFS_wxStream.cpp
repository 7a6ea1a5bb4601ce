/*
 * Presents a container's inner file as a wx input and output stream, so images load from it and
 * save to it directly. Reads, writes and seeks go straight to zvfs calls on the one handle, and
 * all of them share its position. The owns flag decides whether Close synchronises and deletes the
 * handle; Attach and the destructor both go through Close, so an owned handle is let go exactly
 * once.
 */
#include "storage/datafiles/gui/ZVFS_wxStream.h"

ZVFS_wxStream::~ZVFS_wxStream() { Close(); }

void ZVFS_wxStream::Attach(zvfs_file_t* file, bool owns) {
  Close();
  file_ = file;
  // A null handle is never owned, so Close on it does nothing.
  owns_ = file && owns;
}

char ZVFS_wxStream::Peek() {
  if (!file_) return 0;
  const int64_t at = zvfs_file_tell(file_);
  const int byte = zvfs_file_getc(file_);
  // Reading the byte moves the position, so it is sought back to leave the stream where it was.
  zvfs_file_seek(file_, at);
  return static_cast<char>(byte);
}

bool ZVFS_wxStream::Close() {
  if (!file_) return true;
  zvfs_file_t* file = file_;
  file_ = nullptr;
  // A handle the stream does not own is only forgotten, never synchronised or deleted.
  if (!owns_) return false;
  const bool synced = zvfs_file_sync(file) == ZVFS_OK;
  zvfs_file_delete(file);
  return synced;
}

size_t ZVFS_wxStream::OnSysRead(void* buffer, size_t size) {
  if (!file_) {
    wxInputStream::m_lasterror = wxSTREAM_READ_ERROR;
    return 0;
  }
  const int64_t got = zvfs_file_read(file_, buffer, static_cast<int64_t>(size));
  if (got <= 0 || file_->status != ZVFS_OK) {
    // Zero bytes with an OK status is end of file; any non-OK status is a read error, even after a
    // partial read.
    wxInputStream::m_lasterror = file_->status == ZVFS_OK ? wxSTREAM_EOF : wxSTREAM_READ_ERROR;
  }
  return got > 0 ? static_cast<size_t>(got) : 0;
}

size_t ZVFS_wxStream::OnSysWrite(const void* buffer, size_t size) {
  const int64_t put = file_ ? zvfs_file_write(file_, buffer, static_cast<int64_t>(size)) : 0;
  // A short write is flagged as an error, but the bytes that did go out are still reported.
  if (put != static_cast<int64_t>(size)) wxOutputStream::m_lasterror = wxSTREAM_WRITE_ERROR;
  return put > 0 ? static_cast<size_t>(put) : 0;
}

wxFileOffset ZVFS_wxStream::OnSysSeek(wxFileOffset offset, wxSeekMode mode) {
  if (!file_) return wxInvalidOffset;
  const wxFileOffset base = mode == wxFromStart     ? 0
                            : mode == wxFromCurrent ? zvfs_file_tell(file_)
                                                    : zvfs_file_length(file_);
  const wxFileOffset target = base + offset;
  // A target past the length is refused, so seeking never grows the file: wxFromEnd with offset 0
  // lands on the length and is allowed, offset 1 is not.
  if (target < 0 || target > zvfs_file_length(file_) || zvfs_file_seek(file_, target) != 0) return wxInvalidOffset;
  return target;
}
