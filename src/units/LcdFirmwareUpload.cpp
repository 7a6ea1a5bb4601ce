/*
 * Drives one firmware upload, from the file check to the final ETB. Run opens the Palm database
 * file and puts the LCD into boot-load mode. For each record it synchronises with the LCD, reads
 * the record in pieces of up to 128 bytes and sends each piece as a numbered block through the
 * channel, then ends the record with EOT. The stop and cancel lambdas share one exit that ends the
 * progress display, closes the file and leaves boot-load mode. The record index advances only
 * after every block of the record was accepted; otherwise the whole record is sent again.
 */
#include "units/LcdFirmwareUpload.h"

#include <cstdio>
#include <filesystem>

#include "core/pod/PodCancel.h"
#include "units/LcdBlock.h"
#include "units/PalmDBFile.h"
#include "units/RVX_LCD_Channel.h"

namespace {

// Builds the status line for a record, for example "Loading Record 2/5 (384/1000 sent)" for record
// 2 of 5 with 384 of 1000 bytes sent; text beyond 119 characters is cut.
std::string Progress(int record, int records, int sent, int size) {
  char text[120];
  std::snprintf(text, sizeof text, "Loading Record %d/%d (%d/%d sent)", record, records, sent, size);
  return text;
}

std::string Attempts(int record, int chunk) {
  char text[80];
  std::snprintf(text, sizeof text, "\nRecord Attempt %d, Chunk Attempt %d", record, chunk);
  return text;
}

// Puts the path, taken literally, in place of the first "%s" of the format; every format passed
// here holds one, since a format without it would make replace throw.
std::string Quoted(const char* format, const std::string& path) {
  std::string text(format);
  return text.replace(text.find("%s"), 2, path);
}

}  // namespace

void LcdFirmwareUpload::Pause(int milliseconds) const { PodPause(milliseconds); }

// The switch is only tried with a unit attached; with none, the user is told nothing.
void LcdFirmwareUpload::LeaveBootLoadMode(LcdUploadObserver& observer) {
  if (channel_.GetDevice() && channel_.SetNormalMode() != kPodOk)
    observer.Tell("Unable to switch the LCD back to its normal mode.");
}

LcdFirmwareUpload::Result LcdFirmwareUpload::Run(const std::string& path, LcdUploadObserver& observer) {
  std::error_code error;
  // An empty path is refused here because PalmDBFile::Open treats an empty path as success with no
  // records.
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
    observer.Tell(Quoted("File \"%s\" does not exist.", path));
    return Result::kNoFile;
  }
  PalmDBFile file;
  if (!file.Open(path)) {
    observer.Tell(Quoted("Error opening \"%s\".", path));
    return Result::kCannotOpen;
  }

  // Emptying the ring first drops LCD bytes left from earlier, so the first Synchronise sees only
  // what comes after the mode switch.
  channel_.ClearReceived();
  // A refused switch is reported but does not end the upload; the first Synchronise then decides
  // whether the LCD answers.
  if (channel_.SetBootLoadMode() != kPodOk) observer.Tell("Unable to switch to boot load mode.");
  Pause(bootModePauseMs);

  const int records = static_cast<int>(file.GetRecordCount());
  palm_db_file_record_t first{}, last{};
  int total = 0;
  // The progress maximum runs from the first record's start to the last record's end. For example,
  // records from offset 86 in a 1000-byte file give 914; with no records it falls back to 1, the
  // least Begin accepts.
  if (records > 0 && file.GetRecord(0, &first) && file.GetRecord(static_cast<uint16_t>(records - 1), &last))
    total = static_cast<int>(last.end - first.start);
  observer.Begin(total > 0 ? total : 1, std::string(56, '-') + "\n\n");

  // Ends the upload early: progress gone, file closed, LCD back to normal.
  auto stop = [&](Result result, const std::string& message) {
    if (!message.empty()) observer.Tell(message);
    observer.End();
    file.Close();
    LeaveBootLoadMode(observer);
    return result;
  };
  // A user's stop sends CAN so the LCD abandons its transfer, then takes the common exit with no
  // message.
  auto cancel = [&] {
    channel_.SendByte(kLcdCAN);  // abandon the transfer the LCD is in
    return stop(Result::kCancelled, "");
  };

  int overall = 0;
  int recordAttempts = 0;
  // i is advanced only at the bottom of the loop after a record succeeded; a failed record runs
  // the loop again with the same i.
  for (int i = 0; i < records;) {
    palm_db_file_record_t record{};
    file.GetRecord(static_cast<uint16_t>(i), &record);
    const int size = static_cast<int>(record.size);
    int sent = 0;
    if (!observer.Update(overall, Progress(i, records, 0, size) + "\nSynchronizing")) return cancel();
    if (!channel_.Synchronise())
      return stop(Result::kNotSynchronised, "Error Synchronizing communication to the LCD, check for a loose cable.");

    file.StartRecord(record);
    // Block numbers start at 1 for every record, and again when a record is retried, since each
    // record is its own transfer.
    uint8_t block = 1;
    bool failed = false;
    while (!failed && file.InRecord()) {
      if (!observer.Update(overall, Progress(i, records, sent, size) + Attempts(recordAttempts, 0))) return cancel();
      uint8_t piece[PalmDBFile::kPieceSize];
      const int count = file.ReadPiece(piece);
      // InRecord said bytes remain, so reading none means the file could not be read; this is
      // reported as an opening error.
      if (count == 0) return stop(Result::kCannotOpen, Quoted("Error opening \"%s\".", path));
      // Retries one block until ACK or the refusal limit; the ring is cleared before each try so
      // an old answer cannot pass for this block's.
      for (int refusals = 0;;) {
        channel_.ClearReceived();
        const int answer = channel_.SendBlock(piece, count, block);
        Pause(answerPauseMs);
        if (answer == kLcdACK) {
          ++block;  // wraps from 255 to 0
          sent += count;
          overall += count;
          Pause(ackPauseMs);
          break;
        }
        // Every answer but ACK is a refusal, including -1 and bytes that are neither ACK nor NAK;
        // only a NAK leads to a new synchronisation.
        ++refusals;
        if (answer < 0) {
          observer.Tell("No response to write request.");
        } else if (answer == kLcdNAK) {
          if (!observer.Update(overall, Progress(i, records, sent, size) + Attempts(recordAttempts, refusals)))
            return cancel();
          if (!channel_.Synchronise()) observer.Tell("Error On Synchronization.");
          Pause(nakPauseMs);
        }
        // With kBlockRefusals at 4, the fourth refusal gives up the record; the stop request this
        // Update may return is not checked here.
        if (refusals >= kBlockRefusals) {
          observer.Update(overall, Progress(i, records, sent, size) + Attempts(recordAttempts, refusals) +
                                       "\nError, Restarting Record.");
          failed = true;
          break;
        }
        if (!observer.Update(overall, Progress(i, records, sent, size) + Attempts(recordAttempts, refusals)))
          return cancel();
      }
    }
    if (failed) {
      ++recordAttempts;
      Pause(retryPauseMs);
      // The bytes of the failed attempt come off the overall count, so the progress steps back to
      // where the record began.
      overall -= sent;
      // Attempts count consecutive failures of the same record: four in a row end the upload, and
      // a success resets the count.
      if (recordAttempts >= kRecordAttempts)
        return stop(Result::kRecordFailed, "Error:  Could not succesffully load record.");
    } else {
      recordAttempts = 0;
      ++i;
    }
    // EOT follows a failed record as well as a sent one, so a retry starts a fresh transfer; the
    // LCD's reply byte is read and dropped.
    channel_.SendByte(kLcdEOT);
    channel_.ReadByte();
    Pause(eotPauseMs);
  }

  // The final update reaches the same maximum Begin was given, including the fallback of 1.
  observer.Update(total > 0 ? total : 1, "Done");
  observer.End();
  file.Close();
  channel_.SendByte(kLcdETB);
  LeaveBootLoadMode(observer);
  return Result::kDone;
}
