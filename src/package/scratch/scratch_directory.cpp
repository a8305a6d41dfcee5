#include "package/scratch/scratch_directory.h"

#include <stdlib.h>

#include <boost/regex.hpp>

#include "package/names/path_forms.h"
#include "platform/file_attributes.h"
#include "text/string_routines.h"

namespace prolog {
namespace {

const char* const kCandidates[] = {"%TMPDIR%", "%TMP%", "%TEMP%", "/tmp", "/var/tmp", "%HOME%"};

// Group 1 is a reference with its percent signs, group 2 the variable name.
const char* const kReferencePattern = "^(?:.*)?(%(.*)%)(?:.*)?$";

// `candidate` with its variable reference, if any, replaced by the value.
// The value is inserted as it is, never searched for references itself.
std::string expanded(const std::string& candidate, const boost::regex& reference) {
  std::string text = candidate;
  boost::smatch match;
  if (boost::regex_match(candidate, match, reference)) {
    std::string value;
    environment_value(match[2].str(), value);
    text.replace(static_cast<std::size_t>(match.position(1)),
                 static_cast<std::size_t>(match.length(1)), value);
  }
  return text;
}

}  // namespace

bool environment_value(const std::string& name, std::string& value) {
  const char* found = ::getenv(name.c_str());
  if (found == nullptr) return false;
  value = trim(found);
  return true;
}

std::string scratch_directory() {
  const boost::regex reference(kReferencePattern, boost::regex::perl);
  for (const char* candidate : kCandidates) {
    const std::string directory = expanded(candidate, reference);
    if (can_read_and_write(directory)) {
      return generic_form(directory);
    }
  }
  return std::string();
}

}  // namespace prolog
