/*
 * Runs qcompile on a source through Prolog, then packs the compiled file it left. Each step needs
 * the one before: the first failure is reported and ends the work with false. Prolog and the
 * reports get the name in `source`, while file access uses the form system_file_name makes of it.
 */
#include "package/compiling/package_compiling.h"

#include "bridge/calls/file_names.h"
#include "bridge/calls/frame_call.h"
#include "bridge/calls/predicate_names.h"
#include "bridge/messages/host_messages.h"
#include "package/format/format_step.h"
#include "package/format/package_file.h"
#include "package/names/name_parts.h"
#include "package/names/package_extensions.h"
#include "package/names/path_forms.h"
#include "package/scratch/stale_files.h"
#include "platform/whole_file.h"

namespace prolog {

bool compile_package(const std::string& module, const std::string& file) {
  const std::string source = stem(file) + kSourceExtension;
  const std::string system_source = system_file_name(source);
  remove_stale_partials(system_source);
  if (!call_with_atom(module, kQcompilePredicate, source)) {
    report_false("qcompile", "the source", source, "was not compiled: qcompile/1 failed");
    return false;
  }

  // Without the compiled file there is nothing to pack, and an empty
  // package must not replace a good one.
  std::string contents;
  // The whole compiled file is in memory before the package is written, so a failed read leaves an
  // existing package untouched.
  if (!read_whole_file(system_source + kCompiledExtension, contents)) {
    report_false("qcompile", "the compiled file", source + kCompiledExtension,
                 "cannot be read, so no package was written");
    return false;
  }
  // Extensions add up: with ".p" and ".biq", stem "a" gives "a.p.biq".
  const std::string package = unquoted_long_path(source + kPackageExtension);
  std::string failure;
  if (format_step_succeeds([&] { write_package(system_file_name(package), contents); }, failure)) {
    return true;
  }
  report_false("qcompile", "the package", package, format_failure_reason(failure));
  return false;
}

}  // namespace prolog
