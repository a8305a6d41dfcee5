// Bytes held in pieces of a fixed size, which can be given back one by one.

#ifndef PROLOG_SRC_PACKAGE_FORMAT_CHUNKED_BYTES_H
#define PROLOG_SRC_PACKAGE_FORMAT_CHUNKED_BYTES_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace prolog {

// The unpacked contents of a package, in chunks of kChunkSize bytes (the
// last one shorter). Each chunk is an allocation of its own below the size
// from which the allocator maps memory for it alone: a chunk given back once
// read (release) is memory the allocator hands out again, so the engine
// makes what it loads in the pages that held the program it read instead
// of in new ones. The bytes of a chunk are not initialized until written.
// Thread-safety: one thread at a time.
class ChunkedBytes {
 public:
  static constexpr std::size_t kChunkSize = std::size_t{64} << 10;

  ChunkedBytes() = default;
  ChunkedBytes(ChunkedBytes&&) noexcept = default;
  ChunkedBytes& operator=(ChunkedBytes&&) noexcept = default;

  std::size_t size() const { return size_; }
  std::size_t chunk_count() const { return chunks_.size(); }
  // The bytes of chunk `index`, and how many; null once released.
  const char* chunk(std::size_t index) const { return chunks_[index].get(); }
  std::size_t chunk_size(std::size_t index) const {
    return index + 1 < chunks_.size() ? kChunkSize : size_ - index * kChunkSize;
  }

  // A new chunk of kChunkSize bytes at the end, for the caller to write at
  // the pointer returned; the contents grow by that much. REQUIRES: the
  // chunks before it are full. Throws: std::bad_alloc.
  char* append_chunk();
  // Shortens the last chunk to its first `filled` bytes.
  void shorten_last_chunk(std::size_t filled);

  // Gives chunk `index` back to the allocator; its bytes are gone.
  void release(std::size_t index) { chunks_[index].reset(); }

  // All the bytes in one text. REQUIRES: no chunk was released.
  // Throws: std::bad_alloc.
  std::string joined() const;

 private:
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t size_ = 0;
};

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_FORMAT_CHUNKED_BYTES_H
