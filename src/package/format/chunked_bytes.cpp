/*
 * Keeps size_ in step with the chunk list: growing counts each chunk as full, and only a later
 * trim makes the last one shorter.
 */
#include "package/format/chunked_bytes.h"

namespace prolog {

char* ChunkedBytes::append_chunk() {
  chunks_.emplace_back(new char[kChunkSize]);
  size_ = chunks_.size() * kChunkSize;
  return chunks_.back().get();
}

void ChunkedBytes::shorten_last_chunk(std::size_t filled) {
  // With 3 chunks and 10 bytes filled, size_ becomes 2 * 65536 + 10 = 131082.
  size_ = (chunks_.size() - 1) * kChunkSize + filled;
}

std::string ChunkedBytes::joined() const {
  std::string bytes;
  bytes.reserve(size_);
  for (std::size_t i = 0; i < chunks_.size(); ++i) bytes.append(chunks_[i].get(), chunk_size(i));
  return bytes;
}

}  // namespace prolog
