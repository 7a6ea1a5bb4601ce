// Uploads a new firmware to the deprivation unit's LCD: reads the Palm
// database file, switches the LCD into its boot-load mode and sends every
// record as one XMODEM-CRC transfer through the unit's LCD channel (blocks
// numbered from 1, ended by EOT); the whole upload ends with ETB and the
// LCD back in its normal mode.
//
// A block is sent again after a refusal (NAK, another answer, or none at
// all) and given up on its fourth refusal; the record is then sent again
// from its first block, and the upload ends when one record failed four
// times. The caller's observer shows the progress, can stop the upload and
// tells the user what went wrong. It runs on the caller's thread (a worker
// of the LCD panel in the application), pausing as the LCD needs; a cancel
// of that thread (PodCancel.h) cuts the pauses and the unit's waits short.
#pragma once

#include <string>

class RVX_LCD_Channel;

class LcdUploadObserver {
 public:
  virtual ~LcdUploadObserver() = default;
  // The upload starts; `maximum` bytes are to be sent (at least 1).
  virtual void Begin(int maximum, const std::string& message) = 0;
  // Bytes accepted so far and what is going on; false when the user stops it.
  virtual bool Update(int value, const std::string& message) = 0;
  // The upload is over (the progress display goes).
  virtual void End() = 0;
  // A failure the user must be told about.
  virtual void Tell(const std::string& message) = 0;
};

class LcdFirmwareUpload {
 public:
  enum class Result { kDone, kNoFile, kCannotOpen, kNotSynchronised, kRecordFailed, kCancelled };

  // Refusals of one block before the record starts again; attempts of one record.
  static constexpr int kBlockRefusals = 4;
  static constexpr int kRecordAttempts = 4;

  explicit LcdFirmwareUpload(RVX_LCD_Channel& channel) : channel_(channel) {}

  // The pauses the LCD needs (ms); tests shorten them.
  int bootModePauseMs = 100;  // after switching to boot-load mode
  int answerPauseMs = 1000;   // after each block's answer
  int ackPauseMs = 10;        // after an accepted block
  int nakPauseMs = 1000;      // after the new request that follows a NAK
  int retryPauseMs = 1000;    // before a record starts again
  int eotPauseMs = 500;       // after the end of each record's transfer

  Result Run(const std::string& path, LcdUploadObserver& observer);

 private:
  void Pause(int milliseconds) const;
  // Back to the normal mode at the end; tells the user when the unit refused.
  void LeaveBootLoadMode(LcdUploadObserver& observer);

  RVX_LCD_Channel& channel_;
};
