// An engine input stream over bytes the library holds in memory.

#ifndef PROLOG_SRC_PACKAGE_LOADING_MEMORY_STREAM_H
#define PROLOG_SRC_PACKAGE_LOADING_MEMORY_STREAM_H

#include <SWI-Stream.h>

#include <cstddef>
#include <string>

#include "package/format/chunked_bytes.h"

namespace prolog {

// A binary input stream that reads `bytes` from `offset` on and owns them:
// closing the stream releases them. Pages of the bytes the engine has read
// are given back to the system as it goes, so that a large program does not
// stay in memory twice, as its compiled form and as what the engine made of
// it. Null when the engine cannot make a stream; `bytes` are then released.
// Thread-safety: the stream is used as any engine stream is.
IOSTREAM* open_memory_stream(std::string&& bytes, std::size_t offset);

// The same for bytes in chunks, each chunk given back to the allocator as
// soon as the engine has read it (see ChunkedBytes).
IOSTREAM* open_memory_stream(ChunkedBytes&& bytes, std::size_t offset);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_LOADING_MEMORY_STREAM_H
