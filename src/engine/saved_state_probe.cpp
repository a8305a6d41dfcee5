/*
 * Judges a file by its zip structure from the end backwards, without unpacking anything. After
 * checking that the path leads to a regular file, it searches the file's tail for the end record,
 * takes the directory size from it, and walks the directory for the boot image's name. Each step
 * that fails returns its own reason, and the yes-or-no probe is built on that result.
 */
#include "engine/saved_state_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/file_descriptor.h"

namespace prolog {
namespace {

constexpr char kBootImage[] = "$prolog/state.qlf";

constexpr std::uint32_t kEndOfCentralDirectory = 0x06054b50;
constexpr std::uint32_t kCentralDirectoryEntry = 0x02014b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::size_t kEntryHeaderSize = 46;
// Far more than any saved state lists; a larger directory is not a state.
constexpr std::uint32_t kMaxDirectorySize = 64u << 20;

std::uint16_t read16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t read32(const unsigned char* p) {
  // Each byte is widened before its shift, since a top byte of 0x80 or more would not fit a signed
  // int.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Fills the whole buffer or fails. A short read continues where it stopped; end of file counts as
// failure, and an empty buffer succeeds at once.
bool read_at(int fd, std::vector<unsigned char>& buffer, off_t offset) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    ssize_t got = ::pread(fd, buffer.data() + done, buffer.size() - done,
                          offset + static_cast<off_t>(done));
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool directory_lists_boot_image(const std::vector<unsigned char>& directory) {
  const std::size_t name_length = std::strlen(kBootImage);
  std::size_t at = 0;
  while (at + kEntryHeaderSize <= directory.size()) {
    const unsigned char* entry = directory.data() + at;
    if (read32(entry) != kCentralDirectoryEntry) return false;
    std::size_t name = read16(entry + 28);
    std::size_t extra = read16(entry + 30);
    std::size_t comment = read16(entry + 32);
    // An entry is its 46-byte header plus three variable parts: with a 17-byte name and nothing
    // else, the next one starts 63 bytes on.
    std::size_t next = at + kEntryHeaderSize + name + extra + comment;
    // This bound must come before the name comparison, which would otherwise read past the buffer.
    if (next > directory.size()) return false;
    if (name == name_length &&
        std::memcmp(entry + kEntryHeaderSize, kBootImage, name_length) == 0) {
      return true;
    }
    at = next;
  }
  return false;
}

}  // namespace

StateProblem saved_state_problem(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return StateProblem::missing;
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? StateProblem::missing : StateProblem::unreadable;
  }
  // Checked before opening, because opening a pipe for reading can block until a writer appears.
  if (!S_ISREG(status.st_mode)) return StateProblem::not_regular;
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return StateProblem::unreadable;
  // The file opened is the one looked at, even if the name moved meanwhile.
  if (::fstat(file.get(), &status) != 0) return StateProblem::unreadable;
  if (!S_ISREG(status.st_mode)) return StateProblem::not_regular;
  const std::size_t size = static_cast<std::size_t>(status.st_size);
  // The search below subtracts the record size from the tail size, which would wrap around for a
  // smaller file.
  if (size < kEndRecordSize) return StateProblem::not_state;

  const std::size_t tail_size = std::min(size, kEndRecordSize + kMaxCommentSize);
  const off_t tail_offset = static_cast<off_t>(size - tail_size);
  std::vector<unsigned char> tail(tail_size);
  if (!read_at(file.get(), tail, tail_offset)) return StateProblem::unreadable;

  // The end record is the last one whose comment runs exactly to the end.
  for (std::size_t at = tail_size - kEndRecordSize + 1; at-- > 0;) {
    const unsigned char* record = tail.data() + at;
    if (read32(record) != kEndOfCentralDirectory) continue;
    // Passes over signature bytes that merely occur in other data. With a 100-byte tail and a
    // match at 70, the comment length must be 8.
    if (read16(record + 20) != tail_size - at - kEndRecordSize) continue;

    const std::uint32_t directory_size = read32(record + 12);
    const std::size_t record_offset = static_cast<std::size_t>(tail_offset) + at;
    if (directory_size == 0xFFFFFFFFu) return StateProblem::none;  // zip64: sizes live elsewhere
    if (directory_size > kMaxDirectorySize || directory_size > record_offset) {
      return StateProblem::not_state;
    }
    // The directory is taken to end where the end record begins: a record at 1000 and a size of
    // 200 mean reading from 800.
    std::vector<unsigned char> directory(directory_size);
    if (!read_at(file.get(), directory,
                 static_cast<off_t>(record_offset - directory_size))) {
      return StateProblem::unreadable;
    }
    return directory_lists_boot_image(directory) ? StateProblem::none : StateProblem::not_state;
  }
  return StateProblem::not_state;
}

bool looks_like_saved_state(const std::string& path) {
  return saved_state_problem(path) == StateProblem::none;
}

}  // namespace prolog
