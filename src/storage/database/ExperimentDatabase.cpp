/*
 * Gives the experiment tables one SQLite database, kept either as a copy in memory of a database
 * file or of a container's inner file, or as a new file on disk. Open and OpenImage read the whole
 * image and load it into a ":memory:" database through DeserializeInto, so later changes stay in
 * memory, while Create opens SQLite on the path itself. Each of these calls Close first, which
 * detaches every table, and then AttachTables points the tables at database_ again.
 * LoadExperimentDatabase and SaveExperimentDatabase move the image between a wxSQLite3Database and
 * the container's inner file.
 */
#include "storage/database/ExperimentDatabase.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "core/util/LogWriter.h"
#include "core/util/PosixFile.h"
#include "core/util/Utf8String.h"
#include "storage/container/zvfs.h"

namespace {

// Experiment databases hold a few thousand rows; larger images are refused
// rather than read into memory.
constexpr int64_t kMaxImageBytes = 512ll << 20;
constexpr char kSqliteMagic[] = "SQLite format 3";  // with its NUL: the first 16 bytes

// wxSQLite3 keeps SQLite's own handle to itself; copying a database into
// and out of memory (serialize, deserialize) needs it.
struct HandleAccess : wxSQLite3Database {
  static sqlite3* Of(wxSQLite3Database& database) {
    // The member pointer is formed through the derived class but called on a plain
    // wxSQLite3Database, so no HandleAccess object is ever made.
    return static_cast<sqlite3*>((database.*(&HandleAccess::GetDatabaseHandle))());
  }
};

void CloseIgnoringErrors(wxSQLite3Database& database) {
  try {
    if (database.IsOpen()) database.Close();
  } catch (const wxSQLite3Exception&) {
    // Closing after a failure: nothing more can be done.
  }
}

// Opens database on ":memory:" holding a copy of the image. The image is
// checked for SQLite's signature; its pages are checked by SQLite as they
// are read.
bool DeserializeInto(wxSQLite3Database& database, const uint8_t* bytes, size_t size, std::string* error) {
  // An empty image is accepted and gives an empty database. Any other image needs at least
  // SQLite's 100-byte header and must start with all 16 signature bytes, so a 50-byte file is
  // refused here.
  if (size > 0 && (size < 100 || std::memcmp(bytes, kSqliteMagic, sizeof kSqliteMagic) != 0)) {
    *error = "it is not an SQLite database";
    return false;
  }
  if (static_cast<int64_t>(size) > kMaxImageBytes) {
    *error = "the database is larger than 512 MiB";
    return false;
  }
  // Closing first lets Open(":memory:") start from nothing.
  CloseIgnoringErrors(database);
  try {
    database.Open(":memory:");
    sqlite3* handle = HandleAccess::Of(database);
    // SQLITE_DESERIALIZE_FREEONCLOSE hands the buffer to SQLite, which frees it with sqlite3_free,
    // so it must come from sqlite3_malloc64. One byte is asked for on an empty image so that the
    // pointer is not null.
    auto* copy = static_cast<uint8_t*>(sqlite3_malloc64(size > 0 ? size : 1));
    if (!copy) {
      *error = "not enough memory for the database";
      CloseIgnoringErrors(database);
      return false;
    }
    if (size > 0) std::memcpy(copy, bytes, size);
    // A database written in WAL mode: the copy in memory reads as a plain one.
    if (size >= 100 && copy[18] == 2 && copy[19] == 2) copy[18] = copy[19] = 1;
    // The image fills its whole buffer, and RESIZEABLE lets SQLite grow it as pages are added.
    const int rc =
        sqlite3_deserialize(handle, "main", copy, static_cast<sqlite3_int64>(size), static_cast<sqlite3_int64>(size),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    if (rc != SQLITE_OK) {
      *error = std::string("SQLite cannot take the database: ") + sqlite3_errstr(rc);
      CloseIgnoringErrors(database);
      return false;
    }
    // Reading the schema makes a damaged image throw here, inside the try, rather than at some
    // later query.
    database.ExecuteScalar("SELECT count(*) FROM sqlite_master;");
    return true;
  } catch (const wxSQLite3Exception& failure) {
    *error = "it is not a usable database: " + jex::utf8::FromWx(failure.GetMessage());
    CloseIgnoringErrors(database);
    return false;
  }
}

}  // namespace

// The database is itself a ParametersTable, named after the extra-parameters table.
ExperimentDatabase::ExperimentDatabase() : ParametersTable(ExperimentExtraParametersTable::kTableName) {}

ExperimentDatabase::ExperimentDatabase(const std::string& path) : ExperimentDatabase() { Open(path); }

ExperimentDatabase::~ExperimentDatabase() { Close(); }

// Records the reason, logs it and returns false, so callers can end with return Fail(...).
bool ExperimentDatabase::Fail(const std::string& what) {
  last_error_ = what;
  LogWriter::Instance().WriteLogLineString("Experiment database: " + what);
  return false;
}

bool ExperimentDatabase::Open(const std::string& path) {
  Close();
  last_error_.clear();
  std::string reason;
  int64_t size = 0;
  const int fd = jex::posix_file::OpenRegularFileReadOnly(jex::utf8::ToFileName(path).c_str(), &size, &reason);
  if (fd < 0) return Fail("\"" + path + "\": " + reason);
  // The size is checked before the buffer is allocated; for example, a 600 MiB file is refused
  // without reading it.
  if (size > kMaxImageBytes) {
    close(fd);
    return Fail("\"" + path + "\": the database is larger than 512 MiB");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  int code = 0;
  const bool read = jex::posix_file::ReadAllAt(fd, bytes.data(), bytes.size(), 0, &code);
  close(fd);
  if (!read) return Fail("\"" + path + "\": " + jex::posix_file::DescribeFailure("cannot read it", code));
  // OpenImage leaves its reason in last_error_, and Fail rewrites it with the path in front, such
  // as "\"a.db\": it is not an SQLite database".
  if (!OpenImage(bytes.data(), bytes.size())) return Fail("\"" + path + "\": " + last_error_);
  path_ = path;
  return true;
}

bool ExperimentDatabase::OpenImage(const uint8_t* bytes, size_t size) {
  Close();
  std::string reason;
  if (!DeserializeInto(database_, bytes, size, &reason)) {
    last_error_ = reason;
    return false;
  }
  AttachTables();
  return true;
}

bool ExperimentDatabase::Create(const std::string& path) {
  Close();
  last_error_.clear();
  // ":memory:" makes no file; any other path is created first and closed again, and SQLite then
  // opens it.
  if (path.empty()) return Fail("no file name was given");
  const bool in_memory = path == ":memory:";
  if (!in_memory) {
    std::string reason;
    const int fd = jex::posix_file::CreateNewFile(jex::utf8::ToFileName(path).c_str(), &reason);
    if (fd < 0) return Fail("\"" + path + "\": " + reason);
    close(fd);
  }
  try {
    database_.Open(jex::utf8::ToWx(path), wxEmptyString,
                   WXSQLITE_OPEN_READWRITE | (in_memory ? WXSQLITE_OPEN_MEMORY : 0));
    // The tables are made in one transaction, so a failure leaves none of them behind.
    database_.ExecuteUpdate("begin transaction;");
    // Throwing sends a false result down the same cleanup path as a SQLite error.
    if (!CreateTables()) throw wxSQLite3Exception(SQLITE_ERROR, "a table could not be created");
    database_.ExecuteUpdate("commit transaction;");
  } catch (const wxSQLite3Exception& error) {
    CloseIgnoringErrors(database_);
    if (!in_memory) unlink(jex::utf8::ToFileName(path).c_str());  // ours, just made
    return Fail("\"" + path + "\": cannot make the database: " + jex::utf8::FromWx(error.GetMessage()));
  }
  AttachTables();
  path_ = path;
  return true;
}

bool ExperimentDatabase::CreateTables() {
  // The tables are made in this order, stopping at the first that fails.
  return ExperimentInformationTable::CreateTable(&database_) &&
         ExperimentExtraParametersTable::CreateTable(&database_) &&
         ExperimentChannelInformationTable::CreateTable(&database_) &&
         ExperimentChannelParametersTable::CreateTable(&database_) &&
         ExperimentAnnotationTable::CreateTable(&database_) && DevicePreferencesTable::CreateTable(&database_);
}

bool ExperimentDatabase::Close() {
  if (!database_.IsOpen()) return true;
  // The tables are detached before the handle closes, so none keeps a pointer to a closed
  // database. If Close throws, path_ is kept.
  DetachTables();
  try {
    database_.Close();
  } catch (const wxSQLite3Exception& error) {
    return Fail("cannot close the database: " + jex::utf8::FromWx(error.GetMessage()));
  }
  path_.clear();
  return true;
}

bool ExperimentDatabase::AttachTables() {
  // Each call stands to the left of && ok, so every table is attached even after an earlier one
  // fails.
  annotations_.SetDatabase(&database_);
  bool ok = ExperimentAnnotationTable::CreateTable(&database_);
  ok = channel_information_.SetDatabase(&database_) && ok;
  ok = channel_parameters_.Attach(&database_) && ok;
  information_.SetDatabase(&database_);
  ok = ExperimentInformationTable::CreateTable(&database_) && ok;
  ok = extra_parameters_.Attach(&database_) && ok;
  ok = device_.Attach(&database_) && ok;
  return ok;
}

void ExperimentDatabase::DetachTables() {
  annotations_.SetDatabase(nullptr);
  channel_information_.SetDatabase(nullptr);
  channel_parameters_.Attach(nullptr);
  information_.SetDatabase(nullptr);
  extra_parameters_.Attach(nullptr);
  device_.Attach(nullptr);
}

// Only -1 sends GetValue and SetValue to the extra parameters. A channel of 0 or more also becomes
// the channel table's id.
void ExperimentDatabase::SetCurrentChannel(int channel) {
  current_channel_ = channel;
  if (channel >= 0) channel_parameters_.SetChannelId(channel);
}

// Always refuses: the object keeps its own database_.
bool ExperimentDatabase::Attach(wxSQLite3Database*) { return false; }

CoreVariable ExperimentDatabase::GetValue(const std::string& name) {
  return current_channel_ == -1 ? extra_parameters_.GetValue(name) : channel_parameters_.GetValue(name);
}

bool ExperimentDatabase::SetValue(const CoreVariable& variable) {
  return current_channel_ == -1 ? extra_parameters_.SetValue(variable) : channel_parameters_.SetValue(variable);
}

bool LoadExperimentDatabase(zvfs_container_t* container, wxSQLite3Database* database, std::string* error) {
  std::string ignored;
  std::string& reason = error ? *error : ignored;
  if (!container || !database) {
    reason = "no container or no database";
    return false;
  }
  // The lock spans opening and reading, so no other thread's operation on this container runs
  // between them.
  cpMutexLocker lock(container->mutex);
  zvfs_file_t* file = zvfs_file_open(container, ExperimentDatabase::kFileName);
  if (!file) {
    reason = container->error;
    return false;
  }
  std::unique_ptr<zvfs_file_t, void (*)(zvfs_file_t*)> owned(file, zvfs_file_delete);
  const int64_t length = zvfs_file_length(file);
  if (length > kMaxImageBytes) {
    reason = "the container's database is larger than 512 MiB";
    return false;
  }
  // One spare byte keeps data() non-null for an empty inner file. Reading 0 bytes returns 0, which
  // matches, and leaves an empty database.
  std::vector<uint8_t> bytes(static_cast<size_t>(length) + 1);
  if (zvfs_file_read(file, bytes.data(), length) != length) {
    reason = "cannot read the container's database: " + container->error;
    return false;
  }
  return DeserializeInto(*database, bytes.data(), static_cast<size_t>(length), &reason);
}

bool SaveExperimentDatabase(zvfs_container_t* container, wxSQLite3Database* database, std::string* error) {
  std::string ignored;
  std::string& reason = error ? *error : ignored;
  if (!container || !database || !database->IsOpen()) {
    reason = "no container or no open database";
    return false;
  }
  sqlite3_int64 size = 0;
  // With flags 0, sqlite3_serialize returns a fresh copy that sqlite3_free releases. A null result
  // with size 0 is taken as an empty database.
  std::unique_ptr<unsigned char, void (*)(void*)> image(
      sqlite3_serialize(HandleAccess::Of(*database), "main", &size, 0), sqlite3_free);
  if (!image && size != 0) {
    reason = "cannot copy the database out of SQLite";
    return false;
  }
  cpMutexLocker lock(container->mutex);
  zvfs_file_t* file = zvfs_file_open(container, ExperimentDatabase::kFileName);
  // Opening comes first, so an existing inner file is reused and written over from position 0.
  if (!file) file = zvfs_file_create(container, ExperimentDatabase::kFileName);
  if (!file) {
    reason = "cannot store the database in the container: " + container->error;
    return false;
  }
  std::unique_ptr<zvfs_file_t, void (*)(zvfs_file_t*)> owned(file, zvfs_file_delete);
  const int64_t length = size;
  // set_length removes the tail of a longer previous image; for example, 4096 new bytes over 8192
  // old ones leave a length of 4096. zvfs_file_delete writes nothing, so the sync must happen
  // before the handle is freed.
  const bool copied = (length == 0 || zvfs_file_write(file, image.get(), length) == length) &&
                      zvfs_file_set_length(file, length) == ZVFS_OK && zvfs_file_sync(file) == ZVFS_OK;
  if (!copied) reason = "cannot store the database in the container: " + container->error;
  return copied;
}
