// An experiment database ("experiment.db3"): one experiment row, one row per
// recorded channel, time-stamped annotations, experiment-wide and
// per-channel parameters and a device table.
//
// Recordings are only ever read: Open copies the file into an in-memory
// database and closes it, so nothing a reader does (creating missing tables,
// upgrading an older channel table) reaches the file. A database is written
// only where it is made: Create on a new file or ":memory:", or
// SaveExperimentDatabase into a container being written.
//
// Paths and messages are UTF-8. Used from one thread at a time; nothing here
// locks.
#pragma once

#include <wx/wxsqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "storage/database/ExperimentParametersTables.h"
#include "storage/database/ExperimentRecords.h"
#include "storage/database/ExperimentTables.h"
#include "storage/database/PreferencesTables.h"

struct zvfs_container_t;

class ExperimentDatabase : public ParametersTable {
 public:
  static constexpr char kFileName[] = "experiment.db3";

  ExperimentDatabase();
  // Opens the file at path (see Open); IsOpen tells whether it worked.
  explicit ExperimentDatabase(const std::string& path);
  ~ExperimentDatabase() override;
  ExperimentDatabase(const ExperimentDatabase&) = delete;
  ExperimentDatabase& operator=(const ExperimentDatabase&) = delete;

  // Reads an existing database file into memory and attaches the tables
  // there. A missing file is not created; the file is never written.
  bool Open(const std::string& path);
  // Takes the bytes of a database file into memory, as Open does.
  bool OpenImage(const uint8_t* bytes, size_t size);
  // A new, empty database with all six tables, at ":memory:" or at a new
  // file; an existing path is refused.
  bool Create(const std::string& path);
  bool Close();
  bool IsOpen() const { return database_.IsOpen(); }
  // Binds every table to the owned database, creating missing tables and
  // adding the columns an older channel table lacks.
  bool AttachTables();

  wxSQLite3Database& GetSQLiteDatabase() { return database_; }
  const std::string& GetPath() const { return path_; }
  const std::string& GetLastError() const { return last_error_; }

  ExperimentInformation GetExperimentInformation() const { return information_.GetExperimentInformation(); }
  ExperimentChannelInformation GetChannelInformation(int channel) const {
    return channel_information_.GetChannelInformation(channel);
  }
  ExperimentAnnotationArray GetAnnotations(int channel, const cpHighTime& start, const cpHighTime& end) const {
    return annotations_.GetAnnotations(channel, start, end);
  }
  // The experiment row's channel count (0 without a row).
  int GetNumChannels() const { return GetExperimentInformation().num_channels; }

  // The parameter level that GetValue and SetValue use: -1 the experiment,
  // else that channel.
  void SetCurrentChannel(int channel);
  int GetCurrentChannel() const { return current_channel_; }

  // The database attaches its own tables: Attach does nothing.
  bool Attach(wxSQLite3Database* database) override;
  CoreVariable GetValue(const std::string& name) override;
  bool SetValue(const CoreVariable& variable) override;

 private:
  bool Fail(const std::string& what);
  void DetachTables();
  bool CreateTables();

  wxSQLite3Database database_;
  std::string path_;
  std::string last_error_;
  ExperimentAnnotationTable annotations_;
  ExperimentChannelInformationTable channel_information_;
  ExperimentChannelParametersTable channel_parameters_;
  ExperimentInformationTable information_;
  ExperimentExtraParametersTable extra_parameters_;
  DevicePreferencesTable device_{""};
  int current_channel_ = -1;
};

// Copies a container's inner "experiment.db3" into database (opened anew on
// ":memory:"). False, with the reason, when there is none or it is not a
// database; the database is left as it was when there is none.
bool LoadExperimentDatabase(zvfs_container_t* container, wxSQLite3Database* database, std::string* error = nullptr);
// Writes database into the container's inner "experiment.db3" (made when
// missing), cut to the database's length. False, with the reason, when the
// copy fails; the container must be writable.
bool SaveExperimentDatabase(zvfs_container_t* container, wxSQLite3Database* database, std::string* error = nullptr);
