#include "package/compiled/qlf_placement.h"

#include <SWI-Prolog.h>

#include <cstring>
#include <vector>

#include "package/compiled/qlf_instructions.h"

// The layout read here is the engine's own (pl-wic.c): a compiled form is
// a preamble, optional include records and one part; a part is a module or
// source header and statements; each statement is a predicate with its
// clauses' instruction codes, an import, a directive term, a nested part
// or a module section. Atoms, functors, predicates, modules, files and
// blob types are "XR" records: the first use of each is written out and
// numbered in order of appearance, later uses refer to that number.
//
// Placing rewrites the stream as it reads it: records are copied byte for
// byte, except where the module's atom is used as a module reference,
// which then names the new module. When the atom is also data, the data
// keep their record and the new name gets one of its own at its first
// use, which moves the numbers of all later records up by one; references
// are then written with the new numbers. The source marks at the end give
// the positions of the source records in the file, and are moved with
// them.

namespace prolog {
namespace {

enum XrTag : unsigned char {
  kXrRef = 0,
  kXrNil = 1,
  kXrCons = 2,
  kXrAtom = 3,
  kXrFunctor = 4,
  kXrPred = 5,
  kXrInt = 6,
  kXrFloat = 7,
  kXrString = 8,
  kXrFile = 9,
  kXrModule = 10,
  kXrBlob = 11,
  kXrBlobType = 12,
  kXrStringUtf8 = 13,
  kXrNull = 14,
};

// Pseudo instructions of the compiled form, numbered above the engine's.
constexpr std::uint64_t kLabel = 256;
constexpr std::uint64_t kHeadInteger = 257;
constexpr std::uint64_t kBodyInteger = 258;
constexpr std::uint64_t kArithmeticInteger = 259;

const char kQlfMagic[] = "SWI-Prolog .qlf file\n";
constexpr std::size_t kMaxMagic = 100;
constexpr std::uint64_t kMaxPath = 4096;
constexpr int kMaxPartNesting = 64;
constexpr std::size_t kFloatBytes = 8;

// What an XR record number stands for.
enum class RecordKind : std::uint8_t { none, atom, functor, pred, module, file, blob, blob_type };

// Atoms whose use the placement tells apart.
enum class KnownAtom : std::uint8_t {
  other,
  from,          // the module being replaced
  colon,         // ':'
};

enum class BlobKind : std::uint8_t { unsupported, wide_text, reserved_symbol };

struct Record {
  RecordKind kind = RecordKind::none;
  KnownAtom atom = KnownAtom::other;  // for atoms
  BlobKind blob = BlobKind::unsupported;  // for blob types
  std::uint32_t name = 0;                 // for functors: the name's record
  std::int64_t arity = 0;                 // for functors
  std::uint32_t now = 0;                  // its number in the output; 0 while not written
  std::uint32_t as_module = 0;            // for the atom `from`: the number of the new name's record
};

enum class Role { data, module };

[[noreturn]] void refuse(const std::string& why) { throw CompiledFormError(why); }

class Placement {
 public:
  Placement(const char* data, std::size_t size, const std::string& from, const std::string& to)
      : begin_(reinterpret_cast<const unsigned char*>(data)),
        p_(begin_),
        end_(begin_ + size),
        copied_(begin_),
        from_(from),
        to_(to),
        records_(1) {
    out_.reserve(size + size / 64 + 64);
    for (std::size_t op = 0; op < kQlfInstructionCount; ++op) {
      if (std::strcmp(kQlfInstructions[op].name, "i_exit") == 0) exit_ = op;
      if (std::strcmp(kQlfInstructions[op].name, "i_exitfact") == 0) exit_fact_ = op;
    }
  }

  // Reads the form up to the header of its part: what it is the program of.
  QlfProgram head() {
    keep_texts_ = true;
    texts_.resize(records_.size());
    to_program();
    QlfProgram program;
    const int c = byte();
    if (c == 'M') {
      const std::uint32_t name = expect_name(xr(Role::data));
      program.is_module = true;
      program.module = texts_[name];
      if (byte() != 'F') refuse("a module header of the compiled form is damaged");
    } else if (c != 'F') {
      refuse("a part of the compiled form is damaged");
    }
    const std::uint64_t size = length(kMaxPath);
    const unsigned char* const source = p_;
    skip(size);  // first: it refuses a source that runs past the end
    program.source.assign(reinterpret_cast<const char*>(source), static_cast<std::size_t>(size));
    return program;
  }

  std::string run() {
    to_program();
    part(0);
    source_marks();
    return std::move(out_);
  }

 private:
  // ---- bytes and numbers ----

  int byte() {
    if (p_ == end_) refuse("the compiled form is cut short");
    return *p_++;
  }

  void skip(std::uint64_t count) {
    if (count > static_cast<std::uint64_t>(end_ - p_)) refuse("the compiled form is cut short");
    p_ += count;
  }

  // The engine's numbers: seven bits a byte, low bits first, the last
  // byte marked by its top bit.
  std::uint64_t unsigned_number() {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      if (shift > 63) refuse("a number of the compiled form is too long");
      const int c = byte();
      value |= static_cast<std::uint64_t>(c & 0x7F) << shift;
      if (c & 0x80) return value;
    }
  }

  // Signed numbers are zigzag encoded.
  std::int64_t number() {
    const std::uint64_t n = unsigned_number();
    return static_cast<std::int64_t>(n >> 1) ^ -static_cast<std::int64_t>(n & 1);
  }

  std::uint64_t length(std::uint64_t limit) {
    const std::int64_t n = number();
    if (n < 0 || static_cast<std::uint64_t>(n) > limit) refuse("a length of the compiled form is out of range");
    return static_cast<std::uint64_t>(n);
  }

  std::uint64_t remaining() const { return static_cast<std::uint64_t>(end_ - p_); }

  void skip_utf8_characters(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
      const int lead = byte();
      int follow = 0;
      if (lead >= 0xF0 && lead <= 0xF7) {
        follow = 3;
      } else if (lead >= 0xE0) {
        follow = lead <= 0xEF ? 2 : -1;
      } else if (lead >= 0xC0) {
        follow = 1;
      } else if (lead >= 0x80) {
        follow = -1;
      }
      if (follow < 0) refuse("a wide text of the compiled form is not UTF-8");
      for (int k = 0; k < follow; ++k) {
        if ((byte() & 0xC0) != 0x80) refuse("a wide text of the compiled form is not UTF-8");
      }
    }
  }

  // ---- output ----

  void flush(const unsigned char* upto) {
    out_.append(reinterpret_cast<const char*>(copied_), static_cast<std::size_t>(upto - copied_));
    copied_ = upto;
  }

  void put_unsigned(std::uint64_t value) {
    do {
      unsigned char b = value & 0x7F;
      value >>= 7;
      if (value == 0) b |= 0x80;
      out_.push_back(static_cast<char>(b));
    } while (value != 0);
  }

  void put_atom(const std::string& name) {
    out_.push_back(static_cast<char>(kXrAtom));
    put_unsigned(static_cast<std::uint64_t>(name.size()) << 1);
    out_ += name;
  }

  // Writes a reference to output record `number` in place of the input
  // from `start` to here.
  void replace_by_reference(const unsigned char* start, std::uint32_t number) {
    flush(start);
    out_.push_back(static_cast<char>(kXrRef));
    put_unsigned(number);
    copied_ = p_;
  }

  // ---- XR records ----

  std::uint32_t define(RecordKind kind) {
    if (records_.size() >= UINT32_MAX) refuse("the compiled form has too many records");
    Record record;
    record.kind = kind;
    record.now = ++written_;
    records_.push_back(record);
    if (keep_texts_) texts_.resize(records_.size());
    return static_cast<std::uint32_t>(records_.size() - 1);
  }

  const Record& expect(std::uint32_t number, RecordKind kind) const {
    if (number == 0 || records_[number].kind != kind) refuse("a record of the compiled form is of the wrong kind");
    return records_[number];
  }

  // Names are atoms, or blobs of wide text.
  std::uint32_t expect_name(std::uint32_t number) const {
    if (number == 0 || (records_[number].kind != RecordKind::atom && records_[number].kind != RecordKind::blob)) {
      refuse("a record of the compiled form is of the wrong kind");
    }
    return number;
  }

  KnownAtom known_atom(const unsigned char* text, std::uint64_t size) const {
    const std::string name(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
    if (name == from_) return KnownAtom::from;
    if (name == ":") return KnownAtom::colon;
    return KnownAtom::other;
  }

  // Reads one XR record and returns its number (0 for those that have none).
  std::uint32_t xr(Role role) {
    const unsigned char* start = p_;
    return xr_tagged(byte(), start, role);
  }

  std::uint32_t xr_tagged(int tag, const unsigned char* start, Role role) {
    last_tag_ = tag;
    switch (tag) {
      case kXrRef: {
        const std::uint64_t number = unsigned_number();
        if (number == 0 || number >= records_.size()) refuse("the compiled form refers to a record it does not hold");
        const auto id = static_cast<std::uint32_t>(number);
        Record& record = records_[id];
        if (record.atom == KnownAtom::from) {
          std::uint32_t& form = role == Role::module ? record.as_module : record.now;
          if (form == 0) {
            // The first use of this form of the atom: written out here.
            flush(start);
            put_atom(role == Role::module ? to_ : from_);
            form = ++written_;
            copied_ = p_;
          } else if (form != id) {
            replace_by_reference(start, form);
          }
        } else if (record.now != id) {
          replace_by_reference(start, record.now);
        }
        return id;
      }
      case kXrNil:
      case kXrCons:
      case kXrNull:
        return 0;
      case kXrAtom: {
        const std::uint32_t id = define(RecordKind::atom);
        const std::uint64_t size = length(remaining());
        const unsigned char* text = p_;
        skip(size);
        records_[id].atom = known_atom(text, size);
        if (keep_texts_) texts_[id].assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
        if (records_[id].atom == KnownAtom::from && role == Role::module) {
          flush(start);
          put_atom(to_);
          copied_ = p_;
          records_[id].as_module = records_[id].now;
          records_[id].now = 0;
        }
        return id;
      }
      case kXrBlob: {
        const std::uint32_t id = define(RecordKind::blob);
        const Record& type = expect(xr(Role::data), RecordKind::blob_type);
        if (type.blob == BlobKind::wide_text) {
          skip_utf8_characters(length(remaining()));
        } else if (type.blob == BlobKind::reserved_symbol) {
          skip(length(remaining()));
        } else {
          refuse("the compiled form holds a blob the placement cannot read");
        }
        return id;
      }
      case kXrBlobType: {
        const std::uint32_t id = define(RecordKind::blob_type);
        const std::uint64_t size = length(kMaxPath);
        const unsigned char* const text = p_;
        skip(size);  // first: it refuses a name that runs past the end
        const std::string name(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
        if (name == "ucs_text") records_[id].blob = BlobKind::wide_text;
        if (name == "reserved_symbol") records_[id].blob = BlobKind::reserved_symbol;
        return id;
      }
      case kXrFunctor: {
        const std::uint32_t id = define(RecordKind::functor);
        // The names [] and '[|]' have records of their own, without a number.
        const std::uint32_t name = xr(Role::data);
        if (name == 0 ? last_tag_ != kXrNil && last_tag_ != kXrCons
                      : records_[name].kind != RecordKind::atom && records_[name].kind != RecordKind::blob) {
          refuse("a functor of the compiled form has no name");
        }
        const std::int64_t arity = number();
        if (arity < 0) refuse("a functor of the compiled form has a negative arity");
        records_[id].name = name;
        records_[id].arity = arity;
        return id;
      }
      case kXrPred: {
        const std::uint32_t id = define(RecordKind::pred);
        expect(xr(Role::data), RecordKind::functor);
        expect(xr(Role::module), RecordKind::module);
        return id;
      }
      case kXrModule: {
        const std::uint32_t id = define(RecordKind::module);
        expect_name(xr(Role::module));
        return id;
      }
      case kXrInt:
        number();
        return 0;
      case kXrFloat:
        skip(kFloatBytes);
        return 0;
      case kXrString:
        skip(length(remaining()));
        return 0;
      case kXrStringUtf8:
        skip_utf8_characters(length(remaining()));
        return 0;
      case kXrFile: {
        const std::uint32_t id = define(RecordKind::file);
        const int system = byte();
        if (system == 'u' || system == 's') {
          expect_name(xr(Role::data));
          skip(kFloatBytes);
        } else if (system != '-') {
          refuse("a file record of the compiled form is damaged");
        }
        return id;
      }
      default:
        refuse("the compiled form holds an unknown record");
    }
  }

  bool is_colon_functor(std::uint32_t number) const {
    const Record& record = records_[number];
    return record.kind == RecordKind::functor && record.arity == 2 &&
           records_[record.name].atom == KnownAtom::colon;
  }

  // ---- structure ----

  // Reads the preamble and the include records before the program's part.
  void to_program() {
    preamble();
    for (;;) {
      const int c = byte();
      if (c == 'Q') return;
      if (c != 'I') refuse("unexpected record before the program");
      include();
    }
  }

  void preamble() {
    std::size_t i = 0;
    for (;; ++i) {
      if (i == kMaxMagic) refuse("not a compiled form");
      const int c = byte();
      if (c == 0) break;
      if (i >= sizeof(kQlfMagic) - 1 || c != static_cast<unsigned char>(kQlfMagic[i])) refuse("not a compiled form");
    }
    if (i != sizeof(kQlfMagic) - 1) refuse("not a compiled form");
    number();  // version, checked by engine_reads
    number();  // VM signature, likewise
    skip(length(kMaxPath));  // the path the form was written to
  }

  void include() {
    xr(Role::data);
    xr(Role::data);
    number();
    xr(Role::data);
    skip(kFloatBytes);
  }

  // A source record: its position is one of the source marks.
  void source() {
    const auto old_position = static_cast<std::uint64_t>(p_ - 1 - begin_);
    marks_.push_back({old_position, out_.size() + static_cast<std::uint64_t>(p_ - 1 - copied_)});
    skip(length(kMaxPath));
    skip(kFloatBytes);
    byte();
  }

  void part(int nesting) {
    if (nesting > kMaxPartNesting) refuse("the compiled form nests too deeply");
    const int c = byte();
    if (c == 'M') {
      expect_name(xr(Role::module));
      const int from = byte();
      if (from == 'F') {
        source();
        number();
      } else if (from != '-') {
        refuse("a module header of the compiled form is damaged");
      }
      for (bool more = true; more;) {
        switch (byte()) {
          case 'C':
            xr(Role::data);
            break;
          case 'S':
            xr(Role::module);
            break;
          case 'E':
            expect(xr(Role::data), RecordKind::functor);
            break;
          case 'X':
            more = false;
            break;
          default:
            refuse("a module header of the compiled form is damaged");
        }
      }
    } else if (c == 'F') {
      source();
    } else {
      refuse("a part of the compiled form is damaged");
    }
    statements(nesting);
  }

  void statements(int nesting) {
    for (;;) {
      const int c = byte();
      switch (c) {
        case 'X':
          return;
        case 'P':
          predicate(0);
          break;
        case 'O': {
          const std::uint32_t module = expect_name(xr(Role::module));
          predicate(module);
          break;
        }
        case 'I':
          expect(xr(Role::data), RecordKind::pred);
          number();
          break;
        case 'D':
          number();
          term();
          break;
        case 'Q':
          part(nesting + 1);
          break;
        case 'M':
          expect_name(xr(Role::module));
          statements(nesting + 1);
          break;
        default:
          refuse("a statement of the compiled form is damaged");
      }
    }
  }

  // A predicate and its clauses; `module` is the record of the module the
  // statement names, or 0 for the part's own. Clauses a program adds to
  // the predicates of other modules are the engine's and the libraries'
  // records about the program (its initialization goals, the modules its
  // files were loaded into, its settings, arithmetic functions and hooks),
  // and they hold the program's module as a plain atom.
  void predicate(std::uint32_t module) {
    expect(xr(Role::data), RecordKind::functor);
    const bool record_of_modules = module != 0 && records_[module].atom != KnownAtom::from;
    unsigned_number();  // flags
    for (;;) {
      const int c = byte();
      if (c == 'X') return;
      if (c != 'C') refuse("a predicate of the compiled form is damaged");
      clause(record_of_modules);
    }
  }

  void clause(bool record_of_modules) {
    unsigned_number();  // line
    xr(Role::data);     // owner file
    xr(Role::data);     // source file
    unsigned_number();  // Prolog variables
    unsigned_number();  // variables
    unsigned_number();  // flags
    bool after_colon = false;
    for (;;) {
      const std::uint64_t op = unsigned_number();
      if (op == kLabel) {
        unsigned_number();
        continue;
      }
      if (op == kHeadInteger || op == kBodyInteger || op == kArithmeticInteger) {
        number();
        after_colon = false;
        continue;
      }
      if (op >= kQlfInstructionCount) refuse("the compiled form holds an unknown instruction");
      const QlfInstruction& instruction = kQlfInstructions[op];
      bool colon = false;
      for (std::uint8_t n = 0; n < instruction.argument_count; ++n) {
        switch (instruction.arguments[n]) {
          case QlfArgument::proc:
            expect(xr(Role::data), RecordKind::pred);
            break;
          case QlfArgument::func:
          case QlfArgument::afunc: {
            const std::uint32_t functor = xr(Role::data);
            expect(functor, RecordKind::functor);
            colon = is_colon_functor(functor);
            break;
          }
          case QlfArgument::data:
            // The module of a qualified term M:G, and every atom of the
            // engine's records of modules, is a module reference.
            xr(record_of_modules || after_colon ? Role::module : Role::data);
            break;
          case QlfArgument::module: {
            const std::uint32_t module = xr(Role::module);
            if (module != 0) expect(module, RecordKind::module);
            break;
          }
          case QlfArgument::integer:
          case QlfArgument::int64:
          case QlfArgument::var:
          case QlfArgument::fvar:
          case QlfArgument::chp:
            number();
            break;
          case QlfArgument::floating:
            skip(kFloatBytes);
            break;
          case QlfArgument::jump:
            unsigned_number();
            break;
          case QlfArgument::string: {
            const std::uint64_t size = length(remaining());
            const int kind = byte();
            if (kind == 'B' && size >= 1) {
              skip(size - 1);
            } else if (kind == 'W') {
              skip_utf8_characters(size);
            } else {
              refuse("a string of the compiled form is damaged");
            }
            break;
          }
          case QlfArgument::mpz: {
            const std::int64_t bytes = number();
            skip(static_cast<std::uint64_t>(bytes < 0 ? -bytes : bytes));
            break;
          }
          case QlfArgument::mpq: {
            const std::int64_t numerator = number();
            const std::int64_t denominator = number();
            skip(static_cast<std::uint64_t>(numerator < 0 ? -numerator : numerator));
            skip(static_cast<std::uint64_t>(denominator < 0 ? -denominator : denominator));
            break;
          }
          case QlfArgument::foreign:
          case QlfArgument::clauseref:
          case QlfArgument::trie_node:
            refuse("the compiled form holds an instruction the engine does not read back");
        }
      }
      after_colon = colon;
      if (op == exit_ || op == exit_fact_) return;
    }
  }

  // A directive: the number of variables and the term, which the engine
  // writes as M:Goal. Walked with a stack of its own, since a term can be
  // nested deeper than the C stack would allow.
  void term() {
    length(UINT32_MAX);  // variables
    struct Pending {
      std::int64_t arguments;
      bool first_is_module;
    };
    std::vector<Pending> pending;
    Role role = Role::data;
    for (;;) {
      const unsigned char* start = p_;
      const int c = byte();
      if (c == 'v') {
        number();
      } else if (c == 't') {
        const std::uint32_t functor = xr(Role::data);
        const Record& f = expect(functor, RecordKind::functor);
        if (f.arity > 0) {
          pending.push_back({f.arity, is_colon_functor(functor)});
          role = pending.back().first_is_module ? Role::module : Role::data;
          continue;
        }
      } else {
        xr_tagged(c, start, role);
      }
      // One argument is done: go on with the next of the innermost
      // compound that has more.
      while (!pending.empty() && --pending.back().arguments == 0) pending.pop_back();
      if (pending.empty()) return;
      role = Role::data;
    }
  }

  // The end of the form: the positions of its source records, as 32-bit
  // big-endian numbers, then their count. Statements the compiler wrote
  // after the part's end may stand before them; the engine never reads
  // those, and they are copied as they are.
  void source_marks() {
    if (remaining() < 4) refuse("the source marks of the compiled form are damaged");
    const std::uint64_t count = read_be32(end_ - 4);
    if (count != marks_.size() || (count + 1) * 4 > remaining()) {
      refuse("the source marks of the compiled form are damaged");
    }
    const unsigned char* at = end_ - 4 * (count + 1);
    flush(at);
    for (std::uint64_t i = 0; i < count; ++i) {
      if (read_be32(at + 4 * i) != marks_[i].old_position) refuse("the source marks of the compiled form are damaged");
      if (marks_[i].new_position > UINT32_MAX) refuse("the placed compiled form is too large");
      put_be32(static_cast<std::uint32_t>(marks_[i].new_position));
    }
    put_be32(static_cast<std::uint32_t>(count));
    p_ = copied_ = end_;
  }

  static std::uint64_t read_be32(const unsigned char* at) {
    return (static_cast<std::uint64_t>(at[0]) << 24) | (static_cast<std::uint64_t>(at[1]) << 16) |
           (static_cast<std::uint64_t>(at[2]) << 8) | at[3];
  }

  void put_be32(std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(static_cast<char>((value >> shift) & 0xFF));
  }

  struct Mark {
    std::uint64_t old_position;
    std::uint64_t new_position;
  };

  const unsigned char* const begin_;
  const unsigned char* p_;
  const unsigned char* const end_;
  const unsigned char* copied_;
  const std::string from_;
  const std::string to_;
  std::vector<Record> records_;
  std::uint32_t written_ = 0;  // records written to the output so far
  std::vector<Mark> marks_;
  std::string out_;
  bool keep_texts_ = false;          // whether texts_ is kept (reading the head only)
  std::vector<std::string> texts_;  // the atoms' texts, by record number
  int last_tag_ = -1;  // the tag of the record xr() read last
  std::size_t exit_ = SIZE_MAX;
  std::size_t exit_fact_ = SIZE_MAX;
};

bool read_number(const unsigned char*& p, const unsigned char* end, std::int64_t& value) {
  std::uint64_t n = 0;
  for (int shift = 0; shift <= 63; shift += 7) {
    if (p == end) return false;
    const int c = *p++;
    n |= static_cast<std::uint64_t>(c & 0x7F) << shift;
    if (c & 0x80) {
      value = static_cast<std::int64_t>(n >> 1) ^ -static_cast<std::int64_t>(n & 1);
      return true;
    }
  }
  return false;
}

}  // namespace

bool read_qlf_version(const char* data, std::size_t size, QlfVersion& version) {
  const std::size_t magic = sizeof(kQlfMagic);  // with its terminating zero
  if (size < magic || std::memcmp(data, kQlfMagic, magic) != 0) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(data) + magic;
  const auto* end = reinterpret_cast<const unsigned char*>(data) + size;
  return read_number(p, end, version.version) && read_number(p, end, version.vm_signature);
}

bool engine_reads(const QlfVersion& version, bool placing) {
  // The engine writes its VM signature as an unsigned 32-bit number and
  // compares the low 32 bits.
  const auto vm = static_cast<std::uint32_t>(PL_version_info(PL_VERSION_VM));
  const bool readable = version.version >= static_cast<std::int64_t>(PL_version_info(PL_VERSION_QLF_LOAD)) &&
                        version.version <= static_cast<std::int64_t>(PL_version_info(PL_VERSION_QLF)) &&
                        static_cast<std::uint32_t>(version.vm_signature) == vm;
  return readable && (!placing || PL_version_info(PL_VERSION_VM) == kQlfInstructionSignature);
}

QlfProgram read_qlf_program(const char* data, std::size_t size) {
  return Placement(data, size, std::string(), std::string()).head();
}

std::string placed_qlf(const char* data, std::size_t size, const std::string& from, const std::string& to) {
  return Placement(data, size, from, to).run();
}

}  // namespace prolog
