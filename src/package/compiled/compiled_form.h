// The library's compiled form of a program: a header line, then the
// engine's QLF (docs/package_format.md). Reading and checking it before
// the engine sees any of it, since the engine ends the process on many a
// QLF it cannot read.

#ifndef PROLOG_SRC_PACKAGE_COMPILED_COMPILED_FORM_H
#define PROLOG_SRC_PACKAGE_COMPILED_COMPILED_FORM_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "package/compiled/qlf_placement.h"
#include "package/format/chunked_bytes.h"

namespace prolog {

// The module that compiled non-module programs of earlier versions were
// compiled in (headers of three and four arguments).
extern const char* const kEarlierCompileModule;

// What a compiled program's header line states, checked against the QLF
// after it.
struct CompiledHeader {
  enum class Kind { module, non_module, text };
  Kind kind = Kind::text;
  // module(Name): Name; non_module(CompiledIn): CompiledIn (8-bit text).
  std::string module;
  // The source the program was compiled from, in UTF-8.
  std::string source;
  // Where the QLF starts in the contents.
  std::size_t body = 0;
};

// Whether a compiled form must state a checksum: a compiled file must; the
// contents of a package (which has a checksum of its own) are checked
// against the checksum their header states, if it states one.
enum class ChecksumRule { required, if_stated };

// Whether `contents` start with the header line of the compiled form.
bool has_compiled_header(const std::string& contents);

// Reads the header of the compiled `contents` and checks the QLF after it:
// its length and CRC-32 against the header's (see ChecksumRule), its
// format version and VM signature against this engine's, and the kind
// and source it is the program of against the header's. Contents without
// the header line (the text form of earlier versions) are of kind text,
// and not checked.
// Throws: CompiledFormError saying what is wrong.
CompiledHeader check_compiled_form(const std::string& contents, ChecksumRule rule);

// The same for contents in chunks, as far as the header line and the start
// of the QLF lie in the first chunk (they nearly always do): true with the
// header when the checks pass; false, with nothing to say, when they can
// only be made with the contents in one piece. Refusals of contents in one
// chunk are thrown; those of longer ones are left to the check of the
// joined contents, which then says why.
// Throws: CompiledFormError, for contents of one chunk.
bool check_compiled_form(const ChunkedBytes& contents, ChecksumRule rule, CompiledHeader& header);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_COMPILED_COMPILED_FORM_H
