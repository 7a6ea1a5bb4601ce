#include "video/VideoTimeline.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace jex::video {

namespace {

constexpr const char* kLoadFailure = "Load Failure";

}  // namespace

VideoTimeline::VideoTimeline(Listener* listener) : listener_(listener), player_(this) {
  player_.SetDisplay(gate_.Receiver());
}

void VideoTimeline::Label(const std::string& label) {
  if (listener_) listener_->OnTimelineLabel(label);
}

void VideoTimeline::Problem(const std::string& text) {
  if (listener_) listener_->OnTimelineProblem(text);
}

void VideoTimeline::Reset(bool multiPart, bool playing) {
  multiPart_ = multiPart;
  playing_ = playing;
  pendingSeekMs_ = 0;
}

void VideoTimeline::Close() {
  player_.Unload();
  gate_.Open();
  partLoaded_ = false;
  index_.Close();
}

bool VideoTimeline::Open(const std::string& path, bool multiPart, bool playing) {
  Close();
  Reset(multiPart, playing);
  partIndex_ = -1;
  return multiPart ? OpenIndex(path) : OpenFile(path);
}

bool VideoTimeline::OpenIndex(const std::string& path) {
  if (!index_.Open(path)) {
    Label(kLoadFailure);
    Problem(index_.GetLastError());
    return false;
  }
  recordingStart_ = index_.GetFirstStart();
  recordingEnd_ = index_.GetLastEnd();
  if (listener_) listener_->OnTimelineOpened((recordingEnd_ - recordingStart_).ToDouble());
  rate_ = 1.0;
  nextPart_ = 0;
  if (index_.GetPartCount() == 0) {
    Label(kLoadFailure);
    Problem("The video index " + path + " lists no parts.");
    return false;
  }
  return LoadPart(0);
}

bool VideoTimeline::OpenFile(const std::string& path) {
  Label(path);
  rate_ = 1.0;
  partStart_ = recordingStart_ = cpHighTime();
  std::string error;
  if (!LoadMedia(path, &error)) {
    Label(kLoadFailure);
    Problem(error);
    return false;
  }
  partIndex_ = 0;
  return true;
}

bool VideoTimeline::LoadPart(int part) {
  if (!multiPart_) return false;
  player_.Unload();
  partIndex_ = -1;
  partStart_ = partEnd_ = cpHighTime();
  partLoaded_ = false;
  Label(kLoadFailure);
  std::string path;
  cpHighTime start, end;
  // Each part played is checked against the ones beside it: parts out of
  // order would play in stored order without a word.
  if (!index_.ReadPart(part, &path, &start, &end) || !index_.CheckOrder(part, part)) {
    Problem(index_.GetLastError());
    return false;
  }
  std::string error;
  if (!LoadMedia(path, &error)) {
    Problem("Part " + std::to_string(part) + " of the video cannot be played: " + error);
    return false;
  }
  partIndex_ = part;
  partStart_ = start;
  partEnd_ = end;
  Label(std::filesystem::path(path).stem().string());
  return true;
}

bool VideoTimeline::LoadMedia(const std::string& path, std::string* error) {
  gate_.Close();
  if (player_.Load(path, error)) return true;
  gate_.Open();
  return false;
}

void VideoTimeline::OnMediaLoaded() {
  partLoaded_ = true;
  // The prerolled pipeline knows the length; the discoverer reads it when not.
  int64_t lengthMs = player_.Length();
  if (lengthMs <= 0) lengthMs = DiscoverVideoFile(player_.GetPath()).durationMs;
  if (multiPart_) {
    // Media time over wall time: a part that lost frames plays slower.
    double media = static_cast<double>(lengthMs) / 1000.0;
    double span = (partEnd_ - partStart_).ToDouble();
    rate_ = (lengthMs > 0 && span > 0.0 && std::isfinite(media / span)) ? media / span : 1.0;
  } else {
    recordingStart_ = cpHighTime();
    recordingEnd_ = cpHighTime(static_cast<double>(std::max<int64_t>(lengthMs, 0)) / 1000.0);
  }
  // The prerolled pipeline hands over nothing more until the seek, which
  // shows the picture asked for; the kept one shows only if it fails.
  std::shared_ptr<const VideoFrame> first = gate_.Open();
  if (!player_.Seek(static_cast<int64_t>(std::llround(static_cast<double>(pendingSeekMs_) * rate_)), rate_))
    gate_.Show(std::move(first));
  pendingSeekMs_ = 0;
  if (playing_) player_.Play();
  if (listener_) listener_->OnTimelineLoaded();
}

void VideoTimeline::OnMediaFinished() {
  ++nextPart_;
  if (!multiPart_ || nextPart_ >= static_cast<unsigned>(index_.GetPartCount())) {
    // The end: back to the start, paused.
    nextPart_ = 0;
    playing_ = false;
    if (!multiPart_) player_.Stop();
    if (listener_) listener_->OnTimelineEnded();
  } else {
    pendingSeekMs_ = 0;
  }
  if (multiPart_) LoadPart(static_cast<int>(nextPart_));
}

void VideoTimeline::OnMediaError(const std::string& text) {
  partLoaded_ = false;
  gate_.Open();
  Label(kLoadFailure);
  if (listener_) listener_->OnTimelineError(text);
}

bool VideoTimeline::Play() {
  playing_ = true;
  return partLoaded_ ? player_.Play() : true;
}

bool VideoTimeline::Pause() {
  playing_ = false;
  return player_.Pause();
}

cpHighTime VideoTimeline::Clamp(const cpHighTime& time) const {
  // One file's length is known once it has loaded.
  const bool endKnown = multiPart_ || partLoaded_;
  if (time < recordingStart_) return recordingStart_;
  if (endKnown && time > recordingEnd_) return recordingEnd_;
  return time;
}

bool VideoTimeline::Seek(const cpHighTime& requested) {
  cpHighTime time = Clamp(requested);
  if (!multiPart_) {
    // A file still loading goes there once loaded (loading ends at the start).
    if (partLoaded_) {
      player_.Seek((time - recordingStart_).ToMilliseconds());
    } else {
      pendingSeekMs_ = (time - recordingStart_).ToMilliseconds();
    }
    return true;
  }
  int part = -1, next = -1;
  if (!index_.FindPart(time, &part, &next)) {
    Problem(index_.GetLastError());
    return false;
  }
  if (part < 0) {
    // Between two parts: on to the start of the next one.
    part = next;
    cpHighTime start, end;
    if (!index_.ReadPart(part, nullptr, &start, &end)) {
      Problem(index_.GetLastError());
      return false;
    }
    time = start;
  }
  if (part == partIndex_ && partLoaded_) {
    double ms = (time - partStart_).ToDouble() * rate_ * 1000.0;
    player_.Seek(static_cast<int64_t>(std::llround(ms)), rate_);
  } else {
    if (!LoadPart(part)) return false;
    nextPart_ = static_cast<unsigned>(part);
    pendingSeekMs_ = (time - partStart_).ToMilliseconds();
  }
  return true;
}

cpHighTime VideoTimeline::CurrentTime() const {
  if (!multiPart_) {
    int64_t position = player_.Tell();
    return cpHighTime(static_cast<double>(std::max<int64_t>(position, 0)) / 1000.0);
  }
  if (partIndex_ < 0) return recordingStart_;
  int64_t position = partLoaded_ ? player_.Tell() : -1;
  // While a part loads, the time it will start at.
  double ms = position < 0 ? static_cast<double>(pendingSeekMs_) : std::trunc(static_cast<double>(position) / rate_);
  return partStart_ + ms / 1000.0;
}

int64_t VideoTimeline::Position() const {
  if (!multiPart_) return std::max<int64_t>(player_.Tell(), 0);
  return (CurrentTime() - recordingStart_).ToMilliseconds();
}

}  // namespace jex::video
