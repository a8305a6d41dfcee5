#include "package/scratch/stale_files.h"

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <set>

#include <boost/filesystem.hpp>
#include <boost/regex.hpp>

#include "package/names/name_parts.h"

namespace prolog {
namespace {

// Every character of `text` that a regular expression treats specially,
// escaped.
std::string escaped(const std::string& text) {
  static const boost::regex special("[.^$|()\\[\\]{}*+?\\\\]");
  return boost::regex_replace(text, special, "\\\\&", boost::format_sed);
}

bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

bool is_own_regular_file(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         status.st_uid == ::geteuid();
}

// Removes the files of `directory` that the process's user owns, whose
// names start with `prefix` and match `pattern`, and that `remove` chooses
// by the match. (The directory is read with readdir(3), and the prefix
// passes over the rest of it: a busy scratch directory is read quickly.)
template <typename Choice>
void remove_own_files(const boost::filesystem::path& directory, const std::string& prefix,
                      const boost::regex& pattern, Choice remove) {
  const std::string path = directory.empty() ? std::string(".") : directory.string();
  DIR* const entries = ::opendir(path.c_str());
  if (entries == nullptr) return;
  while (const struct dirent* entry = ::readdir(entries)) {
    const char* const name = entry->d_name;
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
    boost::cmatch match;
    if (!boost::regex_match(name, match, pattern) || !remove(match)) continue;
    const std::string file = path + "/" + name;
    if (is_own_regular_file(file)) ::unlink(file.c_str());
  }
  ::closedir(entries);
}

// The same for the files whose first matched group names a process that no
// longer exists.
void remove_files_of_ended_processes(const boost::filesystem::path& directory, const std::string& prefix,
                                     const boost::regex& pattern) {
  remove_own_files(directory, prefix, pattern, [](const boost::cmatch& match) {
    std::string id;
    for (std::size_t group = 1; group < match.size() && id.empty(); ++group) {
      if (match[group].matched) id = match[group].str();
    }
    if (id.empty() || id.size() > 9) return false;  // no process id is this long
    const auto pid = static_cast<pid_t>(std::stol(id));
    return pid > 0 && !process_exists(pid);
  });
}

}  // namespace

void remove_stale_partials(const std::string& source) {
  const boost::filesystem::path directory = boost::filesystem::path(source).parent_path();
  const std::string base = escaped(last_element(source));
  // Group 1, 2 or 3 is the id of the process that wrote the file.
  const boost::regex partial("^(?:\\.{1,2}" + base + "\\.iq\\.(\\d+)-\\d+\\.qlf(?:\\.\\d+)?|" + base +
                             "\\.iq\\.(\\d+)-\\d+\\.partial|" + base + "\\.biq\\.partial-(\\d+)-\\d+)$");
  remove_files_of_ended_processes(directory, std::string(), partial);
}

void remove_partials_of(const std::string& source, const std::string& tag) {
  const boost::filesystem::path directory = boost::filesystem::path(source).parent_path();
  const std::string base = escaped(last_element(source));
  const boost::regex partial("^(?:\\.{1,2}" + base + "\\.iq\\." + escaped(tag) + "\\.qlf(?:\\.\\d+)?|" +
                             base + "\\.iq\\." + escaped(tag) + "\\.partial)$");
  remove_own_files(directory, std::string(), partial, [](const boost::cmatch&) { return true; });
}

void remove_stale_scratch_files(const std::string& directory) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!swept.insert(directory).second) return;
  }
  static const boost::regex scratch("^prolog-embed-(\\d+)-\\d+\\.iq$");
  // No directory at all puts the scratch files at the root.
  remove_files_of_ended_processes(directory.empty() ? "/" : directory, "prolog-embed-", scratch);
}

}  // namespace prolog
