// A compiled program made ready for the engine to load: checked, placed in
// the module it is loaded into, and open as a stream.

#ifndef PROLOG_SRC_PACKAGE_LOADING_COMPILED_PROGRAM_H
#define PROLOG_SRC_PACKAGE_LOADING_COMPILED_PROGRAM_H

#include <SWI-Prolog.h>

#include <string>

#include "package/compiled/compiled_form.h"

namespace prolog {

// Checks the compiled `contents` (check_compiled_form) and, for a
// non-module program compiled in another module than `module` (an 8-bit
// engine text), places it there (placed_qlf). Then unifies `stream` with a
// stream over the program to load (the QLF, or the whole text of the text
// form), `kind` with module(Name), non_module or text, and `source` with
// the source the header names. The stream owns the program; whoever gets
// it closes it.
// Throws: CompiledFormError when the program is refused; false, with the
// engine's exception pending, when a term cannot be made.
bool unify_compiled_program(std::string&& contents, const std::string& module, ChecksumRule rule,
                            term_t stream, term_t kind, term_t source);

// The same for contents in chunks, which the stream gives back to the
// allocator as the engine reads them (check_compiled_form of chunks; a
// program placed in another module, or one that only the check of the
// joined contents can pass or refuse, is joined first).
// Throws: as above.
bool unify_compiled_program(ChunkedBytes&& contents, const std::string& module, ChecksumRule rule,
                            term_t stream, term_t kind, term_t source);

// Raises error(permission_error(load, compiled_program, File),
// context(_, Why)) in the engine for a refused compiled program; false.
bool raise_refusal(const std::string& file, const std::string& why);

// Makes the environment's predicate
// prolog_embed_environment:open_compiled_file(+File, +Module, -Stream,
// -Kind, -Source) known to the runtime: unify_compiled_program for the
// compiled file File, which must state its checksum, loaded into Module.
// Call it once the runtime has started.
bool register_compiled_program_predicate();

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_LOADING_COMPILED_PROGRAM_H
