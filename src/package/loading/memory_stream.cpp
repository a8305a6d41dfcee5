#include "package/loading/memory_stream.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace prolog {
namespace {

// The bytes and how far the engine has read them.
struct MemorySource {
  std::string bytes;
  std::size_t next = 0;
  std::size_t released = 0;  // bytes before this are given back already
};

// Gives the whole pages of `source` that lie before its read position back
// to the system; their bytes are not read again. Done in steps of a
// quarter of a megabyte: the calls stay rare (a hundred for 24 MB), and at
// most that much of a program that the engine has read stays in memory
// while the engine holds what it made of it.
void release_read_pages(MemorySource& source) {
  constexpr std::size_t kStep = std::size_t{256} << 10;
  if (source.next - source.released < kStep) return;
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<std::uintptr_t>(source.bytes.data());
  const std::uintptr_t from = (base + source.released + page - 1) / page * page;
  const std::uintptr_t to = (base + source.next) / page * page;
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  source.released = source.next;
}

ssize_t read_memory(void* handle, char* buffer, std::size_t size) {
  auto& source = *static_cast<MemorySource*>(handle);
  const std::size_t count = std::min(size, source.bytes.size() - source.next);
  std::memcpy(buffer, source.bytes.data() + source.next, count);
  source.next += count;
  release_read_pages(source);
  return static_cast<ssize_t>(count);
}

int close_memory(void* handle) {
  delete static_cast<MemorySource*>(handle);
  return 0;
}

IOFUNCTIONS memory_functions = {read_memory, nullptr, nullptr, close_memory, nullptr, nullptr};

// Bytes in chunks and how far the engine has read them; each chunk read to
// its end is given back at once.
struct ChunkSource {
  ChunkedBytes bytes;
  std::size_t chunk = 0;   // the chunk being read
  std::size_t offset = 0;  // in it
};

ssize_t read_chunks(void* handle, char* buffer, std::size_t size) {
  auto& source = *static_cast<ChunkSource*>(handle);
  std::size_t count = 0;
  while (count < size && source.chunk < source.bytes.chunk_count()) {
    const std::size_t left = source.bytes.chunk_size(source.chunk) - source.offset;
    const std::size_t taken = std::min(size - count, left);
    std::memcpy(buffer + count, source.bytes.chunk(source.chunk) + source.offset, taken);
    count += taken;
    source.offset += taken;
    if (source.offset == source.bytes.chunk_size(source.chunk)) {
      source.bytes.release(source.chunk++);
      source.offset = 0;
    }
  }
  return static_cast<ssize_t>(count);
}

int close_chunks(void* handle) {
  delete static_cast<ChunkSource*>(handle);
  return 0;
}

IOFUNCTIONS chunk_functions = {read_chunks, nullptr, nullptr, close_chunks, nullptr, nullptr};

}  // namespace

IOSTREAM* open_memory_stream(std::string&& bytes, std::size_t offset) {
  auto* source = new (std::nothrow) MemorySource{std::move(bytes), 0, 0};
  if (source == nullptr) return nullptr;
  source->next = std::min(offset, source->bytes.size());
  source->released = source->next;
  IOSTREAM* stream = Snew(source, SIO_INPUT | SIO_FBUF | SIO_RECORDPOS, &memory_functions);
  if (stream == nullptr) delete source;
  return stream;
}

IOSTREAM* open_memory_stream(ChunkedBytes&& bytes, std::size_t offset) {
  auto* source = new (std::nothrow) ChunkSource{std::move(bytes), 0, 0};
  if (source == nullptr) return nullptr;
  // The bytes before `offset` are not for the engine.
  while (source->chunk < source->bytes.chunk_count() && offset >= source->bytes.chunk_size(source->chunk)) {
    offset -= source->bytes.chunk_size(source->chunk);
    source->bytes.release(source->chunk++);
  }
  source->offset = offset;
  IOSTREAM* stream = Snew(source, SIO_INPUT | SIO_FBUF | SIO_RECORDPOS, &chunk_functions);
  if (stream == nullptr) delete source;
  return stream;
}

}  // namespace prolog
