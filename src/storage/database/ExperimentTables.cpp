/*
 * Implements the experiment, channel and annotation tables over wxSQLite3. Helpers in the
 * anonymous namespace write every caught wxSQLite3Exception to the run log and turn it into false.
 * The readers prepare a statement, bind the outside values, read the first row (or every row, for
 * annotations), convert text to UTF-8 and rebuild each time from its seconds and fraction columns.
 * The channel table is the only one whose binding changes the schema: SetDatabase creates the
 * table or adds columns before the readers use it.
 */
#include "storage/database/ExperimentTables.h"

#include <wx/wxsqlite3.h>

#include <string>

#include "core/util/LogWriter.h"
#include "core/util/TextFormat.h"
#include "core/util/Utf8String.h"

namespace {

// Writes one log line per caught exception, with the exception's message converted from a wx
// string to UTF-8.
void Log(const char* table, const char* operation, const wxSQLite3Exception& error) {
  const std::string line =
      std::string("Database table ") + table + ": " + operation + " failed: " + jex::utf8::FromWx(error.GetMessage());
  LogWriter::Instance().WriteLogLine(line.c_str());
}

// A null database gives false without logging. An exception also gives false, so CreateIfMissing
// then tries to create the table.
bool Exists(wxSQLite3Database* database, const char* table) {
  if (!database) return false;
  try {
    return database->TableExists(table);
  } catch (const wxSQLite3Exception& error) {
    Log(table, "looking for the table", error);
    return false;
  }
}

// When the table already exists, the statement is never run and the result is true. A failure is
// logged and leaves the database open.
bool CreateIfMissing(wxSQLite3Database* database, const char* table, const char* statement) {
  if (!database) return false;
  if (Exists(database, table)) return true;
  try {
    database->ExecuteUpdate(statement);
    return true;
  } catch (const wxSQLite3Exception& error) {
    Log(table, "creating the table", error);
    return false;
  }
}

// A time kept as whole seconds and a fraction; the fraction's whole part is
// dropped. A time no recording can have (seconds beyond any date, a fraction
// that is not a number) reads as 0.
cpHighTime ReadTime(wxSQLite3ResultSet& row, const char* seconds, const char* fraction) {
  // A NULL seconds column reads as 0 through the default argument. For seconds 100 and fraction
  // 0.25 the time is 100.25.
  cpHighTime time(static_cast<int64_t>(row.GetInt64(seconds, 0).GetValue()), 0.0);
  time.SetFraction(row.GetDouble(fraction, 0.0));
  return IsUsableTime(time) ? time : cpHighTime();
}

// Pairs a channel column's name with the SQL type that Upgrade uses when it adds the column.
struct ChannelColumn {
  const char* name;
  const char* upgrade_type;
};
// The channel table's columns in order, with the types an upgrade adds them with.
constexpr ChannelColumn kChannelColumns[ExperimentChannelInformationTable::kColumnCount] = {
    {"name", "string"},
    {"id", "integer"},
    {"type", "integer"},
    {"filename", "varChar"},
    {"comments", "varChar"},
    {"unit", "varChar"},
    {"data_rate", "integer"},
    {"data_rate_float", "decimal"},
    {"start_time_seconds", "integer"},
    {"start_time_sub_seconds", "decimal"},
    {"end_time_seconds", "integer"},
    {"end_time_sub_seconds", "decimal"},
};

}  // namespace

bool ExperimentInformationTable::TableExists(wxSQLite3Database* database) { return Exists(database, kTableName); }

// The readers look columns up by name, so these names must match the strings used in
// GetExperimentInformation.
bool ExperimentInformationTable::CreateTable(wxSQLite3Database* database) {
  return CreateIfMissing(database, kTableName,
                         "CREATE TABLE experiment_information_table ( experiment_id varChar, animal_id varChar, "
                         "researcher varChar, start_time_seconds integer, start_time_sub_seconds decimal, "
                         "end_time_seconds integer, end_time_sub_seconds decimal, timezone integer, is_dst bool, "
                         "comments  varChar, num_channels integer );");
}

// Starts from the default record, so a missing row or an early error leaves local time-zone data,
// start and end "now", and 0 channels.
ExperimentInformation ExperimentInformationTable::GetExperimentInformation(const std::string& experiment_id) const {
  ExperimentInformation info;
  if (!database_) return info;
  try {
    wxSQLite3Statement statement = database_->PrepareStatement(
        experiment_id.empty() ? "SELECT * FROM experiment_information_table;"
                              : "SELECT * FROM experiment_information_table WHERE experiment_id=?;");
    // Binds only when the statement has the placeholder; the statement without an id has none to
    // bind.
    if (!experiment_id.empty()) statement.Bind(1, experiment_id.c_str());
    wxSQLite3ResultSet row = statement.ExecuteQuery();
    if (!row.NextRow()) return info;
    info.experiment_id = jex::utf8::FromWx(row.GetString("experiment_id"));
    info.animal_id = jex::utf8::FromWx(row.GetString("animal_id"));
    info.researcher = jex::utf8::FromWx(row.GetString("researcher"));
    info.start = ReadTime(row, "start_time_seconds", "start_time_sub_seconds");
    info.end = ReadTime(row, "end_time_seconds", "end_time_sub_seconds");
    // The stored integer is narrowed to int8_t, and NULL reads as 0.
    info.timezone = static_cast<int8_t>(row.GetInt("timezone", 0));
    // Any non-zero value, not only 1, counts as daylight saving.
    info.is_dst = row.GetInt("is_dst", 0) != 0;
    info.comments = jex::utf8::FromWx(row.GetString("comments"));
    info.num_channels = row.GetInt("num_channels", 0);
  } catch (const wxSQLite3Exception& error) {
    Log(kTableName, "reading the experiment", error);
  }
  return info;
}

// The pointer is stored before any schema work, so the table stays bound even when creating or
// upgrading fails. Passing null detaches the table and returns true.
bool ExperimentChannelInformationTable::SetDatabase(wxSQLite3Database* database) {
  database_ = database;
  if (!database) return true;
  return TableExists(database) ? Upgrade(database) : CreateTable(database);
}

bool ExperimentChannelInformationTable::TableExists(wxSQLite3Database* database) {
  return Exists(database, kTableName);
}

bool ExperimentChannelInformationTable::CreateTable(wxSQLite3Database* database) {
  return CreateIfMissing(database, kTableName,
                         "CREATE TABLE experiment_channel_information_table ( name varChar, id integer, type integer, "
                         "filename varChar, comments varChar, unit varChar, data_rate integer, data_rate_float "
                         "decimal, start_time_seconds integer, start_time_sub_seconds decimal, end_time_seconds "
                         "integer, end_time_sub_seconds decimal );");
}

// Finds the column names from the metadata of a SELECT * result rather than by reading rows, so an
// empty table works too.
bool ExperimentChannelInformationTable::Upgrade(wxSQLite3Database* database) {
  try {
    // Indexed in the same order as kChannelColumns; all start as false.
    bool present[kColumnCount] = {};
    {
      wxSQLite3ResultSet rows = database->ExecuteQuery("SELECT * FROM experiment_channel_information_table;");
      const int columns = rows.GetColumnCount();
      // A table with exactly 12 columns is left alone even if its names differ. A table with 10
      // columns lacking data_rate_float and one other column gets two ALTERs.
      if (columns == kColumnCount) return true;  // the names are not compared
      for (int c = 0; c < columns; ++c) {
        const std::string name = jex::utf8::FromWx(rows.GetColumnName(c));
        // Columns whose names are not in the list are ignored; they mark nothing.
        for (int k = 0; k < kColumnCount; ++k) present[k] = present[k] || name == kChannelColumns[k].name;
      }
    }
    // Added columns go to the end of the table, so their positions can differ from a newly created
    // table. The readers go by name, so this does not matter to them.
    for (int k = 0; k < kColumnCount; ++k) {
      if (present[k]) continue;
      database->ExecuteUpdate(jex::text::Format("ALTER TABLE experiment_channel_information_table ADD %s %s;",
                                                kChannelColumns[k].name, kChannelColumns[k].upgrade_type)
                                  .c_str());
    }
    // When an ALTER fails partway, the columns added before it stay and the result is false.
    return true;
  } catch (const wxSQLite3Exception& error) {
    Log(kTableName, "upgrading the table", error);
    return false;
  }
}

ExperimentChannelInformation ExperimentChannelInformationTable::GetChannelInformation(int channel) const {
  ExperimentChannelInformation info;
  if (!database_) return info;
  try {
    wxSQLite3Statement statement =
        database_->PrepareStatement("SELECT * FROM experiment_channel_information_table WHERE id=?;");
    statement.Bind(1, channel);
    wxSQLite3ResultSet row = statement.ExecuteQuery();
    if (!row.NextRow()) return info;
    info.name = jex::utf8::FromWx(row.GetString("name"));
    // The id is taken from the argument rather than read from the row.
    info.id = channel;
    info.type = row.GetInt("type", 0);
    info.filename = jex::utf8::FromWx(row.GetString("filename"));
    info.comments = jex::utf8::FromWx(row.GetString("comments"));
    info.unit = jex::utf8::FromWx(row.GetString("unit"));
    // data_rate_float is preferred. A 0 or NULL there falls back to the integer data_rate: float 0
    // and integer 250 give 250, while float 512.5 gives 512.5.
    const double rate = row.GetDouble("data_rate_float", 0.0);
    info.data_rate = static_cast<float>(rate != 0.0 ? rate : row.GetDouble("data_rate", 0.0));
    info.start = ReadTime(row, "start_time_seconds", "start_time_sub_seconds");
    info.end = ReadTime(row, "end_time_seconds", "end_time_sub_seconds");
  } catch (const wxSQLite3Exception& error) {
    Log(kTableName, "reading a channel", error);
  }
  return info;
}

bool ExperimentAnnotationTable::TableExists(wxSQLite3Database* database) { return Exists(database, kTableName); }

bool ExperimentAnnotationTable::CreateTable(wxSQLite3Database* database) {
  return CreateIfMissing(database, kTableName,
                         "CREATE TABLE experiment_annotation_table ( unique_id integer, channel_id integer, "
                         "start_time_seconds integer, start_time_sub_seconds decimal, end_time_seconds integer, "
                         "end_time_sub_seconds decimal, comment varChar );");
}

ExperimentAnnotationArray ExperimentAnnotationTable::GetAnnotations(int channel, const cpHighTime& start,
                                                                    const cpHighTime& end) const {
  ExperimentAnnotationArray annotations;
  if (!database_) return annotations;
  try {
    wxSQLite3Statement statement = database_->PrepareStatement(
        "SELECT * FROM experiment_annotation_table WHERE channel_id=? AND start_time_seconds>=? AND "
        "end_time_seconds<=? ORDER BY start_time_seconds ASC;");
    statement.Bind(1, channel);
    // The seconds are bound as 64-bit integers through wxLongLong.
    statement.Bind(2, wxLongLong(start.GetSeconds()));
    statement.Bind(3, wxLongLong(end.GetSeconds()));
    wxSQLite3ResultSet row = statement.ExecuteQuery();
    // Appends each row in turn, so an error midway returns the rows read so far.
    while (row.NextRow()) {
      // Arguments follow the five-argument constructor: channel, comment, id, start, end.
      annotations.emplace_back(row.GetInt("channel_id", 0), jex::utf8::FromWx(row.GetString("comment")),
                               row.GetInt("unique_id", 0),
                               ReadTime(row, "start_time_seconds", "start_time_sub_seconds"),
                               ReadTime(row, "end_time_seconds", "end_time_sub_seconds"));
    }
  } catch (const wxSQLite3Exception& error) {
    Log(kTableName, "reading annotations", error);
  }
  return annotations;
}
