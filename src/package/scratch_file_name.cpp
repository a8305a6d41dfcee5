/*
 * Derives a repeatable scratch path from file and module; a module holding a slash or backslash
 * gives the empty text before any directory is searched.
 */
#include "package/scratch_file_name.h"

#include "bridge/fixed_texts.h"
#include "package/name_parts.h"
#include "package/path_forms.h"
#include "package/scratch_directory.h"

namespace prolog {

std::string scratch_file_name(const std::string& file, const std::string& module) {
  if (module.find_first_of("/\\") != std::string::npos) return std::string();
  return scratch_directory() + "/" + last_element(unquoted_long_path(stem(file))) + module +
         kCompiledExtension;
}

}  // namespace prolog
