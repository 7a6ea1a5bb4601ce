/*
 * Reads and writes timed JPEG frames kept as an index file and a frames file inside a container.
 * MJPGFrameStore holds both handles through stream wrappers. Open checks the index header and
 * caches the frame count and the first and last times. Append writes the image at the end of the
 * frames file and then its record at the end of the index, each step under the container's mutex.
 * LoadFrame reads a record and decodes the image at the record's position. MJPGImageDataFile turns
 * a time into a frame number by trying the current frame, then a guess from the period, then a
 * binary search.
 */
#include "storage/datafiles/gui/MJPGImageDataFile.h"

#include <wx/log.h>

#include <cmath>
#include <cstring>

namespace {

// The first 8 bytes of every index header, written by Create and compared by Open.
constexpr char kIndexMagic[8] = {'M', 'J', 'P', 'G', 'I', 'D', 'X', '1'};

wxString FramesFile(const wxString& name) { return name + ".frames"; }
wxString IndexFile(const wxString& name) { return name + ".index"; }

// Loading or saving by wxBITMAP_TYPE_JPEG needs the handler registered, so it is added on first
// use.
void EnsureJpegHandler() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
}

}  // namespace

bool MJPGFrameStore::Open(zvfs_container_t* container, const wxString& name, wxString* error) {
  Close();
  auto fail = [&](const wxString& why) {
    Close();
    if (error) *error = "video frames \"" + name + "\": " + why;
    return false;
  };
  zvfs_file_t* index = zvfs_file_open(container, IndexFile(name).utf8_str());
  // The frames file is opened only when the index opened.
  zvfs_file_t* data = index ? zvfs_file_open(container, FramesFile(name).utf8_str()) : nullptr;
  index_.Attach(index, true);
  data_.Attach(data, true);
  container_ = container;
  if (!index || !data) return fail(container ? wxString::FromUTF8(container->error) : wxString("no container"));
  uint8_t header[16];
  const int64_t length = zvfs_file_length(index);
  // The file must hold the whole 1024-byte header, but only the first 16 are read: the 8-byte tag,
  // then the period as a double.
  if (length < kIndexHeaderBytes || zvfs_file_read(index, header, sizeof header) != sizeof header ||
      std::memcmp(header, kIndexMagic, sizeof kIndexMagic) != 0) {
    return fail("its index is not a frame index");
  }
  std::memcpy(&period_, header + 8, sizeof period_);
  if (!std::isfinite(period_) || period_ <= 0) return fail("its frame period is not a time above 0");
  // Integer division drops a partial record: a length of 1024 + 50 gives (50 / 24) = 2 frames.
  count_ = (length - kIndexHeaderBytes) / kRecordBytes;
  name_ = name;
  if (count_ > 0) {
    int64_t ignored = 0;
    if (!ReadRecord(0, &first_time_, &ignored) || !ReadRecord(count_ - 1, &last_time_, &ignored)) {
      return fail("its index cannot be read");
    }
  }
  return true;
}

bool MJPGFrameStore::Create(zvfs_container_t* container, const wxString& name, double period, wxString* error) {
  Close();
  // Written as !(period > 0) so that NaN is rejected too.
  if (!(period > 0) || !std::isfinite(period)) {
    if (error) *error = "a frame period must be a time above 0";
    return false;
  }
  zvfs_file_t* index = zvfs_file_create(container, IndexFile(name).utf8_str());
  zvfs_file_t* data = index ? zvfs_file_create(container, FramesFile(name).utf8_str()) : nullptr;
  index_.Attach(index, true);
  data_.Attach(data, true);
  container_ = container;
  uint8_t header[kIndexHeaderBytes] = {};
  std::memcpy(header, kIndexMagic, sizeof kIndexMagic);
  std::memcpy(header + 8, &period, sizeof period);
  if (!index || !data || zvfs_file_write(index, header, sizeof header) != kIndexHeaderBytes ||
      zvfs_file_sync(index) != ZVFS_OK) {
    if (error) *error = container ? wxString::FromUTF8(container->error) : wxString("no container");
    Close();
    return false;
  }
  period_ = period;
  name_ = name;
  return true;
}

void MJPGFrameStore::Close() {
  if (container_) {
    // Closing an owned stream synchronises and deletes its handle, done under the container's
    // mutex like the writes in Append.
    cpMutexLocker lock(container_->mutex);
    data_.Close();
    index_.Close();
  }
  container_ = nullptr;
  count_ = 0;
  current_ = -1;
  first_time_ = last_time_ = current_time_ = cpHighTime();
  period_ = 1.0;
}

bool MJPGFrameStore::ReadRecord(int64_t i, cpHighTime* time, int64_t* position) {
  zvfs_file_t* index = index_.GetFile();
  if (!index || i < 0 || i >= count_) return false;
  // The index position is restored afterwards, so reading a record leaves the stream where it was.
  const int64_t at = zvfs_file_tell(index);
  uint8_t record[kRecordBytes];
  const bool read = zvfs_file_seek(index, kIndexHeaderBytes + kRecordBytes * i) == 0 &&
                    zvfs_file_read(index, record, kRecordBytes) == kRecordBytes;
  zvfs_file_seek(index, at);
  if (!read) return false;
  int64_t seconds = 0;
  double fraction = 0;
  std::memcpy(&seconds, record, 8);
  std::memcpy(&fraction, record + 8, 8);
  std::memcpy(position, record + 16, 8);
  *time = cpHighTime(seconds, std::isfinite(fraction) ? fraction : 0.0);
  return true;
}

cpHighTime MJPGFrameStore::FrameTime(int64_t i) {
  cpHighTime time;
  int64_t position = 0;
  if (!ReadRecord(i, &time, &position)) return cpHighTime();
  return time;
}

bool MJPGFrameStore::LoadFrame(int64_t i, wxImage& image) {
  cpHighTime time;
  int64_t position = 0;
  if (!ReadRecord(i, &time, &position)) return false;
  current_time_ = time;
  current_position_ = position;
  current_ = i;
  // current_ and the current time are set even when the seek or the decode then fails.
  if (position < 0 || position >= data_.GetLength() || data_.SeekI(position) != position) return false;
  EnsureJpegHandler();
  wxLogNull quiet;  // a damaged image is reported by the result, not by a pop-up
  if (!image.LoadFile(data_, wxBITMAP_TYPE_JPEG)) return false;
  width_ = image.GetWidth();
  height_ = image.GetHeight();
  return true;
}

bool MJPGFrameStore::Append(const cpHighTime& time, const wxImage& image) {
  if (!container_ || !container_->writable || !image.IsOk()) return false;
  EnsureJpegHandler();
  // The choice is made from the count before this frame, so frames 0, 1800, 3600 and so on are
  // synchronised.
  const bool sync = count_ % kSyncEvery == 0;
  int64_t position = 0;
  {
    cpMutexLocker lock(container_->mutex);
    // The image goes at the end of the frames file, and its starting byte offset becomes the
    // record's position.
    position = data_.GetLength();
    if (data_.SeekO(position) != position || !image.SaveFile(data_, wxBITMAP_TYPE_JPEG)) return false;
    if (sync && zvfs_file_sync(data_.GetFile()) != ZVFS_OK) return false;
  }
  width_ = image.GetWidth();
  height_ = image.GetHeight();
  current_time_ = time;
  uint8_t record[kRecordBytes];
  const int64_t seconds = time.GetSeconds();
  const double fraction = time.GetFraction();
  std::memcpy(record, &seconds, 8);
  std::memcpy(record + 8, &fraction, 8);
  std::memcpy(record + 16, &position, 8);
  {
    // The record is written only after its image, so a counted record refers to image bytes
    // written before it.
    cpMutexLocker lock(container_->mutex);
    zvfs_file_t* index = index_.GetFile();
    if (zvfs_file_seek(index, zvfs_file_length(index)) != 0 ||
        zvfs_file_write(index, record, kRecordBytes) != kRecordBytes) {
      return false;
    }
    if (sync && zvfs_file_sync(index) != ZVFS_OK) return false;
  }
  // The cached times and count change only once both writes have succeeded.
  if (count_ == 0) first_time_ = time;
  last_time_ = time;
  ++count_;
  return true;
}

MJPGImageDataFile::MJPGImageDataFile(zvfs_container_t* container, const wxString& name) {
  // A failure leaves the reason in error_; IsOpen tells whether the frames opened.
  store_.Open(container, name, &error_);
}

std::unique_ptr<MJPGImageDataFile> MJPGImageDataFile::Create(zvfs_container_t* container, const wxString& name,
                                                             double period, wxString* error) {
  std::unique_ptr<MJPGImageDataFile> file(new MJPGImageDataFile());
  // The private default constructor gives an unopened store, which Create then fills; on failure
  // the object is dropped and null returned.
  if (!file->store_.Create(container, name, period, error)) return nullptr;
  return file;
}

bool MJPGImageDataFile::ReadFrame(const cpHighTime& time, wxImage& image) {
  MJPGFrameStore& s = store_;
  if (!s.IsOpen() || s.GetFrameCount() == 0) return false;
  const int64_t last = s.GetFrameCount() - 1;
  if (time < s.GetFirstTime()) {
    // The result of the load is ignored; the call still returns false to mark the time as outside
    // the frames.
    s.LoadFrame(0, image);
    return false;
  }
  if (time > s.GetLastTime()) {
    s.LoadFrame(last, image);
    return false;
  }
  // Frame i is shown from its time until the next frame's.
  auto shows = [&](int64_t i) { return !(time < s.FrameTime(i)) && (i == last || time < s.FrameTime(i + 1)); };
  // When the time still falls in the current frame, image is left untouched.
  if (s.GetCurrentFrame() >= 0 && shows(s.GetCurrentFrame())) return true;
  // Example: first time 10.0 s, period 0.5 s, time 11.2 s gives floor(2.4) = 2, so frame 2 is
  // tried first; the guess is clamped to the last frame, and anything at or below 0 becomes 0.
  const double guess = std::floor(SecondsBetween(time, s.GetFirstTime()) / s.GetPeriod());
  int64_t i = guess > 0 ? static_cast<int64_t>(std::min<double>(guess, static_cast<double>(last))) : 0;
  if (!shows(i)) {
    // The last frame whose time is not after `time`.
    int64_t low = 0, high = last;
    while (low < high) {
      // The upper middle is taken so that low = middle always moves forward: with low 0 and high 1
      // it picks 1, avoiding an endless loop.
      const int64_t middle = low + (high - low + 1) / 2;
      if (time < s.FrameTime(middle))
        high = middle - 1;
      else
        low = middle;
    }
    // The time is not before the first frame's (checked above), so low is the last frame whose
    // time is at or before it.
    i = low;
  }
  return s.LoadFrame(i, image);
}

bool MJPGImageDataFile::AppendFrame(const cpHighTime& time, const wxImage& image) { return store_.Append(time, image); }
