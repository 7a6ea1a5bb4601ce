// The ZVFS container: named inner files, each a byte stream that grows at its
// end, kept in fixed-size blocks inside one host file ("*.zvfs").
//
// Host file: a header ("ZVFS", two reserved bytes, u16 version 1, u32 block
// payload P, u64 first-block offset), blocks of 29 + P bytes laid end to end
// from the first-block offset, then one end byte 0xFF. Every integer is
// little-endian; a link of -1 means none.
//   block:     u8 kind (1 data, 2 index, 3 directory), u64 previous, u64 own
//              offset, u64 next, u32 used, P payload bytes
//   directory: entries of 272 bytes {u64 root index block, u64 length,
//              name[256] NUL-terminated}, chained through previous/next
//   index:     u64 parent, then {u64 position, u64 block} entries in
//              increasing position order, naming data blocks (leaves) or
//              further index blocks
//   data:      u64 owner (the index block holding its entry), P - 8 bytes;
//              the data blocks of a file are chained in file order
//
// Everything read from the host file is checked before it is used: the
// header's version, payload size and first-block offset, the file's size,
// every link (inside the file, on a block boundary, naming a block of the
// expected kind whose own offset matches), the used counts, and the chains
// (no loops). A bad container or a short read stops the operation with a
// reason in the container's error text.
//
// A container opened with zvfs_open is read-only: nothing is ever written to
// it. Only a container made by zvfs_create can be written.
//
// Every operation takes the container's recursive mutex, so handles of one
// container may be used from several threads; a single handle must not be
// shared between threads without its user's own lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/util/cpMutex.h"

constexpr char kZvfsMagic[4] = {'Z', 'V', 'F', 'S'};
constexpr uint16_t kZvfsVersion = 1;
constexpr int64_t kZvfsHeaderBytes = 20;
constexpr int64_t kZvfsFirstBlock = 1024;
constexpr int64_t kZvfsBlockHeaderBytes = 29;
constexpr uint32_t kZvfsDirectoryEntryBytes = 272;
constexpr uint32_t kZvfsNameBytes = 256;  // with its NUL: names have at most 255 characters
constexpr uint32_t kZvfsDefaultPayload = 995;
constexpr uint32_t kZvfsLargePayload = 1048576;  // what recordings use
// Payloads below one directory entry cannot work; larger than 4 MiB (four
// times what recordings use) are refused, which bounds what a block costs.
constexpr uint32_t kZvfsMinPayload = kZvfsDirectoryEntryBytes;
constexpr uint32_t kZvfsMaxPayload = 4u << 20;
constexpr int64_t kZvfsNone = -1;

enum zvfs_block_kind : uint8_t { ZVFS_DATA_BLOCK = 1, ZVFS_INDEX_BLOCK = 2, ZVFS_DIRECTORY_BLOCK = 3 };

// Results of the inner-file operations besides counts.
enum zvfs_status : int {
  ZVFS_OK = 0,
  ZVFS_FAILED = -2,       // no handle, no block, a damaged container or a failed read or write
  ZVFS_END_OF_FILE = -3,  // getc at the end
};

// One block in memory: its header fields and its payload. A data block
// holds only its owner link; index and directory blocks hold all P bytes in
// a writable container and the entries in use in a read-only one. Writes
// cover the header and the payload bytes that changed.
struct zvfs_block_t {
  uint8_t kind = 0;
  int64_t previous = kZvfsNone;
  int64_t self = kZvfsNone;
  int64_t next = kZvfsNone;
  uint32_t used = 0;
  std::vector<uint8_t> payload;
  bool header_dirty = false;
  uint32_t dirty_from = 0;  // payload bytes [dirty_from, dirty_to) to write
  uint32_t dirty_to = 0;
};

struct zvfs_entry_t {
  int64_t root = kZvfsNone;  // root index block
  int64_t length = 0;
  std::string name;
};

struct zvfs_container_t {
  int descriptor = -1;
  bool writable = false;
  uint8_t reserved[2] = {0, 0};
  uint16_t version = kZvfsVersion;
  uint32_t payload = kZvfsDefaultPayload;  // P
  int64_t first_block = kZvfsFirstBlock;
  int64_t end_offset = kZvfsFirstBlock;  // where the next block goes; the end byte lies here
  uint32_t directory_entries = 0;        // per block: P / 272
  uint32_t index_entries = 0;            // per block: (P - 16) / 16
  std::string error;                     // why the last operation failed
  cpMutex mutex;

  int64_t BlockBytes() const { return kZvfsBlockHeaderBytes + payload; }
  uint32_t DataBytes() const { return payload - 8; }  // D
  int64_t BlockCount() const { return (end_offset - first_block) / BlockBytes(); }
};

// An open inner file.
struct zvfs_file_t {
  zvfs_container_t* container = nullptr;
  zvfs_entry_t entry;                   // its copy of the directory entry
  int64_t directory_block = kZvfsNone;  // the directory block holding the entry
  uint32_t entry_index = 0;
  bool entry_dirty = false;
  int64_t position = 0;
  zvfs_block_t data;       // the data block holding the position
  int64_t data_start = 0;  // file position of its first byte
  zvfs_block_t index;      // the leaf index block naming it
  int status = ZVFS_OK;
  // Bytes of the data block read ahead: file positions [cache_start, +size).
  std::vector<uint8_t> cache;
  int64_t cache_start = 0;
};

// Creates a new container at path with payload P; an existing path is
// refused. Null, with the reason in *error, on failure.
zvfs_container_t* zvfs_create(const char* path, uint32_t payload, std::string* error = nullptr);
// Opens an existing container read-only and checks its header, size and
// first directory block. Null, with the reason in *error, on failure.
zvfs_container_t* zvfs_open(const char* path, std::string* error = nullptr);
// Closes the host file and frees the record; its handles must be deleted first.
void zvfs_container_free(zvfs_container_t* container);

// A new inner file (positioned at 0) in a writable container; null when the
// name is empty, longer than 255 characters or already taken.
zvfs_file_t* zvfs_file_create(zvfs_container_t* container, const char* name);
// The inner file of that name (exact, case-sensitive), positioned at 0; null
// when there is none or the container is damaged (see the container's error).
zvfs_file_t* zvfs_file_open(zvfs_container_t* container, const char* name);
// Frees the handle; writes nothing (synchronise first to keep changes).
void zvfs_file_delete(zvfs_file_t* file);

int64_t zvfs_file_tell(const zvfs_file_t* file);    // -1 without handle
int64_t zvfs_file_length(const zvfs_file_t* file);  // -1 without handle
// 0, or -1 when the position lies beyond the length or the index is damaged
// (the handle then stays where it was).
int zvfs_file_seek(zvfs_file_t* file, int64_t position);

// 0, or -2 on failure.
int zvfs_file_putc(zvfs_file_t* file, uint8_t byte);
// Bytes written (fewer when a write fails); 0 for n <= 0; -2 without handle or buffer.
int64_t zvfs_file_write(zvfs_file_t* file, const void* buffer, int64_t n);
// The byte at the position; 0 with status -3 at the end, 0 with status -2
// when the container is damaged there.
int zvfs_file_getc(zvfs_file_t* file);
// Bytes read: fewer than n at the end (status 0) or when the container is
// damaged there (status -2); 0 for n <= 0; -2 without handle or buffer.
int64_t zvfs_file_read(zvfs_file_t* file, void* buffer, int64_t n);
int64_t zvfs_file_read_u32(zvfs_file_t* file, void* buffer);
int64_t zvfs_file_read_u64(zvfs_file_t* file, void* buffer);
int64_t zvfs_file_write_float(zvfs_file_t* file, float value);

// Cuts the file to length (not beyond its present length): a rewritten file
// that came out shorter keeps no stale tail. Blocks are not freed.
int zvfs_file_set_length(zvfs_file_t* file, int64_t length);

// Writes the handle's changed blocks and its directory entry; 0, or -2.
int zvfs_file_sync(zvfs_file_t* file);

// The names of the inner files, in directory order (empty when damaged).
std::vector<std::string> zvfs_list(zvfs_container_t* container);
