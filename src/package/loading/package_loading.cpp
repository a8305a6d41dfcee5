#include "package/loading/package_loading.h"

#include <stdlib.h>

#include <cstdint>

#include "bridge/calls/file_names.h"
#include "bridge/calls/frame_call.h"
#include "bridge/calls/predicate_names.h"
#include "bridge/messages/host_messages.h"
#include "package/compiled/compiled_module.h"
#include "package/format/format_step.h"
#include "package/format/package_file.h"
#include "package/names/name_parts.h"
#include "package/names/package_extensions.h"
#include "package/names/path_forms.h"
#include "package/scratch/scratch_directory.h"
#include "package/scratch/scratch_file_guard.h"
#include "package/scratch/scratch_file_name.h"
#include "package/scratch/stale_files.h"
#include "platform/exclusive_file.h"
#include "platform/whole_file.h"

namespace prolog {
namespace {

// The unpacked program is readable by this user only.
constexpr mode_t kScratchFileMode = 0600;

// Names tried for one scratch file before the load gives up; only
// leftovers of earlier processes with this process's id can take them.
constexpr int kScratchNameAttempts = 64;

// Unpacked contents beyond this many bytes are refused unless the host
// raises the limit in the environment variable below: a small package can
// hold gigabytes, and no program of that size is meant to be loaded.
constexpr std::uint64_t kDefaultContentsLimit = 256u << 20;
const char* const kContentsLimitVariable = "PROLOG_EMBED_PACKAGE_LIMIT";

std::uint64_t contents_limit() {
  std::string value;
  if (!environment_value(kContentsLimitVariable, value) || value.empty()) return kDefaultContentsLimit;
  char* end = nullptr;
  const unsigned long long limit = ::strtoull(value.c_str(), &end, 10);
  if (*end != '\0' || value[0] == '-') return kDefaultContentsLimit;
  return limit;
}

// Creates a new scratch file of this load's own and names it in `scratch`.
FileDescriptor create_scratch_file(std::string& scratch) {
  const std::string directory = scratch_directory();
  remove_stale_scratch_files(directory);
  for (int attempt = 0; attempt < kScratchNameAttempts; ++attempt) {
    scratch = scratch_file_name(directory);
    FileDescriptor file = create_exclusive(scratch, kScratchFileMode);
    if (file.valid()) return file;
  }
  scratch.clear();
  return FileDescriptor();
}

}  // namespace

namespace {

// Loads compiled `contents` into `module` through a scratch file of this
// load's own, as the program of `origin` (a package or a compiled file).
bool load_compiled_contents(const std::string& module, std::string& contents,
                            const std::string& origin, const char* what, Checksum checksum) {
  if (!place_in_module(contents, module, checksum)) {
    report_false("consult", what, origin,
                 "is damaged, or cannot be placed in the module " + module);
    return false;
  }
  // The scratch file is a program about to be run, in a directory others
  // may write to: it is created new, under a name no other load uses,
  // never through a link, and readable by this user only.
  std::string scratch;
  FileDescriptor output = create_scratch_file(scratch);
  if (!output.valid()) {
    report_false("consult", what, origin,
                 "cannot be unpacked: no scratch file can be made in " + scratch_directory());
    return false;
  }
  const CScratchFileGuard guard(scratch);
  // An incomplete program (a full disk, an I/O error) is never consulted.
  if (!output.write_all(contents) || !output.close()) {
    report_false("consult", what, origin, "cannot be unpacked: the scratch file " + scratch +
                                              " cannot be written");
    return false;
  }
  contents = std::string();
  if (call_with_atoms(module, kLoadPackagePredicate, {scratch, origin})) return true;
  report_false("consult", what, origin, "was not loaded: its load failed");
  return false;
}

// Why reading the package failed, for its message.
std::string read_failure_reason(const std::string& failure, std::uint64_t limit) {
  if (failure == "Contents too large.") {
    return "is larger than the package limit (" + std::to_string(limit) + " bytes unpacked; " +
           kContentsLimitVariable + " raises it)";
  }
  return format_failure_reason(failure);
}

}  // namespace

bool consult_package(const std::string& module, const std::string& file) {
  const std::string package = unquoted_long_path(stem(file) + kPackageExtension);
  std::string contents;
  std::string failure;
  const std::uint64_t limit = contents_limit();
  if (!format_step_succeeds([&] { read_package(system_file_name(package), contents, limit); },
                            failure)) {
    report_false("consult", "the package", package, read_failure_reason(failure, limit));
    return false;
  }
  return load_compiled_contents(module, contents, package, "the package", Checksum::checked_already);
}

bool consult_compiled_file(const std::string& module, const std::string& file) {
  // What is not a readable regular file, and compiled files in the text
  // form of earlier versions, go to consult/1, which reports or loads them.
  std::string contents;
  if (!read_whole_file(system_file_name(file), contents) || !is_placeable(contents)) {
    return call_with_atom(module, kConsultPredicate, file);
  }
  return load_compiled_contents(module, contents, file, "the compiled file", Checksum::required);
}

}  // namespace prolog
