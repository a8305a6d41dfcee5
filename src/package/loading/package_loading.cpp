#include "package/loading/package_loading.h"

#include <stdlib.h>

#include <cstdint>

#include "bridge/calls/file_names.h"
#include "bridge/calls/frame_call.h"
#include "bridge/calls/predicate_names.h"
#include "bridge/calls/first_solution.h"
#include "bridge/encoding/text_encoding.h"
#include "bridge/errors/engine_errors.h"
#include "bridge/handles/handle_cache.h"
#include "bridge/limits/call_limits.h"
#include "package/compiled/compiled_form.h"
#include "package/loading/compiled_program.h"
#include "package/loading/load_stops.h"
#include "bridge/messages/host_messages.h"
#include "package/format/format_step.h"
#include "package/format/package_file.h"
#include "package/names/name_parts.h"
#include "package/names/package_extensions.h"
#include "package/names/path_forms.h"
#include "package/scratch/scratch_directory.h"
#include "package/scratch/stale_files.h"
#include "platform/whole_file.h"

namespace prolog {
namespace {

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

}  // namespace

namespace {

// The engine's 8-bit name of the atom that the host text `module` names:
// the text itself when host texts are Latin-1; the Latin-1 form of UTF-8
// text whose characters all have one. False for an empty name, and for
// one with characters beyond Latin-1, in which no program is placed.
bool engine_latin1_name(const std::string& module, std::string& name) {
  if (module.empty()) return false;
  if (host_text_is_latin1()) {
    name = module;
    return true;
  }
  name.clear();
  for (std::size_t i = 0; i < module.size(); ++i) {
    const auto byte = static_cast<unsigned char>(module[i]);
    if (byte < 0x80) {
      name.push_back(static_cast<char>(byte));
    } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < module.size() &&
               (static_cast<unsigned char>(module[i + 1]) & 0xC0) == 0x80) {
      name.push_back(static_cast<char>(((byte & 0x1F) << 6) | (static_cast<unsigned char>(module[++i]) & 0x3F)));
    } else {
      return false;
    }
  }
  return true;
}

// Loads the compiled `contents` into `module` as the program of `origin`
// (a package or a compiled file): the engine reads them from memory, once
// they are checked and placed in the module. False, with nothing loaded,
// when they are damaged; an intact program that cannot be loaded here is
// refused with prolog::exception.
template <typename Contents>
bool load_compiled_contents(const std::string& module, Contents&& contents, const std::string& origin,
                            const char* what, ChecksumRule rule) {
  std::string name;
  if (!engine_latin1_name(module, name)) {
    report_false("consult", what, origin, "cannot be placed in the module " + module +
                                              ", whose name has characters beyond Latin-1");
    return false;
  }
  bool damaged = false;
  const bool loaded = run_in_frame([&](RaisedException& raised) {
    const term_t arguments = new_term_refs(4);
    try {
      if (!unify_compiled_program(std::move(contents), name, rule, arguments, arguments + 1, arguments + 2)) {
        raise_pending_exception();
      }
    } catch (const CompiledFormError& refused) {
      if (refused.damaged()) {
        report_false("consult", what, origin, std::string("is damaged: ") + refused.what());
        damaged = true;
        return false;
      }
      raise_refusal(origin, refused.what());
      raise_pending_exception();
    }
    put_cached_atom(arguments + 3, origin);
    if (!call_first_solution(cached_predicate(module, kLoadPackagePredicate, 4), arguments, raised)) {
      return false;
    }
    // A limit that passed, or an interrupt that came, as the load ended,
    // with no Prolog left to run that could take it.
    return !take_stop_of_calls(raised);
  });
  if (!loaded && !damaged) report_false("consult", what, origin, "was not loaded: its load failed");
  return loaded;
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
  // The limit counts from here: reading and unpacking are part of the load.
  const CallWatch whole_load(TimeLimitScope::current());
  const std::string package = unquoted_long_path(stem(file) + kPackageExtension);
  // Loads of earlier versions wrote scratch files; those of killed loads
  // are swept once per directory.
  remove_stale_scratch_files(scratch_directory());
  ChunkedBytes contents;
  std::string failure;
  const std::uint64_t limit = contents_limit();
  if (!format_step_succeeds([&] { unpack_package(system_file_name(package), contents, limit); },
                            failure)) {
    report_false("consult", "the package", package, read_failure_reason(failure, limit));
    return false;
  }
  return load_compiled_contents(module, std::move(contents), package, "the package", ChecksumRule::if_stated);
}

bool consult_compiled_file(const std::string& module, const std::string& file) {
  const CallWatch whole_load(TimeLimitScope::current());
  // What is not a readable regular file, and compiled files in the text
  // form of earlier versions, go to consult/1, which reports or loads them.
  std::string contents;
  if (!read_whole_file(system_file_name(file), contents) || !has_compiled_header(contents)) {
    return call_with_atom(module, kConsultPredicate, file);
  }
  return load_compiled_contents(module, std::move(contents), file, "the compiled file", ChecksumRule::required);
}

}  // namespace prolog
