/*
 * Provides two predicates that the engine calls once register_compiled_writer has bound them: one
 * appends a file's bytes to another, the other gives the QLF version. File errors go through
 * raise_io_error, which leaves a Prolog exception pending and returns its result to the engine.
 */
#include "package/compiling/compiled_writer.h"

#include <SWI-Prolog.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>

#include <string>

#include "platform/file_descriptor.h"
#include "platform/whole_file.h"

namespace prolog {
namespace {

// The error number is passed by value, so later calls that change errno do not alter the reason.
foreign_t raise_io_error(const char* action, term_t file, int error) {
  const term_t exception = PL_new_term_ref();
  const char* reason = ::strerror(error);
  if (!exception ||
      !PL_unify_term(exception, PL_FUNCTOR_CHARS, "error", 2, PL_FUNCTOR_CHARS, "io_error", 2, PL_CHARS, action,
                     PL_TERM, file, PL_FUNCTOR_CHARS, "context", 2, PL_FUNCTOR_CHARS, "/", 2, PL_CHARS,
                     "append_file", PL_INT, 2, PL_MBCHARS, reason)) {
    return FALSE;
  }
  return PL_raise_exception(exception);
}

foreign_t append_file(term_t from, term_t to) {
  try {
    char* from_name = nullptr;
    char* to_name = nullptr;
    if (!PL_get_file_name(from, &from_name, PL_FILE_READ) || !PL_get_file_name(to, &to_name, 0)) return FALSE;
    const std::string source(from_name), target(to_name);
    const MappedFile view(source);
    // When errno is 0, EIO stands in, since strerror(0) would describe a success.
    if (!view.valid()) return raise_io_error("read", from, errno ? errno : EIO);
    // Without O_CREAT the target must already exist, and O_NOFOLLOW refuses a symbolic link as its
    // last component.
    FileDescriptor output(::open(target.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!output.valid()) return raise_io_error("write", to, errno);
    // A file system may report a failed write only when the file closes.
    if (!output.write_all(view.data(), view.size()) || !output.close()) {
      // Bytes appended before the failure are not taken back here.
      return raise_io_error("write", to, errno ? errno : EIO);
    }
    return TRUE;
  } catch (...) {
    // Nothing may unwind into the engine; memory ran out.
    return PL_resource_error("memory");
  }
}

// Unifies, so an argument already bound is compared with the version.
foreign_t qlf_version(term_t version) { return PL_unify_uint64(version, PL_version_info(PL_VERSION_QLF)); }

}  // namespace

bool register_compiled_writer() {
  return PL_register_foreign_in_module("prolog_embed_environment", "append_file", 2,
                                       reinterpret_cast<pl_function_t>(append_file), 0) != 0 &&
         PL_register_foreign_in_module("prolog_embed_environment", "qlf_version", 1,
                                       reinterpret_cast<pl_function_t>(qlf_version), 0) != 0;
}

}  // namespace prolog
