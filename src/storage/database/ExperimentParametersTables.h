// The parameter tables of an experiment database: experiment-wide values
// ("experiment_extra_parameters_table") and the values of one channel,
// keyed by its id ("experiment_channel_parameters_table").
#pragma once

#include <string>

#include "storage/database/ParametersTable.h"

class ExperimentExtraParametersTable : public ParametersTable {
 public:
  static constexpr char kTableName[] = "experiment_extra_parameters_table";

  ExperimentExtraParametersTable();

  bool Attach(wxSQLite3Database* database) override;
  CoreVariable GetValue(const std::string& name) override;
  bool SetValue(const CoreVariable& variable) override;

  // Failures leave the database open; creating an existing table does nothing.
  static bool TableExists(wxSQLite3Database* database);
  static bool CreateTable(wxSQLite3Database* database);
};

class ExperimentChannelParametersTable : public ParametersTable {
 public:
  static constexpr char kTableName[] = "experiment_channel_parameters_table";

  explicit ExperimentChannelParametersTable(int channel_id = -1);

  bool Attach(wxSQLite3Database* database) override;
  CoreVariable GetValue(const std::string& name) override;
  bool SetValue(const CoreVariable& variable) override;

  int GetChannelId() const { return channel_id_; }
  void SetChannelId(int channel_id) { channel_id_ = channel_id; }

  // Failures leave the database open; creating an existing table does nothing.
  static bool TableExists(wxSQLite3Database* database);
  static bool CreateTable(wxSQLite3Database* database);

 private:
  int channel_id_;
};
