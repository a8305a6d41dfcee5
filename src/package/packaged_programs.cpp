#include "package/packaged_programs.h"

#include <stdexcept>

#include "bridge/fixed_texts.h"
#include "bridge/frame_call.h"
#include "package/name_parts.h"
#include "package/package_file.h"
#include "package/path_forms.h"
#include "package/scratch_file_guard.h"
#include "package/scratch_file_name.h"
#include "platform/exclusive_file.h"
#include "platform/whole_file.h"

namespace prolog {
namespace {

// The unpacked program is readable by this user only.
constexpr mode_t kScratchFileMode = 0600;

// The package path's failures are std::runtime_error values; only these
// steps are guarded, so that prolog::exception, which derives from
// std::runtime_error, still reaches the host from the goals.
template <typename Step>
bool succeeds(Step step) {
  try {
    step();
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace

bool consult_package(const std::string& module, const std::string& file) {
  const std::string scratch = scratch_file_name(file, module);
  // The scratch file is a program about to be run, under a name anyone can
  // predict in a directory others may write to: a leftover of our own is
  // cleared, but whatever someone else placed there is neither written
  // through nor consulted.
  if (scratch.empty() || !free_own_name(scratch)) return false;

  std::string contents;
  if (!succeeds([&] { read_package(unquoted_long_path(stem(file) + kPackageExtension), contents); })) {
    return false;
  }

  FileDescriptor output = create_exclusive(scratch, kScratchFileMode);
  if (!output.valid()) return false;
  const CScratchFileGuard guard(scratch);
  // An incomplete program (a full disk, an I/O error) is never consulted.
  if (!output.write_all(contents) || !output.close()) return false;
  return call_with_atom(module, kConsultPredicate, scratch);
}

bool compile_package(const std::string& module, const std::string& file) {
  const std::string source = stem(file) + kSourceExtension;
  if (!call_with_atom(module, kQcompilePredicate, source)) return false;

  // Without the compiled file there is nothing to pack, and an empty
  // package must not replace a good one.
  std::string contents;
  if (!read_whole_file(source + kCompiledExtension, contents)) return false;
  return succeeds([&] { write_package(unquoted_long_path(source + kPackageExtension), contents); });
}

}  // namespace prolog
