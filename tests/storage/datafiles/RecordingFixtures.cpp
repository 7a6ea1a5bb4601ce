/*
 * Writes the recordings that the data-file tests read: EDF files in the application's layout with
 * a time stamp and one annotation per record, plain EDF files, folders of chunk files next to an
 * experiment database, and containers holding chunk streams plus that database. Sample values come
 * from ApplicationCode or RampValue applied to a channel and a sample index counted from the start
 * of the file. ApplicationValues recomputes the physical values through the file's own signal
 * scaling, so tests compare against exactly what was written. The writers return false on failure
 * and pass a reason through Fail when they have one. Fingerprint captures a file or a folder tree
 * so a test can check that reading left it unchanged.
 */
#include "storage/datafiles/RecordingFixtures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "storage/container/chunk_file.h"
#include "storage/container/zvfs.h"
#include "storage/database/ExperimentDatabase.h"
#include "storage/datafiles/ChunkStreamFile.h"
#include "storage/edf/EDFFile.h"
#include "storage/edf/ExperimentSignalSet.h"
#include "support/FileBytes.h"

namespace recording_fixture {

namespace {

// Fail returns false, so a writer can end with `return Fail(...)` or `... || Fail(...)`. `error`
// may be null.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

std::string Text(const wxString& text) { return std::string(text.utf8_str()); }

// The experiment's rows: EEG1 (id 0), Marks (id 1, type 4: no stream), EEG2, EMG.
bool WriteRows(wxSQLite3Database& db, int seconds, double rate, bool file_names_with_extension, std::string* error) {
  const cpHighTime end = kStart + static_cast<double>(seconds);
  try {
    // wxSQLite3 reports a failed statement by throwing, and the catch below turns the failure into
    // false with its message.
    db.ExecuteUpdate(wxString::Format(
        "INSERT INTO experiment_information_table VALUES ('rec exp', 'mouse 3', 'lab', %lld, 0, %lld, 0, 0, 0, '', 4);",
        static_cast<long long>(kStart.GetSeconds()), static_cast<long long>(end.GetSeconds())));
    // The order gives the ids, so Marks takes id 1 and EEG2 and EMG take ids 2 and 3.
    const std::vector<std::pair<std::string, int>> rows = {{"EEG1", 1}, {"Marks", 4}, {"EEG2", 1}, {"EMG", 1}};
    for (size_t id = 0; id < rows.size(); ++id) {
      // In the chunk folder each channel is stored as `<name>.data`, so those rows name the files
      // with the extension; the container rows use the bare name.
      const std::string file = rows[id].first + (file_names_with_extension ? ".data" : "");
      // The rate is written twice: once truncated to an integer and once as given.
      db.ExecuteUpdate(wxString::Format(
          "INSERT INTO experiment_channel_information_table VALUES ('%s', %d, %d, '%s', '', 'uV', %d, %f, %lld, 0, "
          "%lld, 0);",
          rows[id].first, static_cast<int>(id), rows[id].second, file, static_cast<int>(rate), rate,
          static_cast<long long>(kStart.GetSeconds()), static_cast<long long>(end.GetSeconds())));
    }
    // There is one annotation, "lights off", from 10.5 s to 11.75 s after kStart.
    db.ExecuteUpdate(wxString::Format(
        "INSERT INTO experiment_annotation_table VALUES (1, 0, %lld, 0.5, %lld, 0.75, 'lights off');",
        static_cast<long long>(kStart.GetSeconds() + 10), static_cast<long long>(kStart.GetSeconds() + 11)));
    return true;
  } catch (const wxSQLite3Exception& failure) {
    return Fail(error, "cannot write the fixture's rows: " + Text(failure.GetMessage()));
  }
}

// The count is rounded to the nearest sample, so 3 s at 33.3 Hz gives 99.9, which becomes 100.
int64_t SampleCount(int seconds, double rate) { return static_cast<int64_t>(std::llround(seconds * rate)); }

// The experiment's database of a container, with the rows of WriteRows.
bool SaveRows(zvfs_container_t* container, int seconds, double rate, int database_page_size, std::string* error) {
  // The experiment's tables, in a database whose page size is set before them.
  wxSQLite3Database database;
  database.Open(":memory:");
  if (database_page_size > 0) database.ExecuteUpdate(wxString::Format("PRAGMA page_size=%d;", database_page_size));
  std::string reason;
  bool ok = ExperimentInformationTable::CreateTable(&database) &&
            ExperimentExtraParametersTable::CreateTable(&database) &&
            ExperimentChannelInformationTable::CreateTable(&database) &&
            ExperimentChannelParametersTable::CreateTable(&database) &&
            ExperimentAnnotationTable::CreateTable(&database) && DevicePreferencesTable::CreateTable(&database);
  ok = ok && WriteRows(database, seconds, rate, false, error);
  ok = ok && SaveExperimentDatabase(container, &database, &reason);
  // An error text already set by WriteRows is kept; otherwise the reason from saving is used.
  if (!ok && error && error->empty()) *error = reason;
  return ok;
}

}  // namespace

bool WriteApplicationEdf(const std::string& path, int seconds, double rate, double record_seconds, std::string* error) {
  const int records = static_cast<int>(std::llround(seconds / record_seconds));
  std::vector<int64_t> stamps;
  // Stamps are whole seconds because r × record_seconds is truncated; 2.5-second records give
  // stamps 0, 2, 5, 7, and so on.
  for (int r = 0; r < records; ++r) stamps.push_back(kStart.GetSeconds() + static_cast<int64_t>(r * record_seconds));
  return WriteApplicationEdfStamped(path, stamps, rate, record_seconds, error);
}

bool WriteApplicationEdfStamped(const std::string& path, const std::vector<int64_t>& stamps, double rate,
                                double record_seconds, std::string* error) {
  EDFFile file;
  if (!file.Open(path, true) || !file.SetStartTime(kStart.GetSeconds()) || !file.SetPatientId("mouse 3") ||
      !file.SetRecordDuration(record_seconds)) {
    return Fail(error, file.GetLastError());
  }
  std::vector<ExperimentChannel> channels;
  for (const std::string& name : kChannels) {
    // Every channel in kChannels gets the same rate. The lambda turns a digital code into a
    // physical value.
    channels.push_back({name, "uV", 14, rate, [](int code) { return code * 4.9232e-8; }});
  }
  ExperimentSignalLayout layout;
  std::string reason;
  // The layout says where the stamp, each channel and the annotations sit in a record, and how
  // many samples each channel has per record.
  if (!ExperimentSignalSet(file, "1740", channels, &layout, &reason)) return Fail(error, reason);
  file.SetFlushEachRecord(false);
  EDFDataRecord record = file.MakeRecord();
  const int records = static_cast<int>(stamps.size());
  edf_annotation_list_t annotations;
  for (int r = 0; r < records; ++r) {
    // The record is cleared so nothing from the previous record carries over.
    record.Clear();
    SetRecordStartStamp(record, layout.start_time, stamps[static_cast<size_t>(r)]);
    for (size_t c = 0; c < layout.channels.size(); ++c) {
      const int k = layout.channel_samples[c];
      // The index r × k + j counts samples by record order, not by stamp, so the values run on
      // unbroken across pauses or clock changes.
      for (int j = 0; j < k; ++j) {
        record.SetDigital(layout.channels[c], j,
                          static_cast<int16_t>(ApplicationCode(static_cast<int>(c), static_cast<int64_t>(r) * k + j)));
      }
    }
    edf_annotation_list_clear(&annotations);
    // Record r gets one annotation, "record r", 0.5 s after its start, lasting kAnnotationSeconds.
    edf_annotation_list_add(&annotations, 0.5f, kAnnotationSeconds, ("record " + std::to_string(r)).c_str());
    record.WriteAnnotations(layout.annotations, &annotations, r > 0, 0.0f);
    if (!file.AppendRecord(record)) return Fail(error, file.GetLastError());
  }
  if (!file.Close()) return Fail(error, file.GetLastError());
  return true;
}

std::vector<double> ApplicationValues(const std::string& path, int channel, int64_t count) {
  EDFFile file;
  std::vector<double> values;
  // If the file cannot be opened, the result is empty. ToPhysical uses the signal's own scaling,
  // so the values match what a reader computes.
  if (!file.Open(path, false)) return values;
  const EDFSignal signal = file.GetSignalByLabel(kChannels[static_cast<size_t>(channel)]);
  for (int64_t s = 0; s < count; ++s) {
    values.push_back(signal.ToPhysical(static_cast<int16_t>(ApplicationCode(channel, s))));
  }
  return values;
}

bool WriteGenericEdf(const std::string& path, int seconds, double rate, std::string* error) {
  EDFFile file;
  if (!file.Open(path, true) || !file.SetStartTime(kStart.GetSeconds()) || !file.SetRecordDuration(1.0)) {
    return Fail(error, file.GetLastError());
  }
  // Samples per 1-second record use the rounded rate, so 100 Hz gives 100.
  const int k = static_cast<int>(std::llround(rate));
  for (const std::string& name : kChannels) {
    // The physical range equals the digital range, so every physical value equals its RampValue
    // code.
    if (!file.AddSignal(EDFSignal(name, "electrode", "uV", -32768.0f, 32767.0f, -32768, 32767, "", k))) {
      return Fail(error, file.GetLastError());
    }
  }
  file.SetFlushEachRecord(false);
  EDFDataRecord record = file.MakeRecord();
  for (int r = 0; r < seconds; ++r) {
    for (int c = 0; c < static_cast<int>(kChannels.size()); ++c) {
      for (int j = 0; j < k; ++j) {
        record.SetDigital(c, j, static_cast<int16_t>(RampValue(c, static_cast<int64_t>(r) * k + j)));
      }
    }
    if (!file.AppendRecord(record)) return Fail(error, file.GetLastError());
  }
  if (!file.Close()) return Fail(error, file.GetLastError());
  return true;
}

bool WriteChunkDirectory(const std::string& folder, int seconds, double rate, std::string* error) {
  std::error_code ignored;
  // Any error from creating the folder is discarded here.
  std::filesystem::create_directories(folder, ignored);
  ExperimentDatabase database;
  if (!database.Create(folder + "/experiment.db3")) {
    return Fail(error, database.GetLastError());
  }
  if (!WriteRows(database.GetSQLiteDatabase(), seconds, rate, true, error)) return false;
  // The database is closed before the chunk files are written.
  database.Close();
  for (int c = 0; c < static_cast<int>(kChannels.size()); ++c) {
    if (!WriteChunkFile(folder + "/" + kChannels[static_cast<size_t>(c)] + ".data", c, seconds, rate, error)) {
      return false;
    }
  }
  return true;
}

bool WriteChunkFile(const std::string& path, int channel, int seconds, double rate, std::string* error,
                    uint32_t block_size) {
  chunk_file_t store;
  if (!chunk_file_create(&store, path.c_str(), static_cast<float>(rate), kStart)) return Fail(error, store.error);
  if (!chunk_file_set_block_size(&store, block_size)) return Fail(error, "the block size cannot be used");
  const int64_t samples = SampleCount(seconds, rate);
  for (int64_t s = 0; s < samples; ++s) {
    // Sample s is stamped s / rate seconds after kStart.
    if (chunk_file_append(&store, kStart + s / rate, static_cast<float>(RampValue(channel, s))) != 0) {
      return Fail(error, store.error);
    }
  }
  // A failed close still returns false, with the store's error.
  return chunk_file_close(&store) || Fail(error, store.error);
}

bool WriteContainer(const std::string& path, int seconds, double rate, uint32_t payload, std::string* error,
                    int database_page_size) {
  std::string reason;
  zvfs_container_t* container = zvfs_create(path.c_str(), payload, &reason);
  if (!container) return Fail(error, reason);
  bool ok = true;
  const int64_t samples = SampleCount(seconds, rate);
  for (int c = 0; c < static_cast<int>(kChannels.size()) && ok; ++c) {
    std::string why;
    auto stream = ZVFS_DataChunkFile::Create(container, kChannels[static_cast<size_t>(c)], static_cast<float>(rate),
                                             kStart, &why);
    ok = stream != nullptr;
    // The loop stops at the first sample that fails to append.
    for (int64_t s = 0; ok && s < samples; ++s) ok = stream->AppendSample(kStart + s / rate, RampValue(c, s), 0) == 0;
    ok = ok && stream->Close();
    // The reason is the stream's error if the stream was created, otherwise the text from its
    // creation.
    if (!ok) Fail(error, stream ? stream->GetLastError() : why);
  }
  // The database is saved only after every stream has been written and closed.
  ok = ok && SaveRows(container, seconds, rate, database_page_size, error);
  // The container is freed on both the success and the failure path.
  zvfs_container_free(container);
  return ok;
}

bool PackContainer(const std::string& folder, const std::string& path, uint32_t payload, int seconds, double rate,
                   std::string* error) {
  std::string reason;
  zvfs_container_t* container = zvfs_create(path.c_str(), payload, &reason);
  if (!container) return Fail(error, reason);
  bool ok = true;
  for (size_t c = 0; c < kChannels.size() && ok; ++c) {
    // Each channel's `.data` file, for example from WriteChunkDirectory, is copied byte for byte
    // into a stream named after the channel.
    const std::string bytes = jex::test::ReadFileBytes(folder + "/" + kChannels[c] + ".data");
    const auto size = static_cast<int64_t>(bytes.size());
    zvfs_file_t* stream = zvfs_file_create(container, kChannels[c].c_str());
    // This succeeds only if every byte was written and the stream synced.
    ok = stream && zvfs_file_write(stream, bytes.data(), size) == size && zvfs_file_sync(stream) == 0;
    zvfs_file_delete(stream);
    if (!ok) Fail(error, "cannot pack " + kChannels[c] + ": " + container->error);
  }
  ok = ok && SaveRows(container, seconds, rate, 0, error);
  zvfs_container_free(container);
  return ok;
}

std::string Fingerprint(const std::string& path) {
  // A map ordered by path keeps the result independent of the order in which the directory is
  // walked.
  std::map<std::string, std::string> contents;
  auto read = [&](const std::filesystem::path& file) { contents[file.string()] = jex::test::ReadFileBytes(file); };
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) read(entry.path());
  } else {
    read(path);
  }
  std::string all;
  // Each file contributes its path, its size and its bytes, so the text changes if any file is
  // added, removed, renamed or edited.
  for (const auto& [name, bytes] : contents) all += name + '\n' + std::to_string(bytes.size()) + '\n' + bytes;
  return all;
}

}  // namespace recording_fixture
