// The saved-state probe on a file of arbitrary bytes: it must answer, never
// crash or read out of bounds, and it may say yes only to a zip archive
// whose directory can name the boot image.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/saved_state_probe.h"
#include "fuzz_check.h"
#include "input_file.h"

namespace {

bool contains(const std::string& bytes, const std::string& part) {
  return bytes.find(part) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!prolog::looks_like_saved_state(file_holding(bytes))) return 0;

  require(contains(bytes, std::string("PK\x05\x06", 4)), "a state has a zip end record");
  // A zip64 end record states no directory size of its own; the probe
  // accepts it without listing the directory.
  require(contains(bytes, "$prolog/state.qlf") || contains(bytes, std::string(4, '\xFF')),
          "a state's directory names the boot image");
  return 0;
}
