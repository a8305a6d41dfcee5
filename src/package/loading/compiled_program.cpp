/*
 * Turns the bytes of a compiled program into an engine stream, and refusals into Prolog permission
 * errors. The bytes come from a file named by a predicate's argument, or from a caller as one
 * string or in chunks. The header is checked first; a non-module program recorded for another
 * module is then rewritten for the requested one, and the result is served from memory, starting
 * past the header unless it is text.
 */
#include "package/loading/compiled_program.h"

#include <SWI-Stream.h>

#include "package/loading/memory_stream.h"
#include "platform/whole_file.h"

namespace prolog {
namespace {

bool unify_latin1_atom(term_t term, const std::string& text) {
  return PL_unify_chars(term, PL_ATOM | REP_ISO_LATIN_1, text.size(), text.data()) != 0;
}

// Unifies with module(Name), non_module or text; the text case leaves the switch for the last
// return.
bool unify_kind(term_t kind, const CompiledHeader& header) {
  switch (header.kind) {
    case CompiledHeader::Kind::module: {
      const term_t name = PL_new_term_ref();
      return name != 0 && unify_latin1_atom(name, header.module) &&
             PL_unify_term(kind, PL_FUNCTOR_CHARS, "module", 1, PL_TERM, name) != 0;
    }
    case CompiledHeader::Kind::non_module:
      return PL_unify_atom_chars(kind, "non_module") != 0;
    case CompiledHeader::Kind::text:
      break;
  }
  return PL_unify_atom_chars(kind, "text") != 0;
}

foreign_t open_compiled_file(term_t file, term_t module, term_t stream, term_t kind, term_t source) {
  char* name = nullptr;
  char* module_name = nullptr;
  std::size_t module_length = 0;
  if (!PL_get_file_name(file, &name, 0)) return FALSE;
  const std::string path(name);
  try {
    // Read as Latin-1, the encoding unify_latin1_atom assumes for the header's module name, so
    // that placed_elsewhere compares like with like.
    if (!PL_get_nchars(module, &module_length, &module_name, CVT_ATOM | REP_ISO_LATIN_1)) {
      return raise_refusal(path, "the module's name has characters beyond Latin-1");
    }
    std::string contents;
    if (!read_whole_file(path, contents)) return raise_refusal(path, "the file cannot be read");
    return unify_compiled_program(std::move(contents), std::string(module_name, module_length),
                                  ChecksumRule::required, stream, kind, source);
  } catch (const CompiledFormError& refused) {
    return raise_refusal(path, refused.what());
  } catch (...) {
    // Nothing may unwind into the engine.
    return PL_resource_error("memory");
  }
}

}  // namespace

namespace {

// Unifies `kind` and `source` with what `header` states and `stream` with
// `opened`, a stream over the program; closes it when that fails.
bool unify_program_stream(IOSTREAM* opened, const CompiledHeader& header, term_t stream, term_t kind,
                          term_t source) {
  if (opened == nullptr) return PL_resource_error("memory") != 0;
  if (!unify_kind(kind, header) ||
      !PL_unify_chars(source, PL_ATOM | REP_UTF8, header.source.size(), header.source.data()) ||
      !PL_unify_stream(stream, opened)) {
    // The stream argument is unified last, so after a failure no term holds the stream and it has
    // to be closed here.
    Sclose(opened);
    return false;
  }
  return true;
}

std::size_t program_offset(const CompiledHeader& header) {
  return header.kind == CompiledHeader::Kind::text ? 0 : header.body;
}

// A program of kind module is never moved. A non-module one recorded for "user" and requested for
// "lists" is.
bool placed_elsewhere(const CompiledHeader& header, const std::string& module) {
  return header.kind == CompiledHeader::Kind::non_module && header.module != module;
}

// A program whose header `header` passed its checks.
bool unify_checked_program(std::string&& contents, const CompiledHeader& header,
                           const std::string& module, term_t stream, term_t kind, term_t source) {
  std::size_t offset = program_offset(header);
  if (placed_elsewhere(header, module)) {
    // Only the bytes from header.body on are passed, so the result has no header to skip and the
    // offset drops to 0.
    contents = placed_qlf(contents.data() + header.body, contents.size() - header.body, header.module, module);
    offset = 0;
  }
  return unify_program_stream(open_memory_stream(std::move(contents), offset), header, stream, kind, source);
}

}  // namespace

bool unify_compiled_program(std::string&& contents, const std::string& module, ChecksumRule rule,
                            term_t stream, term_t kind, term_t source) {
  const CompiledHeader header = check_compiled_form(contents, rule);
  return unify_checked_program(std::move(contents), header, module, stream, kind, source);
}

bool unify_compiled_program(ChunkedBytes&& contents, const std::string& module, ChecksumRule rule,
                            term_t stream, term_t kind, term_t source) {
  CompiledHeader header;
  // Contents whose checks need them in one piece, or that fail them (the
  // check of the joined contents then says why), are checked in one piece;
  // a program placed in another module is placed in one piece, once checked.
  if (!check_compiled_form(contents, rule, header)) {
    std::string joined = contents.joined();
    // Frees the chunks before going on, so that the contents are not held twice while the joined
    // copy is checked and opened.
    contents = ChunkedBytes();
    return unify_compiled_program(std::move(joined), module, rule, stream, kind, source);
  }
  if (placed_elsewhere(header, module)) {
    std::string joined = contents.joined();
    contents = ChunkedBytes();
    return unify_checked_program(std::move(joined), header, module, stream, kind, source);
  }
  const std::size_t offset = program_offset(header);
  return unify_program_stream(open_memory_stream(std::move(contents), offset), header, stream, kind, source);
}

// Raises error(permission_error(load, compiled_program, File), context(_, Why)). The result is
// false on every path, so callers can return it directly as their own failure. If the term cannot
// be built, this error is not raised.
bool raise_refusal(const std::string& file, const std::string& why) {
  const term_t error = PL_new_term_ref();
  const term_t culprit = PL_new_term_ref();
  if (error == 0 || culprit == 0 ||
      !PL_unify_chars(culprit, PL_ATOM | REP_FN, file.size(), file.data()) ||
      !PL_unify_term(error, PL_FUNCTOR_CHARS, "error", 2,
                     PL_FUNCTOR_CHARS, "permission_error", 3,
                       PL_CHARS, "load", PL_CHARS, "compiled_program", PL_TERM, culprit,
                     PL_FUNCTOR_CHARS, "context", 2,
                       PL_VARIABLE, PL_UTF8_STRING, why.c_str())) {
    return false;
  }
  PL_raise_exception(error);
  return false;
}

// The arity 5 has to match the five term_t parameters of open_compiled_file, since the cast hides
// a mismatch from the compiler; flags of 0 make the predicate deterministic.
bool register_compiled_program_predicate() {
  return PL_register_foreign_in_module("prolog_embed_environment", "open_compiled_file", 5,
                                       reinterpret_cast<pl_function_t>(open_compiled_file), 0) != 0;
}

}  // namespace prolog
