#include "package/compiled_module.h"

#include <algorithm>

namespace prolog {
namespace {

const std::string kNonModuleHeader = "prolog_embed_package(non_module,";
const std::string kPlacedHeader = "prolog_embed_package(non_module(placed),";
const std::string kCompileModule = "$prolog_embed_package_module";

// The engine's record of a plain atom: a tag byte, the length as a
// variable-length number, then the characters.
constexpr char kAtomRecord = 0x03;

// The engine's variable-length number: the value shifted left by one (the
// low bit is the sign), in groups of seven bits, low group first; the last
// byte has its top bit set.
std::string number_bytes(std::size_t value) {
  std::string bytes;
  std::size_t rest = value << 1;
  while (rest >= 0x80) {
    bytes.push_back(static_cast<char>(rest & 0x7F));
    rest >>= 7;
  }
  bytes.push_back(static_cast<char>(0x80 | rest));
  return bytes;
}

std::string atom_record(const std::string& name) {
  return kAtomRecord + number_bytes(name.size()) + name;
}

bool plain_ascii(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
  });
}

}  // namespace

bool is_placeable(const std::string& contents) {
  return contents.compare(0, kNonModuleHeader.size(), kNonModuleHeader) == 0;
}

bool place_in_module(std::string& contents, const std::string& module) {
  if (!is_placeable(contents)) return true;
  if (!plain_ascii(module)) return false;
  const std::size_t body = contents.find('\n');
  if (body == std::string::npos) return false;
  const std::string record = atom_record(kCompileModule);
  // A program that calls nothing has no record of the module.
  const std::size_t at = contents.find(record, body);
  if (at != std::string::npos) contents.replace(at, record.size(), atom_record(module));
  contents.replace(0, kNonModuleHeader.size(), kPlacedHeader);
  return true;
}

}  // namespace prolog
