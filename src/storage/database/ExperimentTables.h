// The three tables of an experiment database that describe the recording:
// the experiment row, the channel rows and the annotations. Each holds only a
// reference to the database it reads; the readers start from a record of
// defaults and fill it from the first matching row. Outside values are bound
// as parameters, never put into the SQL text.
//
// A reader that meets a database error (a missing column, a damaged file)
// returns what it filled before the error; the reason goes to the run log.
#pragma once

#include <string>

#include "storage/database/ExperimentRecords.h"

class wxSQLite3Database;

class ExperimentInformationTable {
 public:
  static constexpr char kTableName[] = "experiment_information_table";

  void SetDatabase(wxSQLite3Database* database) { database_ = database; }
  wxSQLite3Database* GetDatabase() const { return database_; }

  static bool TableExists(wxSQLite3Database* database);
  static bool CreateTable(wxSQLite3Database* database);

  // The row of that experiment id; an empty id takes the table's first row.
  ExperimentInformation GetExperimentInformation(const std::string& experiment_id = "") const;

 private:
  wxSQLite3Database* database_ = nullptr;
};

class ExperimentChannelInformationTable {
 public:
  static constexpr char kTableName[] = "experiment_channel_information_table";
  static constexpr int kColumnCount = 12;

  // Binds the table (null detaches): a table of an older layout gets its
  // missing columns added, a missing table is created.
  bool SetDatabase(wxSQLite3Database* database);
  wxSQLite3Database* GetDatabase() const { return database_; }

  static bool TableExists(wxSQLite3Database* database);
  static bool CreateTable(wxSQLite3Database* database);
  // Adds the known columns a table lacks (ALTER TABLE), in their order.
  static bool Upgrade(wxSQLite3Database* database);

  // The row of that channel id; the defaults (id -1) when there is none.
  ExperimentChannelInformation GetChannelInformation(int channel) const;

 private:
  wxSQLite3Database* database_ = nullptr;
};

class ExperimentAnnotationTable {
 public:
  static constexpr char kTableName[] = "experiment_annotation_table";

  void SetDatabase(wxSQLite3Database* database) { database_ = database; }
  wxSQLite3Database* GetDatabase() const { return database_; }

  static bool TableExists(wxSQLite3Database* database);
  static bool CreateTable(wxSQLite3Database* database);

  // The channel's annotations whose start second is at or after start's and
  // whose end second is at or before end's (fractions are not compared), in
  // ascending start order.
  ExperimentAnnotationArray GetAnnotations(int channel, const cpHighTime& start, const cpHighTime& end) const;

 private:
  wxSQLite3Database* database_ = nullptr;
};
