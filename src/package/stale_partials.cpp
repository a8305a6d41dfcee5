/*
 * Sweeps the directory of a source for temporary files whose names carry a process id. The name
 * pattern picks the candidates, the id is then tested for a living process, and type and owner are
 * checked last, just before the unlink. An error in reading the directory ends the sweep silently.
 */
#include "package/stale_partials.h"

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <boost/regex.hpp>

#include "package/name_parts.h"

namespace prolog {
namespace {

// Every character of `text` that a regular expression treats specially,
// escaped.
std::string escaped(const std::string& text) {
  static const boost::regex special("[.^$|()\\[\\]{}*+?\\\\]");
  return boost::regex_replace(text, special, "\\\\&", boost::format_sed);
}

// Signal 0 delivers nothing and only tests the id; EPERM means that the process exists but may not
// be signalled.
bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

bool is_own_regular_file(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         status.st_uid == ::geteuid();
}

}  // namespace

void remove_stale_partials(const std::string& source) {
  const boost::filesystem::path directory = boost::filesystem::path(source).parent_path();
  const std::string base = escaped(last_element(source));
  // Group 1 or 2 is the id of the process that wrote the file.
  const boost::regex partial("^(?:\\.{1,2}" + base + "\\.iq\\.(\\d+)-\\d+\\.qlf(?:\\.\\d+)?|" + base +
                             "\\.iq\\.(\\d+)-\\d+\\.partial|" + base + "\\.biq\\.partial-(\\d+)-\\d+)$");
  boost::system::error_code error;
  boost::filesystem::directory_iterator entry(directory.empty() ? "." : directory, error), end;
  for (; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    boost::smatch match;
    if (!boost::regex_match(name, match, partial)) continue;
    // The alternatives each have their own group, so just one is set: for the source rules.p,
    // rules.p.biq.partial-412-7 gives 412 in group 3.
    const std::string id = match[1].matched ? match[1].str() : match[2].matched ? match[2].str() : match[3].str();
    if (id.size() > 9) continue;  // no process id is this long
    // At most nine digits get here, so neither std::stol nor the cast can overflow.
    const auto pid = static_cast<pid_t>(std::stol(id));
    if (pid <= 0 || process_exists(pid)) continue;
    const std::string path = entry->path().string();
    if (is_own_regular_file(path)) ::unlink(path.c_str());
  }
}

}  // namespace prolog
