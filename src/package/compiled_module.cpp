#include "package/compiled_module.h"

#include "bridge/text_encoding.h"

namespace prolog {
namespace {

const std::string kNonModuleHeader = "prolog_embed_package(non_module,";
const std::string kPlacedHeader = "prolog_embed_package(non_module(placed),";
const std::string kCompileModule = "prolog_embed_package_module";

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

// The length of the compiled form that the header line (the text before
// `body`) states at its end, ",Size).", or npos when it states none.
std::size_t stated_size(const std::string& contents, std::size_t body) {
  const std::size_t comma = contents.rfind(',', body);
  if (comma == std::string::npos) return std::string::npos;
  const std::string tail = contents.substr(comma + 1, body - comma - 1);
  if (tail.size() < 3 || tail.compare(tail.size() - 2, 2, ").") != 0) return std::string::npos;
  const std::string digits = tail.substr(0, tail.size() - 2);
  if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::string::npos;
  }
  return static_cast<std::size_t>(std::stoull(digits));
}

// The engine's 8-bit name of the atom that the host text `module` names:
// the text itself when host texts are Latin-1; the Latin-1 form of UTF-8
// text whose characters all have one. False for an empty name, and for
// one with characters beyond Latin-1, which the engine keeps in another
// kind of record.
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

}  // namespace

bool is_placeable(const std::string& contents) {
  return contents.compare(0, kNonModuleHeader.size(), kNonModuleHeader) == 0;
}

bool place_in_module(std::string& contents, const std::string& module) {
  if (!is_placeable(contents)) return true;
  std::string name;
  if (!engine_latin1_name(module, name)) return false;
  const std::size_t body = contents.find('\n');
  if (body == std::string::npos) return false;
  // One of another length than its header states is damaged, and the
  // engine would end the process on it.
  if (stated_size(contents, body) != contents.size() - body - 1) return false;
  const std::string record = atom_record(kCompileModule);
  // A program that calls nothing has no record of the module.
  const std::size_t at = contents.find(record, body);
  if (at != std::string::npos) contents.replace(at, record.size(), atom_record(name));
  const std::size_t size_at = contents.rfind(',', body);
  const std::string header = kPlacedHeader +
                             contents.substr(kNonModuleHeader.size(), size_at + 1 - kNonModuleHeader.size()) +
                             std::to_string(contents.size() - body - 1) + ").";
  contents.replace(0, body, header);
  return true;
}

}  // namespace prolog
