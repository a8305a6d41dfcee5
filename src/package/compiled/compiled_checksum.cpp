/*
 * Computes the CRC-32 of a compiled program's bytes, for C++ callers directly and for Prolog code
 * through a foreign predicate that sums a file from a given offset.
 */
#include "package/compiled/compiled_checksum.h"

#include <SWI-Prolog.h>

#include <string>

#include "package/format/checksums.h"
#include "platform/whole_file.h"

namespace prolog {

std::uint32_t compiled_checksum(const char* data, std::size_t size) { return crc32_of(0, data, size); }

namespace {

foreign_t file_checksum(term_t file, term_t offset, term_t checksum) {
  try {
    char* name = nullptr;
    std::int64_t start = 0;
    if (!PL_get_file_name(file, &name, 0) || !PL_get_int64(offset, &start)) return FALSE;
    const MappedFile view{std::string(name)};
    // An offset equal to the file's size passes and sums no bytes. The sign is tested before the
    // cast, which would turn a negative offset into a huge one.
    if (!view.valid() || start < 0 || static_cast<std::uint64_t>(start) > view.size()) return FALSE;
    const std::size_t skipped = static_cast<std::size_t>(start);
    return PL_unify_uint64(checksum, compiled_checksum(view.data() + skipped, view.size() - skipped));
  } catch (...) {
    // Nothing may unwind into the engine.
    return FALSE;
  }
}

}  // namespace

bool register_checksum_predicate() {
  return PL_register_foreign_in_module("prolog_embed_environment", "compiled_checksum", 3,
                                       reinterpret_cast<pl_function_t>(file_checksum), 0) != 0;
}

}  // namespace prolog
