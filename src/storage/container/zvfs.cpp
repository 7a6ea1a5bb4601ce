/*
 * Keeps named inner files inside one host file of equal-sized blocks after a fixed header. A chain
 * of directory blocks, starting at the first block, maps each name to a length and to the root of
 * an index tree, whose entries map file positions to a chain of data blocks. Every block stores
 * its kind, its own offset and previous and next links, which ReadBlock checks on each read; its
 * first eight payload bytes link it upward (a data block to its leaf index, an index block to its
 * parent). A handle holds one data block and one leaf index as objects with dirty ranges: Locate
 * walks the tree to move it, WriteBytes grows the chain and the index at the end, and sync writes
 * the held blocks and the directory entry. New blocks go only at end_offset, and the public calls
 * that read or write blocks hold the container's mutex while doing so.
 */
#include "storage/container/zvfs.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/util/LittleEndian.h"
#include "core/util/PosixFile.h"

namespace {

// Index trees deeper than this are taken as damaged (a 995-byte payload
// reaches 61^8 blocks at depth 8).
constexpr int kMaxIndexDepth = 64;
// Bytes of a data block read ahead for small reads.
constexpr int64_t kReadAheadBytes = 64 * 1024;
// The first eight payload bytes of a data block are its owner link, so its file bytes start eight
// bytes past the block header; ReadBytes and WriteBytes address them at block offset + kDataOffset
// + position within the block, without going through the block object.
constexpr int64_t kDataOffset = kZvfsBlockHeaderBytes + 8;  // a data block's bytes start here

// Puts the reason in the container's error, where callers of the public calls find it, and returns
// false so that a failing path can return the call directly.
bool Fail(zvfs_container_t* c, const std::string& text) {
  c->error = text;
  return false;
}

std::string Offset(int64_t offset) { return "offset " + std::to_string(offset); }

bool IsBlockOffset(const zvfs_container_t* c, int64_t offset) {
  // A block offset must lie in the allocated block area and on a block boundary: with K-byte
  // blocks from first_block F, F + 2K qualifies once end_offset is past it, and F + 2K + 1 never
  // does.
  return offset >= c->first_block && offset < c->end_offset && (offset - c->first_block) % c->BlockBytes() == 0;
}

// Besides a real block offset, a previous, next or up link may hold kZvfsNone for no block.
bool IsLink(const zvfs_container_t* c, int64_t link) { return link == kZvfsNone || IsBlockOffset(c, link); }

void MarkPayload(zvfs_block_t& block, uint32_t from, uint32_t to) {
  // A block keeps one contiguous dirty range: an empty range (from not below to) is replaced, any
  // other is widened. Marks at [0, 8) and [40, 56) make WriteBlock write [0, 56), the bytes
  // between included.
  if (block.dirty_from >= block.dirty_to) {
    block.dirty_from = from;
    block.dirty_to = to;
  } else {
    block.dirty_from = std::min(block.dirty_from, from);
    block.dirty_to = std::max(block.dirty_to, to);
  }
}

// The u64 at payload offset 0: a data block's owner, an index block's parent.
int64_t UpLink(const zvfs_block_t& block) { return LoadLittleEndian<int64_t>(block.payload.data()); }
void SetUpLink(zvfs_block_t& block, int64_t link) {
  StoreLittleEndian(block.payload.data(), link);
  MarkPayload(block, 0, 8);
}

// Entries are 16 bytes each after the eight-byte up link: entry i keeps its first file position at
// payload byte 8 + 16 i and its child's offset at 16 + 16 i.
int64_t IndexPosition(const zvfs_block_t& block, uint32_t i) {
  return LoadLittleEndian<int64_t>(block.payload.data() + 8 + 16 * i);
}
int64_t IndexChild(const zvfs_block_t& block, uint32_t i) {
  return LoadLittleEndian<int64_t>(block.payload.data() + 16 + 16 * i);
}
void SetIndexEntry(zvfs_block_t& block, uint32_t i, int64_t position, int64_t child) {
  StoreLittleEndian(block.payload.data() + 8 + 16 * i, position);
  StoreLittleEndian(block.payload.data() + 16 + 16 * i, child);
  MarkPayload(block, 8 + 16 * i, 24 + 16 * i);
}

uint32_t Capacity(const zvfs_container_t* c, uint8_t kind) {
  // This is the bound that ReadBlock holds a block's used count to: a data block counts bytes, and
  // index and directory blocks count entries.
  switch (kind) {
    case ZVFS_DATA_BLOCK: return c->DataBytes();
    case ZVFS_INDEX_BLOCK: return c->index_entries;
    default: return c->directory_entries;
  }
}

// Payload bytes a block object holds: data blocks keep only their owner
// link; a read-only container keeps only the entries in use.
uint32_t HeldPayload(const zvfs_container_t* c, uint8_t kind, uint32_t used) {
  // Data bytes never enter a block object. A writable container keeps the whole payload because
  // SetIndexEntry and InsertIndexEntry write entries past the used count; a read-only index block
  // with 3 entries holds 8 + 48 = 56 bytes.
  if (kind == ZVFS_DATA_BLOCK) return 8;
  if (c->writable) return c->payload;
  return kind == ZVFS_INDEX_BLOCK ? 8 + 16 * used : kZvfsDirectoryEntryBytes * used;
}

const char* KindName(uint8_t kind) {
  switch (kind) {
    case ZVFS_DATA_BLOCK: return "data";
    case ZVFS_INDEX_BLOCK: return "index";
    default: return "directory";
  }
}

// Reads the block at offset and checks it: a block of one of the accepted
// kinds (kinds is a bit set of 1 << kind), at its own offset, with links
// inside the file and a used count within its capacity.
bool ReadBlock(zvfs_container_t* c, int64_t offset, unsigned kinds, zvfs_block_t* block) {
  // Every offset taken from the file reaches this test before anything reads at it: directory
  // chains, index children, data chains and up links alike.
  if (!IsBlockOffset(c, offset)) {
    return Fail(c, "the container is damaged: a link names " + Offset(offset) + ", where no block starts");
  }
  // One read takes the header and the first eight payload bytes, which is all that a data block
  // object keeps. Longer payloads are read only after the checks, so a damaged used count never
  // sizes a read.
  uint8_t header[kZvfsBlockHeaderBytes + 8];
  int code = 0;
  if (!jex::posix_file::ReadAllAt(c->descriptor, header, sizeof header, offset, &code)) {
    return Fail(c, jex::posix_file::DescribeFailure(("cannot read the block at " + Offset(offset)).c_str(), code));
  }
  zvfs_block_t read;
  read.kind = header[0];
  read.previous = LoadLittleEndian<int64_t>(header + 1);
  read.self = LoadLittleEndian<int64_t>(header + 9);
  read.next = LoadLittleEndian<int64_t>(header + 17);
  read.used = LoadLittleEndian<uint32_t>(header + 25);
  if (read.kind < ZVFS_DATA_BLOCK || read.kind > ZVFS_DIRECTORY_BLOCK || !(kinds & (1u << read.kind))) {
    return Fail(c, "the container is damaged: the block at " + Offset(offset) + " is not of the expected kind");
  }
  // self must equal the offset that was read. A block that was never written reads as all zero,
  // with self 0, and fails this test, because block offsets lie at or past the container header.
  if (read.self != offset || !IsLink(c, read.previous) || !IsLink(c, read.next)) {
    return Fail(c, "the container is damaged: the " + std::string(KindName(read.kind)) + " block at " + Offset(offset) +
                       " has links outside the file or off the block boundaries");
  }
  if (read.used > Capacity(c, read.kind)) {
    return Fail(c, "the container is damaged: the " + std::string(KindName(read.kind)) + " block at " + Offset(offset) +
                       " counts more entries or bytes than it can hold");
  }
  const uint32_t held = HeldPayload(c, read.kind, read.used);
  read.payload.resize(held);
  // A read-only directory block without entries holds no payload at all, hence the test and the
  // min; the bytes past the first eight are read from offset + header + 8.
  if (held > 0) std::memcpy(read.payload.data(), header + kZvfsBlockHeaderBytes, std::min<uint32_t>(held, 8));
  if (held > 8 && !jex::posix_file::ReadAllAt(c->descriptor, read.payload.data() + 8, held - 8,
                                              offset + kZvfsBlockHeaderBytes + 8, &code)) {
    return Fail(c, jex::posix_file::DescribeFailure(("cannot read the block at " + Offset(offset)).c_str(), code));
  }
  *block = std::move(read);
  return true;
}

// Writes the header and the changed payload bytes of a block object.
bool WriteBlock(zvfs_container_t* c, zvfs_block_t& block) {
  // The header and the payload range are written separately, header first. Each dirty mark is
  // cleared only after its own write succeeds, so after a failure the next call writes it again.
  if (block.self == kZvfsNone || (!block.header_dirty && block.dirty_from >= block.dirty_to)) return true;
  int code = 0;
  if (block.header_dirty) {
    uint8_t header[kZvfsBlockHeaderBytes];
    header[0] = block.kind;
    StoreLittleEndian(header + 1, block.previous);
    StoreLittleEndian(header + 9, block.self);
    StoreLittleEndian(header + 17, block.next);
    StoreLittleEndian(header + 25, block.used);
    if (!jex::posix_file::WriteAllAt(c->descriptor, header, sizeof header, block.self, &code)) {
      return Fail(c, jex::posix_file::DescribeFailure("cannot write to the container", code));
    }
    block.header_dirty = false;
  }
  if (block.dirty_from < block.dirty_to) {
    if (!jex::posix_file::WriteAllAt(c->descriptor, block.payload.data() + block.dirty_from,
                                     block.dirty_to - block.dirty_from,
                                     block.self + kZvfsBlockHeaderBytes + block.dirty_from, &code)) {
      return Fail(c, jex::posix_file::DescribeFailure("cannot write to the container", code));
    }
    block.dirty_from = block.dirty_to = 0;
  }
  return true;
}

// Places a new, empty block at the end of the host file. Its bytes on disk
// stay zero until the caller writes the block.
bool AllocateBlock(zvfs_container_t* c, uint8_t kind, zvfs_block_t* block) {
  // Writing one byte just past the new block makes the host file cover the whole block, whose
  // unwritten bytes read as zero. The host file stays one byte longer than its blocks, which
  // zvfs_open relies on.
  if (!c->writable) return Fail(c, "the container is open for reading only");
  const int64_t offset = c->end_offset;
  const uint8_t end_byte = 0xFF;
  int code = 0;
  if (!jex::posix_file::WriteAllAt(c->descriptor, &end_byte, 1, offset + c->BlockBytes(), &code)) {
    return Fail(c, jex::posix_file::DescribeFailure("cannot grow the container", code));
  }
  // end_offset moves only after the write succeeded, so a failed allocation leaves no new offset
  // that IsBlockOffset accepts.
  c->end_offset = offset + c->BlockBytes();
  *block = zvfs_block_t{};
  block->kind = kind;
  block->self = offset;
  // The payload starts zeroed and unmarked: until the caller marks bytes in it, WriteBlock writes
  // only the header.
  block->payload.assign(HeldPayload(c, kind, 0), 0);
  block->header_dirty = true;
  return true;
}

void SetPayloadSize(zvfs_container_t* c, uint32_t payload) {
  c->payload = payload;
  c->directory_entries = payload / kZvfsDirectoryEntryBytes;
  // An index entry takes 16 bytes after the up link; the count is (payload - 16) / 16, so a
  // 995-byte payload gives 979 / 16, that is 61 entries.
  c->index_entries = (payload - 16) / 16;
}

zvfs_entry_t DirectoryEntry(const zvfs_block_t& directory, uint32_t i) {
  // i must be below the block's used count, as a read-only directory block holds only those
  // entries. The name is cut at its first zero, or at kZvfsNameBytes when no zero comes earlier.
  const uint8_t* bytes = directory.payload.data() + kZvfsDirectoryEntryBytes * i;
  zvfs_entry_t entry;
  entry.root = LoadLittleEndian<int64_t>(bytes);
  entry.length = LoadLittleEndian<int64_t>(bytes + 8);
  const char* name = reinterpret_cast<const char*>(bytes + 16);
  entry.name.assign(name, strnlen(name, kZvfsNameBytes));
  return entry;
}

// Writes one directory entry in place in its directory block.
bool WriteDirectoryEntry(zvfs_container_t* c, int64_t directory, uint32_t i, const zvfs_entry_t& entry) {
  // The entry is written straight to its place in the file, not through a directory block object.
  // The zero fill and the cut at kZvfsNameBytes - 1 leave at least one zero after the name, which
  // DirectoryEntry stops at.
  uint8_t bytes[kZvfsDirectoryEntryBytes] = {};
  StoreLittleEndian(bytes, entry.root);
  StoreLittleEndian(bytes + 8, entry.length);
  std::memcpy(bytes + 16, entry.name.data(), std::min<size_t>(entry.name.size(), kZvfsNameBytes - 1));
  int code = 0;
  if (!jex::posix_file::WriteAllAt(
          c->descriptor, bytes, sizeof bytes,
          directory + kZvfsBlockHeaderBytes + static_cast<int64_t>(kZvfsDirectoryEntryBytes) * i, &code)) {
    return Fail(c, jex::posix_file::DescribeFailure("cannot write the container's directory", code));
  }
  return true;
}

// Walks the chain of directory blocks from the first. visit(block, i) is
// called for every entry in use and stops the walk by returning true. The
// last block visited is left in *last.
template <class Visit>
bool WalkDirectory(zvfs_container_t* c, zvfs_block_t* last, Visit visit) {
  int64_t offset = c->first_block;
  // A chain without a loop has at most BlockCount() blocks, so a walk that has read BlockCount() +
  // 1 blocks without reaching a next of kZvfsNone must be going round.
  for (int64_t steps = 0; steps <= c->BlockCount(); ++steps) {
    if (!ReadBlock(c, offset, 1u << ZVFS_DIRECTORY_BLOCK, last)) return false;
    for (uint32_t i = 0; i < last->used; ++i) {
      if (visit(*last, i)) return true;
    }
    if (last->next == kZvfsNone) return true;
    offset = last->next;
  }
  return Fail(c, "the container is damaged: its directory's chain of blocks loops");
}

// A name must also leave room for a terminating zero within kZvfsNameBytes.
bool IsUsableName(const char* name) { return name && *name && std::strlen(name) < kZvfsNameBytes; }

// Entry chosen in an index block for position p: the last one whose position
// is not above p (entry 0 when p lies before them all).
uint32_t ChooseIndexEntry(const zvfs_block_t& index, int64_t p) {
  // Entry 0 is never compared: it is chosen for any p below entry 1, even below entry 0 itself,
  // and Locate then checks the data block's start against p. For positions 0, 1000 and 2000 and p
  // 1500, middle 2 (2000 is above p) sets high to 2 and middle 1 (1000) sets low to 2, so entry 1
  // is chosen. The block needs at least one entry.
  uint32_t low = 1, high = index.used;  // the first entry from the second on above p
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (IndexPosition(index, middle) > p)
      high = middle;
    else
      low = middle + 1;
  }
  return low - 1;
}

bool FlushHandleBlocks(zvfs_file_t* f) {
  // The held blocks must reach the file before the handle replaces them, or their raised used
  // counts and new links would be lost.
  return WriteBlock(f->container, f->data) && WriteBlock(f->container, f->index);
}

// Makes the handle's data block the one that holds position p.
bool Locate(zvfs_file_t* f, int64_t p) {
  zvfs_container_t* c = f->container;
  const int64_t d = c->DataBytes();
  // A move within the held data block needs no read. The block's own end (p = data_start + d) goes
  // through the tree instead.
  if (f->data.self != kZvfsNone && p >= f->data_start && p < f->data_start + d) {
    f->position = p;
    return true;
  }
  if (!FlushHandleBlocks(f)) return false;
  const std::string damaged = "the container is damaged: the index of inner file \"" + f->entry.name + "\"";
  // The leaf held from the last move covers p when p lies within its entries
  // (positions read from the file may be anything: no sum may overflow).
  bool leaf_covers = f->index.self != kZvfsNone && f->index.used > 0;
  if (leaf_covers) {
    const int64_t first = IndexPosition(f->index, 0), last = IndexPosition(f->index, f->index.used - 1);
    // With leaf positions 0 to 5000 and d 1000, p 5999 is covered and p 6000 is not; in that case
    // the descent starts again at the root.
    leaf_covers = first >= 0 && first <= p && last >= 0 && (p < last || p - last < d);
  }
  zvfs_block_t loaded;
  const zvfs_block_t* index = &f->index;
  if (!leaf_covers) {
    if (!ReadBlock(c, f->entry.root, 1u << ZVFS_INDEX_BLOCK, &loaded)) return false;
    index = &loaded;
  }
  // Each level reads one block. An index child becomes the next level in `loaded`, and the depth
  // limit stops a tree whose links loop.
  for (int depth = 0; depth < kMaxIndexDepth; ++depth) {
    if (index->used == 0) return Fail(c, damaged + " has a block without entries");
    const uint32_t i = ChooseIndexEntry(*index, p);
    zvfs_block_t child;
    if (!ReadBlock(c, IndexChild(*index, i), (1u << ZVFS_DATA_BLOCK) | (1u << ZVFS_INDEX_BLOCK), &child)) return false;
    if (child.kind == ZVFS_INDEX_BLOCK) {
      loaded = std::move(child);
      index = &loaded;
      continue;
    }
    const int64_t start = IndexPosition(*index, i);
    // The data block must start at or before p and reach it, with its end included: p may equal
    // start + d, the end of a full block.
    if (start < 0 || start > p || p - start > d) {
      return Fail(c, damaged + " does not cover position " + std::to_string(p));
    }
    // Only a leaf read from the file replaces the held leaf; a held leaf that covered p stays as
    // it was.
    if (index == &loaded) f->index = std::move(loaded);
    f->data = std::move(child);
    f->data_start = start;
    f->position = p;
    return true;
  }
  return Fail(c, damaged + " loops or is too deep");
}

// Moves the handle to the data block that follows its own.
bool NextDataBlock(zvfs_file_t* f) {
  zvfs_container_t* c = f->container;
  // The position is past the held block's end here. A missing successor means the chain is shorter
  // than the length in the directory entry.
  if (f->data.next == kZvfsNone) {
    return Fail(c, "the container is damaged: inner file \"" + f->entry.name + "\" ends before its length");
  }
  zvfs_block_t next;
  // The held data block is written before it is dropped. The held leaf is not changed here, so it
  // may stop being the owner of the held data block, which Grow checks for.
  if (!WriteBlock(c, f->data) || !ReadBlock(c, f->data.next, 1u << ZVFS_DATA_BLOCK, &next)) return false;
  f->data = std::move(next);
  f->data_start += c->DataBytes();
  return true;
}

// Inserts {position, child} into the index block b, splitting it when full.
// *holder (when given) receives the index block that holds the entry.
bool InsertIndexEntry(zvfs_file_t* f, zvfs_block_t& b, int64_t position, zvfs_block_t& child, int depth,
                      zvfs_block_t* holder) {
  // Inserts come only from Grow, at the file's new end, and from this function's climb with that
  // same position. An entry therefore always follows the last one, and positions rise within each
  // block and from one sibling to the next.
  zvfs_container_t* c = f->container;
  if (depth >= kMaxIndexDepth) return Fail(c, "the index of inner file \"" + f->entry.name + "\" is too deep");
  if (b.used < c->index_entries) {
    SetIndexEntry(b, b.used, position, child.self);
    ++b.used;
    b.header_dirty = true;
    SetUpLink(child, b.self);
    // holder receives a copy; Grow switches its held leaf to the copy when the offsets differ.
    if (holder) *holder = b;
    return WriteBlock(c, b) && WriteBlock(c, child);
  }
  // Full: a sibling takes the entry and is entered one level up.
  zvfs_block_t sibling;
  // No entries move. The sibling starts with only the new entry and is entered in b's parent at
  // that position. A full parent makes a sibling of its own in the same way, up to a new root.
  if (!AllocateBlock(c, ZVFS_INDEX_BLOCK, &sibling)) return false;
  SetUpLink(sibling, UpLink(b));
  SetIndexEntry(sibling, 0, position, child.self);
  sibling.used = 1;
  SetUpLink(child, sibling.self);
  if (!WriteBlock(c, sibling) || !WriteBlock(c, child)) return false;
  if (UpLink(b) != kZvfsNone) {
    zvfs_block_t parent;
    if (!ReadBlock(c, UpLink(b), 1u << ZVFS_INDEX_BLOCK, &parent) ||
        !InsertIndexEntry(f, parent, position, sibling, depth + 1, nullptr)) {
      return false;
    }
    if (holder) *holder = sibling;
    return true;
  }
  // b was the root: a new root holds both.
  zvfs_block_t root;
  // Here b was the root. The new root takes b at b's first position and the sibling at the new
  // position, and both point up to it. With 61 entries per block, the 62nd data block of a file
  // fills a sibling, and a two-entry root appears.
  if (!AllocateBlock(c, ZVFS_INDEX_BLOCK, &root)) return false;
  SetUpLink(root, kZvfsNone);
  SetUpLink(b, root.self);
  if (!WriteBlock(c, b)) return false;
  SetIndexEntry(root, 0, IndexPosition(b, 0), b.self);
  SetIndexEntry(root, 1, position, sibling.self);
  root.used = 2;
  SetUpLink(sibling, root.self);
  if (!WriteBlock(c, sibling) || !WriteBlock(c, root)) return false;
  // The old root is no longer the top, so the directory entry is rewritten at once. The whole
  // entry is written, length included, which leaves it clean.
  f->entry.root = root.self;
  if (!WriteDirectoryEntry(c, f->directory_block, f->entry_index, f->entry)) return false;
  f->entry_dirty = false;
  if (holder) *holder = sibling;
  return true;
}

// The handle's data block is full and last: chain a new one after it.
bool Grow(zvfs_file_t* f) {
  zvfs_container_t* c = f->container;
  zvfs_block_t added;
  // The new block is linked after the held one before it is indexed. The held block's header,
  // whose used count WriteBytes has raised to full, goes out with the link.
  if (!AllocateBlock(c, ZVFS_DATA_BLOCK, &added)) return false;
  f->data.next = added.self;
  f->data.header_dirty = true;
  added.previous = f->data.self;
  if (!WriteBlock(c, f->data) || !WriteBlock(c, added)) return false;
  // After NextDataBlock or a split, the held leaf may not own the held data block. The new entry
  // belongs in the owner, which holds the last entry of the tree, so the owner is read after the
  // held leaf has been written.
  const int64_t owner = UpLink(f->data);
  if (f->index.self != owner) {
    zvfs_block_t leaf;
    if (!WriteBlock(c, f->index) || !ReadBlock(c, owner, 1u << ZVFS_INDEX_BLOCK, &leaf)) return false;
    f->index = std::move(leaf);
  }
  zvfs_block_t holder;
  // The new block starts one block past the held one: with d 1000 and data_start 4000, its entry
  // is 5000.
  if (!InsertIndexEntry(f, f->index, f->data_start + c->DataBytes(), added, 0, &holder)) return false;
  if (holder.self != f->index.self) f->index = std::move(holder);
  f->data = std::move(added);
  f->data_start += c->DataBytes();
  return true;
}

int64_t ReadBytes(zvfs_file_t* f, uint8_t* out, int64_t n) {
  zvfs_container_t* c = f->container;
  const int64_t d = c->DataBytes();
  int64_t done = 0;
  // The status turns to ZVFS_FAILED on a failed read or a broken chain. The count returned covers
  // the bytes copied up to then, and it falls short of n at the file's end as well.
  f->status = ZVFS_OK;
  while (done < n && f->position < f->entry.length) {
    // in_block reaches d right after a block's last byte is read, and the loop then steps to the
    // next block before reading again.
    const int64_t in_block = f->position - f->data_start;
    if (in_block >= d) {
      if (!NextDataBlock(f)) {
        f->status = ZVFS_FAILED;
        break;
      }
      continue;
    }
    const int64_t take = std::min({n - done, f->entry.length - f->position, d - in_block});
    const int64_t cache_end = f->cache_start + static_cast<int64_t>(f->cache.size());
    // The cache holds file bytes from cache_start on, and it is refilled whenever the span wanted
    // does not lie entirely within it.
    if (f->position < f->cache_start || f->position + take > cache_end) {
      // Read ahead within this block, at most to the file's length.
      const int64_t ahead = std::max(take, std::min({kReadAheadBytes, d - in_block, f->entry.length - f->position}));
      f->cache.resize(static_cast<size_t>(ahead));
      int code = 0;
      if (!jex::posix_file::ReadAllAt(c->descriptor, f->cache.data(), f->cache.size(),
                                      f->data.self + kDataOffset + in_block, &code)) {
        // An emptied cache keeps a failed read from being served later as cached bytes.
        f->cache.clear();
        Fail(c, jex::posix_file::DescribeFailure("cannot read from the container", code));
        f->status = ZVFS_FAILED;
        break;
      }
      f->cache_start = f->position;
    }
    std::memcpy(out + done, f->cache.data() + (f->position - f->cache_start), static_cast<size_t>(take));
    done += take;
    f->position += take;
  }
  return done;
}

// File bytes go straight to the host file. Only the length, the used count and the links go
// through the handle's objects, to be written by sync or by the next block change.
int64_t WriteBytes(zvfs_file_t* f, const uint8_t* bytes, int64_t n) {
  zvfs_container_t* c = f->container;
  if (!c->writable) {
    Fail(c, "the container is open for reading only");
    return 0;
  }
  // The cache may hold bytes that this write overwrites, so it is dropped.
  f->cache.clear();
  const int64_t d = c->DataBytes();
  int64_t done = 0;
  while (done < n) {
    int64_t in_block = f->position - f->data_start;
    if (in_block >= d) {
      // At a block's end the handle steps to the next block, or grows the chain when there is
      // none. A failure stops the write, and the bytes done so far are returned.
      if (!(f->data.next == kZvfsNone ? Grow(f) : NextDataBlock(f))) break;
      continue;
    }
    const int64_t take = std::min(n - done, d - in_block);
    int code = 0;
    if (!jex::posix_file::WriteAllAt(c->descriptor, bytes + done, static_cast<size_t>(take),
                                     f->data.self + kDataOffset + in_block, &code)) {
      Fail(c, jex::posix_file::DescribeFailure("cannot write to the container", code));
      break;
    }
    done += take;
    f->position += take;
    in_block += take;
    // Writing past the length extends the file, while writing inside it only overwrites. The new
    // length reaches the directory at sync or at a root split.
    if (f->position > f->entry.length) {
      f->entry.length = f->position;
      f->entry_dirty = true;
    }
    // used is the highest byte count written into the block; this function never lowers it.
    if (in_block > f->data.used) {
      f->data.used = static_cast<uint32_t>(in_block);
      f->data.header_dirty = true;
    }
    // A full block always has a successor.
    if (in_block == d && f->data.next == kZvfsNone && !Grow(f)) break;
  }
  return done;
}

}  // namespace

zvfs_container_t* zvfs_create(const char* path, uint32_t payload, std::string* error) {
  std::string reason;
  if (payload < kZvfsMinPayload || payload > kZvfsMaxPayload) {
    if (error) *error = "a container's block payload must lie between 272 bytes and 64 MiB";
    return nullptr;
  }
  const int fd = jex::posix_file::CreateNewFile(path, &reason);
  if (fd < 0) {
    if (error) *error = reason;
    return nullptr;
  }
  auto c = std::make_unique<zvfs_container_t>();
  c->descriptor = fd;
  c->writable = true;
  SetPayloadSize(c.get(), payload);
  // The block area starts at kZvfsFirstBlock, and the directory's first block is allocated there,
  // which is where zvfs_open and WalkDirectory look for it.
  c->first_block = c->end_offset = kZvfsFirstBlock;
  // Header layout: magic at 0, bytes 4 and 5 left zero (zvfs_open keeps them as reserved), version
  // at 6, payload at 8, first block at 12, and zero for the rest.
  uint8_t header[kZvfsHeaderBytes] = {};
  std::memcpy(header, kZvfsMagic, 4);
  StoreLittleEndian(header + 6, kZvfsVersion);
  StoreLittleEndian(header + 8, payload);
  StoreLittleEndian(header + 12, c->first_block);
  int code = 0;
  zvfs_block_t directory;
  bool ok = jex::posix_file::WriteAllAt(fd, header, sizeof header, 0, &code);
  if (!ok) c->error = jex::posix_file::DescribeFailure("cannot write the container's header", code);
  ok = ok && AllocateBlock(c.get(), ZVFS_DIRECTORY_BLOCK, &directory) && WriteBlock(c.get(), directory);
  if (!ok) {
    if (error) *error = c->error;
    close(fd);
    unlink(path);  // ours, just made
    return nullptr;
  }
  return c.release();
}

zvfs_container_t* zvfs_open(const char* path, std::string* error) {
  std::string reason;
  int64_t size = 0;
  // The descriptor is opened for reading only, and writable is never set here.
  const int fd = jex::posix_file::OpenRegularFileReadOnly(path, &size, &reason);
  if (fd < 0) {
    if (error) *error = reason;
    return nullptr;
  }
  auto c = std::make_unique<zvfs_container_t>();
  c->descriptor = fd;
  auto refuse = [&](const std::string& why) -> zvfs_container_t* {
    if (error) *error = why;
    close(fd);
    return nullptr;
  };
  uint8_t header[kZvfsHeaderBytes];
  int code = 0;
  // code stays 0 when the file is too short to read, which picks the second message.
  if (size < kZvfsHeaderBytes || !jex::posix_file::ReadAllAt(fd, header, sizeof header, 0, &code)) {
    return refuse(code ? jex::posix_file::DescribeFailure("cannot read the header", code)
                       : "it is not a container (shorter than a container header)");
  }
  if (std::memcmp(header, kZvfsMagic, 4) != 0) return refuse("it is not a container (no \"ZVFS\" at its start)");
  c->reserved[0] = header[4];
  c->reserved[1] = header[5];
  c->version = LoadLittleEndian<uint16_t>(header + 6);
  const uint32_t payload = LoadLittleEndian<uint32_t>(header + 8);
  const uint64_t first = LoadLittleEndian<uint64_t>(header + 12);
  if (c->version != kZvfsVersion) {
    return refuse("the container has format version " + std::to_string(c->version) + "; only version 1 is known");
  }
  if (payload < kZvfsMinPayload || payload > kZvfsMaxPayload) {
    return refuse("the container's block payload of " + std::to_string(payload) + " bytes is not usable");
  }
  SetPayloadSize(c.get(), payload);
  if (first < static_cast<uint64_t>(kZvfsHeaderBytes) || first > static_cast<uint64_t>(size)) {
    return refuse("the container's first block does not lie inside the file");
  }
  c->first_block = static_cast<int64_t>(first);
  // AllocateBlock leaves one byte past the last block, so the block area ends one byte before the
  // file does. With K-byte blocks from F, a file of F + 2K + 1 bytes holds two blocks, and a file
  // of F + 2K bytes is refused.
  c->end_offset = size - 1;
  if (c->end_offset < c->first_block + c->BlockBytes() || (c->end_offset - c->first_block) % c->BlockBytes() != 0) {
    return refuse("the container's size does not match whole blocks: the file is cut short or damaged");
  }
  zvfs_block_t directory;
  // Reading the first block as a directory block checks the header's first-block offset before any
  // handle relies on it; the block read is then discarded.
  if (!ReadBlock(c.get(), c->first_block, 1u << ZVFS_DIRECTORY_BLOCK, &directory)) return refuse(c->error);
  return c.release();
}

void zvfs_container_free(zvfs_container_t* container) {
  if (!container) return;
  if (container->descriptor >= 0) close(container->descriptor);
  delete container;
}

zvfs_file_t* zvfs_file_create(zvfs_container_t* c, const char* name) {
  // A missing container or one without a descriptor gives null without setting an error.
  if (!c || c->descriptor < 0) return nullptr;
  cpMutexLocker lock(c->mutex);
  if (!c->writable) {
    Fail(c, "the container is open for reading only");
    return nullptr;
  }
  if (!IsUsableName(name)) {
    Fail(c, "an inner file needs a name of 1 to 255 characters");
    return nullptr;
  }
  bool taken = false;
  zvfs_block_t last;
  // The walk stops at a matching name. With taken false, last is the final directory block, where
  // the new entry goes.
  if (!WalkDirectory(c, &last, [&](const zvfs_block_t& block, uint32_t i) {
        return taken = DirectoryEntry(block, i).name == name;
      })) {
    return nullptr;
  }
  if (taken) {
    Fail(c, std::string("the container holds an inner file \"") + name + "\" already");
    return nullptr;
  }
  // A full last directory block gets a successor chained after it, and both headers are written
  // before the entry goes in.
  if (last.used >= c->directory_entries) {
    zvfs_block_t added;
    if (!AllocateBlock(c, ZVFS_DIRECTORY_BLOCK, &added)) return nullptr;
    last.next = added.self;
    last.header_dirty = true;
    added.previous = last.self;
    if (!WriteBlock(c, last) || !WriteBlock(c, added)) return nullptr;
    last = std::move(added);
  }
  auto f = std::make_unique<zvfs_file_t>();
  f->container = c;
  zvfs_block_t& index = f->index;
  zvfs_block_t& data = f->data;
  // A new inner file starts with a root index of one entry, position 0 for its first data block.
  // That block points up to the root, and the root has no parent.
  if (!AllocateBlock(c, ZVFS_INDEX_BLOCK, &index) || !AllocateBlock(c, ZVFS_DATA_BLOCK, &data)) return nullptr;
  SetUpLink(data, index.self);
  SetUpLink(index, kZvfsNone);
  SetIndexEntry(index, 0, 0, data.self);
  index.used = 1;
  if (!WriteBlock(c, data) || !WriteBlock(c, index)) return nullptr;
  f->entry.root = index.self;
  f->entry.name = name;
  f->directory_block = last.self;
  f->entry_index = last.used;
  // The entry's bytes are written before the used count that includes them, so a failure between
  // the two writes leaves the entry unlisted rather than listed and unwritten.
  if (!WriteDirectoryEntry(c, last.self, last.used, f->entry)) return nullptr;
  ++last.used;
  last.header_dirty = true;
  if (!WriteBlock(c, last)) return nullptr;
  return f.release();
}

zvfs_file_t* zvfs_file_open(zvfs_container_t* c, const char* name) {
  if (!c || c->descriptor < 0 || !name) return nullptr;
  cpMutexLocker lock(c->mutex);
  auto f = std::make_unique<zvfs_file_t>();
  bool found = false;
  zvfs_block_t last;
  // The walk stops at the first entry with the name. Its directory block and its index there are
  // kept for later writes of the entry.
  if (!WalkDirectory(c, &last, [&](const zvfs_block_t& block, uint32_t i) {
        zvfs_entry_t entry = DirectoryEntry(block, i);
        if (entry.name != name) return false;
        f->entry = std::move(entry);
        f->directory_block = block.self;
        f->entry_index = i;
        return found = true;
      })) {
    return nullptr;
  }
  if (!found) {
    Fail(c, std::string("the container holds no inner file \"") + name + "\"");
    return nullptr;
  }
  // No inner file can hold more bytes than all the container's blocks, so a length above that, or
  // a negative one, is taken as damage.
  if (f->entry.length < 0 || f->entry.length > c->BlockCount() * c->DataBytes()) {
    Fail(c, std::string("the container is damaged: inner file \"") + name + "\" claims more bytes than it holds");
    return nullptr;
  }
  f->container = c;
  // Moving to position 0 reads the root and the first data block, checking the index path to the
  // start at open time.
  if (!Locate(f.get(), 0)) return nullptr;
  return f.release();
}

void zvfs_file_delete(zvfs_file_t* file) { delete file; }

int64_t zvfs_file_tell(const zvfs_file_t* file) { return file ? file->position : -1; }

int64_t zvfs_file_length(const zvfs_file_t* file) { return file ? file->entry.length : -1; }

int zvfs_file_seek(zvfs_file_t* file, int64_t position) {
  // Positions run from 0 to the length, the length itself included, since a write there appends.
  if (!file || position < 0 || position > file->entry.length) return -1;
  if (position == file->position) return 0;
  cpMutexLocker lock(file->container->mutex);
  return Locate(file, position) ? 0 : -1;
}

// Returns 0 when the byte was written, else ZVFS_FAILED.
int zvfs_file_putc(zvfs_file_t* file, uint8_t byte) { return zvfs_file_write(file, &byte, 1) == 1 ? 0 : ZVFS_FAILED; }

int64_t zvfs_file_write(zvfs_file_t* file, const void* buffer, int64_t n) {
  if (!file || !buffer) return ZVFS_FAILED;
  if (n <= 0) return 0;
  cpMutexLocker lock(file->container->mutex);
  return WriteBytes(file, static_cast<const uint8_t*>(buffer), n);
}

int zvfs_file_getc(zvfs_file_t* file) {
  // 0 comes back for a zero byte, at the end and on failure alike; the handle's status tells these
  // apart.
  if (!file) return 0;
  if (file->position >= file->entry.length) {
    file->status = ZVFS_END_OF_FILE;
    return 0;
  }
  uint8_t byte = 0;
  if (zvfs_file_read(file, &byte, 1) != 1) return 0;  // the status says why
  return byte;
}

int64_t zvfs_file_read(zvfs_file_t* file, void* buffer, int64_t n) {
  if (!file || !buffer) return ZVFS_FAILED;
  if (n <= 0) return 0;
  cpMutexLocker lock(file->container->mutex);
  return ReadBytes(file, static_cast<uint8_t*>(buffer), n);
}

// The bytes are copied as stored, with no byte-order conversion; the result is the count read, 4
// when all arrived.
int64_t zvfs_file_read_u32(zvfs_file_t* file, void* buffer) { return zvfs_file_read(file, buffer, 4); }

int64_t zvfs_file_read_u64(zvfs_file_t* file, void* buffer) { return zvfs_file_read(file, buffer, 8); }

// The float's bytes are written in the machine's own order.
int64_t zvfs_file_write_float(zvfs_file_t* file, float value) { return zvfs_file_write(file, &value, 4); }

int zvfs_file_set_length(zvfs_file_t* file, int64_t length) {
  // Only shortening is allowed: a negative length or one above the current length fails.
  if (!file || length < 0 || length > file->entry.length) return ZVFS_FAILED;
  cpMutexLocker lock(file->container->mutex);
  if (!file->container->writable) {
    Fail(file->container, "the container is open for reading only");
    return ZVFS_FAILED;
  }
  if (length == file->entry.length) return ZVFS_OK;
  // Only the recorded length changes, and the blocks past it stay in the chain. The directory
  // receives the new length at sync.
  file->entry.length = length;
  file->entry_dirty = true;
  file->cache.clear();
  // A position past the new end is pulled back to it.
  if (file->position > length && !Locate(file, length)) return ZVFS_FAILED;
  return ZVFS_OK;
}

int zvfs_file_sync(zvfs_file_t* file) {
  if (!file || !file->container) return ZVFS_FAILED;
  zvfs_container_t* c = file->container;
  cpMutexLocker lock(c->mutex);
  if (!c->writable) return ZVFS_OK;  // nothing can have changed
  // Writes the held blocks' pending headers and payload ranges, such as a raised used count or a
  // new link, then the directory entry if the length changed.
  if (!FlushHandleBlocks(file)) return ZVFS_FAILED;
  if (file->entry_dirty) {
    if (!WriteDirectoryEntry(c, file->directory_block, file->entry_index, file->entry)) return ZVFS_FAILED;
    file->entry_dirty = false;
  }
  return ZVFS_OK;
}

std::vector<std::string> zvfs_list(zvfs_container_t* c) {
  std::vector<std::string> names;
  if (!c || c->descriptor < 0) return names;
  cpMutexLocker lock(c->mutex);
  zvfs_block_t last;
  if (!WalkDirectory(c, &last, [&](const zvfs_block_t& block, uint32_t i) {
        names.push_back(DirectoryEntry(block, i).name);
        return false;
      })) {
    // A failed walk gives no names rather than a partial list; the reason is left in the
    // container's error.
    names.clear();
  }
  return names;
}
