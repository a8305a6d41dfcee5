#include "platform/file_replacement.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "platform/file_descriptor.h"
#include "platform/system_name.h"

namespace prolog {
namespace {

constexpr int kNameAttempts = 100;

// The file that is replaced: the target of a link rather than the link.
std::string replaced_name(const std::string& name) {
  struct stat status;
  if (::lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return name;
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(name.c_str(), nullptr), &::free);
  return resolved ? std::string(resolved.get()) : name;
}

std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// The new contents under a name of their own beside the target, removed
// again unless they were renamed into place.
class PartialFile {
 public:
  explicit PartialFile(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const std::string prefix = target + ".partial-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string candidate = prefix + std::to_string(counter++);
      // `target` is a system name already: it must not be converted again.
      file_ = FileDescriptor(::open(candidate.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (file_.valid()) {
        name_ = std::move(candidate);
        return;
      }
      if (errno != EEXIST) return;
    }
  }
  ~PartialFile() {
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  bool created() const { return !name_.empty(); }
  const FileDescriptor& file() const { return file_; }

  // Flushes and closes the new file and renames it to `target`.
  bool commit(const std::string& target) {
    if (!file_.sync() || !file_.close()) return false;
    if (::rename(name_.c_str(), target.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

 private:
  std::string name_;
  FileDescriptor file_;
};

// Makes the rename itself last; a failure here changes nothing that
// readers see, so it is not reported.
void sync_directory(const std::string& directory) {
  FileDescriptor handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.valid()) handle.sync();
}

}  // namespace

bool replace_file(const std::string& path, const std::string& bytes) {
  const SystemName name(path);
  if (!name.valid() || name.str().empty()) return false;
  const std::string target = replaced_name(name.str());

  PartialFile partial(target);
  if (!partial.created()) return false;
  struct stat old_file;
  if (::stat(target.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode)) {
    ::fchmod(partial.file().get(), old_file.st_mode & 07777);
  }
  if (!partial.file().write_all(bytes) || !partial.commit(target)) return false;
  sync_directory(directory_of(target));
  return true;
}

}  // namespace prolog
