#include "package/compiled/compiled_module.h"

#include <cstdint>

#include "bridge/encoding/text_encoding.h"
#include "bridge/encoding/utf8_sequence.h"
#include "package/compiled/compiled_checksum.h"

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

// What the header line (the text before `body`) states at its end:
// ",Size,Checksum)." as qcompile writes it, or ",Size)." as the library
// writes it for its own scratch files. `numbers_at` is the position of the
// comma before Size. False when the line ends otherwise.
struct StatedForm {
  std::size_t numbers_at = 0;
  std::uint64_t size = 0;
  bool has_checksum = false;
  std::uint64_t checksum = 0;
};

bool read_number(const std::string& digits, std::uint64_t& value) {
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  value = std::stoull(digits);
  return true;
}

bool stated_form(const std::string& contents, std::size_t body, StatedForm& form) {
  if (body < 2 || contents.compare(body - 2, 2, ").") != 0) return false;
  const std::size_t last = contents.rfind(',', body);
  if (last == std::string::npos) return false;
  std::uint64_t last_number = 0;
  if (!read_number(contents.substr(last + 1, body - 2 - last - 1), last_number)) return false;
  const std::size_t before = last == 0 ? std::string::npos : contents.rfind(',', last - 1);
  std::uint64_t size = 0;
  if (before != std::string::npos && read_number(contents.substr(before + 1, last - before - 1), size)) {
    form = {before, size, true, last_number};
  } else {
    form = {last, last_number, false, 0};
  }
  return true;
}

// The engine's 8-bit name of the atom that the host text `module` names:
// the text itself when host texts are Latin-1; the Latin-1 form of UTF-8
// text whose characters all have one. False for an empty name, and for
// one with characters beyond Latin-1, which the engine keeps in another
// kind of record.
bool engine_8bit_name(const std::string& module, std::string& name) {
  if (module.empty()) return false;
  if (host_text_is_latin1()) {
    name = module;
    return true;
  }
  name.clear();
  const auto* units = reinterpret_cast<const unsigned char*>(module.data());
  unsigned code;
  std::size_t width;
  for (std::size_t i = 0; i < module.size(); i += width) {
    if (!read_utf8_sequence(units, module.size(), i, code, width) || code > 0xFF) return false;
    name.push_back(static_cast<char>(code));
  }
  return true;
}

}  // namespace

bool is_placeable(const std::string& contents) {
  return contents.compare(0, kNonModuleHeader.size(), kNonModuleHeader) == 0;
}

bool place_in_module(std::string& contents, const std::string& module, Checksum checksum) {
  if (!is_placeable(contents)) return true;
  std::string name;
  if (!engine_8bit_name(module, name)) return false;
  const std::size_t body = contents.find('\n');
  if (body == std::string::npos) return false;
  // One of another length than its header states, or with other bytes, is
  // damaged, and the engine could end the process on it.
  StatedForm form;
  if (!stated_form(contents, body, form) || form.size != contents.size() - body - 1) return false;
  if (checksum == Checksum::required &&
      (!form.has_checksum || form.checksum != compiled_checksum(contents.data() + body + 1, form.size))) {
    return false;
  }
  const std::string record = atom_record(kCompileModule);
  // A program that calls nothing has no record of the module.
  const std::size_t at = contents.find(record, body);
  if (at != std::string::npos) contents.replace(at, record.size(), atom_record(name));
  const std::string header = kPlacedHeader +
                             contents.substr(kNonModuleHeader.size(), form.numbers_at + 1 - kNonModuleHeader.size()) +
                             std::to_string(contents.size() - body - 1) + ").";
  contents.replace(0, body, header);
  return true;
}

}  // namespace prolog
