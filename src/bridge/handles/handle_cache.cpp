#include "bridge/handles/handle_cache.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "bridge/encoding/text_encoding.h"
#include "bridge/errors/engine_errors.h"
#include "bridge/handles/attached_engine.h"
#include "bridge/handles/destroyed_modules.h"

namespace prolog {
namespace {

// Longer texts are made into atoms on every call: hashing and keeping them
// would cost more than it saves, and hosts rarely repeat them.
constexpr std::size_t kMaxCachedText = 64;
// Every table is open-addressed with a short probe window and starts small,
// so that a thread that makes a few calls costs a few hundred bytes; a
// table doubles when a new entry finds its window full (and the table is a
// quarter used), up to its bound; a full window of a table at its bound
// gives up one of its entries. Sizes are powers of two.
constexpr std::size_t kFirstAtomSlots = 16;
constexpr std::size_t kMaxAtomSlots = 4096;
static_assert(kMaxAtomSlots <= 65536, "an atom slot's index fits 16 bits");
// Hashes of texts met once: a text is cached the second time it is met, so
// that texts a host never repeats cost no more than making their atom. The
// table doubles each time a quarter of its size in texts was written into
// it, so that it holds about four slots for every text a thread meets (up
// to its bound) and a working set comes round to its texts a second time.
constexpr std::size_t kFirstSeenSlots = 32;
constexpr std::size_t kMaxSeenSlots = 8192;
constexpr std::size_t kFirstPredicateSlots = 8;
constexpr std::size_t kMaxPredicateSlots = 512;
constexpr std::size_t kProbes = 4;

std::uint64_t load8(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

std::uint64_t load4(const char* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The two halves of the full product, folded: every bit of the input
// reaches the low bits the tables index with. (A 64-bit product alone
// leaves its low bits to the input's low bits: texts that differ only in
// their last characters, key_1 ... key_999, would crowd a few slots.)
std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
  __extension__ using Product = unsigned __int128;
  const Product product = static_cast<Product>(hash ^ word) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// The texts are mostly short: up to 16 bytes are taken as two overlapping
// words (fixed-size loads, no loop), longer ones a word at a time.
inline __attribute__((always_inline)) std::size_t text_hash(const char* text,
                                                            std::size_t length) {
  std::uint64_t hash = 0xCBF29CE484222325ull ^ length;
  if (length > 16) {
    for (std::size_t i = 0; i + 8 < length; i += 8) hash = mix(hash, load8(text + i));
    hash = mix(hash, load8(text + length - 8));
  } else if (length >= 8) {
    const std::uint64_t last = load8(text + length - 8);
    hash = mix(hash, load8(text) ^ ((last << 29) | (last >> 35)));
  } else if (length >= 4) {
    hash = mix(hash, load4(text) | (load4(text + length - 4) << 32));
  } else if (length > 0) {
    const auto byte = [&](std::size_t i) {
      return static_cast<std::uint64_t>(static_cast<unsigned char>(text[i]));
    };
    hash = mix(hash, byte(0) | (byte(length / 2) << 8) | (byte(length - 1) << 16));
  }
  return static_cast<std::size_t>(hash);
}

// Whether the `length` bytes at `a` and `b` are the same. Texts of up to 16
// bytes are compared as the hash reads them, two overlapping loads of each:
// no call.
inline __attribute__((always_inline)) bool same_bytes(const char* a, const char* b,
                                                      std::size_t length) {
  if (length > 16) return std::memcmp(a, b, length) == 0;
  if (length >= 8) {
    return load8(a) == load8(b) && load8(a + length - 8) == load8(b + length - 8);
  }
  if (length >= 4) {
    return load4(a) == load4(b) && load4(a + length - 4) == load4(b + length - 4);
  }
  return length == 0 ||
         (a[0] == b[0] && a[length / 2] == b[length / 2] && a[length - 1] == b[length - 1]);
}

inline __attribute__((always_inline)) bool same_text(const std::string& held, const char* text,
                                                     std::size_t length) {
  return held.size() == length && same_bytes(held.data(), text, length);
}

// Where a miss goes when the window is full: a slot the hash picks, so that
// one text cannot keep pushing out the same neighbour.
std::size_t victim_probe(std::size_t hash) { return (hash >> 29) % kProbes; }

// One cache line a slot: a look-up touches one line.
struct alignas(64) AtomSlot {
  bool used() const { return atom != 0; }

  std::size_t hash = 0;
  atom_t atom = 0;  // 0: free; otherwise holds one reference of its own
  std::string text;
};
static_assert(sizeof(AtomSlot) == 64, "an atom slot is one cache line");

struct PredicateSlot {
  bool used() const { return in_use; }

  std::size_t hash = 0;
  bool in_use = false;
  std::size_t arity = 0;
  std::string module;
  std::string name;
  PredicateHandle handle{};
};

struct ModuleSlot {
  std::size_t hash = 0;
  module_t module = nullptr;  // null: free
  std::string name;
};
// Modules a thread names are few: a small table, made with the thread's
// caches, replaced on a clash.
constexpr std::size_t kModuleSlots = 8;

// The slot of the probe window of `hash` that `matches`, or nullptr; then
// `insert` is the slot a new entry for `hash` takes: the first free one, or
// nullptr when none is free.
template <typename Slot, typename Matches>
Slot* probe(std::vector<Slot>& slots, std::size_t hash, Matches matches, Slot*& insert) {
  const std::size_t mask = slots.size() - 1;
  const std::size_t home = hash & mask;
  insert = nullptr;
  for (std::size_t i = 0; i < kProbes; ++i) {
    Slot& slot = slots[(home + i) & mask];
    if (!slot.used()) {
      if (!insert) insert = &slot;
    } else if (slot.hash == hash && matches(slot)) {
      return &slot;
    }
  }
  return nullptr;
}

// The slot a new entry for `hash` replaces when its window is full: one the
// hash picks, so that one text cannot keep pushing out the same neighbour.
template <typename Slot>
Slot& victim(std::vector<Slot>& slots, std::size_t hash) {
  const std::size_t mask = slots.size() - 1;
  return slots[((hash & mask) + victim_probe(hash)) & mask];
}

// Whether a table whose window for a new entry is full doubles instead of
// giving up an entry.
bool should_grow(std::size_t slots, std::size_t used, std::size_t bound) {
  return slots < bound && used >= slots / 4;
}

// Moves the entries of `slots` into a table twice its size (at least
// `first` slots). An entry that finds no free slot in its new window is
// passed to `drop`.
template <typename Slot, typename Drop>
void grow(std::vector<Slot>& slots, std::size_t first, Drop drop) {
  std::vector<Slot> larger(slots.empty() ? first : slots.size() * 2);
  const std::size_t mask = larger.size() - 1;
  for (Slot& slot : slots) {
    if (!slot.used()) continue;
    Slot* free = nullptr;
    for (std::size_t i = 0; i < kProbes && !free; ++i) {
      Slot& candidate = larger[((slot.hash & mask) + i) & mask];
      if (!candidate.used()) free = &candidate;
    }
    if (free) {
      *free = std::move(slot);
    } else {
      drop(slot);
    }
  }
  slots.swap(larger);
}

class ThreadHandles {
 public:
  ThreadHandles() = default;
  ~ThreadHandles() {
    // A thread that ends with its engine still attached (the host attached
    // it itself) gives its atoms back here; C++ thread-local objects go
    // before the engine's own thread clean-up.
    if (attached_engine()) release();
  }

  ThreadHandles(const ThreadHandles&) = delete;
  ThreadHandles& operator=(const ThreadHandles&) = delete;

  // The cached atom for `text`, or 0 when the text is not cached (too long,
  // met for the first time) or the engine cannot make the atom. The cache
  // keeps the reference; the atom stays valid until the next call.
  __attribute__((always_inline)) atom_t atom(const char* text, std::size_t length) {
    return look_up_atom(text, length, nullptr);
  }

  // The same for the text of argument `position` of a call. The slot where
  // that argument's atom was found last is looked at first: hosts often
  // pass the same texts in the same places, and comparing with one slot
  // costs less than hashing. The slot is only a hint (the table may have
  // changed since): its text is compared whole.
  __attribute__((always_inline)) atom_t argument_atom(std::size_t position, const char* text,
                                                      std::size_t length) {
    return look_up_atom(text, length,
                        position < kRememberedArguments ? &argument_slots_[position] : nullptr);
  }

  __attribute__((always_inline)) PredicateHandle predicate(const char* module,
                                                         std::size_t module_length,
                                                         const char* name,
                                                         std::size_t name_length,
                                                         std::size_t arity) {
    if (modules_seen_ != destroyed_modules()) forget_modules();
    const PredicateSlot* last = last_predicate_;
    if (last && last->arity == arity && same_text(last->name, name, name_length) &&
        same_text(last->module, module, module_length)) {
      return last->handle;
    }
    return find_predicate(module, module_length, name, name_length, arity);
  }

  void release() {
    for (AtomSlot& slot : atoms_) {
      if (slot.atom) PL_unregister_atom(slot.atom);
    }
    std::vector<AtomSlot>().swap(atoms_);
    std::vector<std::size_t>().swap(seen_);
    std::vector<PredicateSlot>().swap(predicates_);
    for (ModuleSlot& slot : modules_) slot = ModuleSlot();
    last_predicate_ = nullptr;
    previous_predicate_ = nullptr;
    atom_count_ = 0;
    seen_writes_ = 0;
    predicate_count_ = 0;
  }

  // Drops the modules and predicates: a module the engine destroyed may be
  // among them.
  __attribute__((noinline)) void forget_modules() {
    for (PredicateSlot& slot : predicates_) slot = PredicateSlot();
    for (ModuleSlot& slot : modules_) slot = ModuleSlot();
    last_predicate_ = nullptr;
    previous_predicate_ = nullptr;
    predicate_count_ = 0;
    modules_seen_ = destroyed_modules();
  }

  std::size_t atom_count() const { return atom_count_; }

  std::size_t bytes() const {
    return atoms_.capacity() * sizeof(AtomSlot) + seen_.capacity() * sizeof(std::size_t) +
           predicates_.capacity() * sizeof(PredicateSlot);
  }

  // The module named `name`, made when it does not exist.
  module_t module(const char* name, std::size_t length) {
    if (modules_seen_ != destroyed_modules()) forget_modules();
    const std::size_t hash = text_hash(name, length);
    ModuleSlot& slot = modules_[hash % kModuleSlots];
    if (slot.module && slot.hash == hash && same_text(slot.name, name, length)) return slot.module;
    return module_on_miss(slot, hash, name, length);
  }

 private:
  static constexpr std::size_t kRememberedArguments = 8;

  // atom() and argument_atom(): `last`, when not null, is the slot to look
  // at first, updated where the text is found by its hash.
  __attribute__((always_inline)) atom_t look_up_atom(const char* text, std::size_t length,
                                                     std::uint16_t* last) {
    if (last && *last < atoms_.size()) {
      const AtomSlot& slot = atoms_[*last];
      if (slot.used() && same_text(slot.text, text, length)) return slot.atom;
    }
    if (length > kMaxCachedText) return 0;
    const std::size_t hash = text_hash(text, length);
    if (!atoms_.empty()) {
      const std::size_t mask = atoms_.size() - 1;
      for (std::size_t i = 0; i < kProbes; ++i) {
        const std::size_t index = (hash + i) & mask;
        const AtomSlot& slot = atoms_[index];
        if (slot.hash == hash && slot.used() && same_text(slot.text, text, length)) {
          if (last) *last = static_cast<std::uint16_t>(index);
          return slot.atom;
        }
      }
    }
    return atom_on_miss(hash, text, length);
  }

  // Whether `hash` was met before; remembers it otherwise.
  bool seen_before(std::size_t hash);
  // Where a new atom for `hash` goes: a free slot of its window, or one
  // given up for it.
  AtomSlot& atom_slot_for(std::size_t hash, AtomSlot* insert, const char* text,
                          std::size_t length);
  module_t module_on_miss(ModuleSlot& slot, std::size_t hash, const char* name,
                          std::size_t length);
  // The atom for a text not in the atom cache, when the text was seen
  // before; 0 otherwise.
  __attribute__((noinline)) atom_t atom_on_miss(std::size_t hash, const char* text,
                                                std::size_t length);
  // The predicate cache's look-up past the entry found last.
  PredicateHandle find_predicate(const char* module, std::size_t module_length, const char* name,
                                 std::size_t name_length, std::size_t arity);

  std::vector<AtomSlot> atoms_;
  std::vector<std::size_t> seen_;
  std::vector<PredicateSlot> predicates_;
  ModuleSlot modules_[kModuleSlots];
  // The atom slot each of the first arguments of a call was found in last.
  std::uint16_t argument_slots_[kRememberedArguments] = {};
  // The entries found last and the one before: hosts call one predicate
  // many times in a row, and comparing with it costs less than hashing.
  const PredicateSlot* last_predicate_ = nullptr;
  const PredicateSlot* previous_predicate_ = nullptr;
  std::size_t atom_count_ = 0;
  std::size_t seen_writes_ = 0;  // since the seen table last doubled
  std::size_t predicate_count_ = 0;
  // destroyed_modules() when the modules and predicates held were looked up.
  std::uint64_t modules_seen_ = destroyed_modules();
};

bool ThreadHandles::seen_before(std::size_t hash) {
  if (seen_.empty()) seen_.resize(kFirstSeenSlots);
  // Two places a hash may stand, so that two texts of a working set that
  // share one place do not keep pushing each other out.
  const std::size_t mask = seen_.size() - 1;
  std::size_t& first = seen_[hash & mask];
  std::size_t& second = seen_[(hash >> 32) & mask];
  if (first == hash || second == hash) return true;
  if (first == 0) {
    first = hash;
  } else if (second == 0) {
    second = hash;
  } else {
    // Both taken: a bit of the hash picks the one given up.
    (hash & (std::size_t(1) << 31) ? first : second) = hash;
  }
  if (++seen_writes_ >= seen_.size() / 4 && seen_.size() < kMaxSeenSlots) {
    std::vector<std::size_t> larger(seen_.size() * 2);
    const std::size_t larger_mask = larger.size() - 1;
    for (const std::size_t held : seen_) {
      if (held == 0) continue;
      std::size_t& place = larger[held & larger_mask];
      if (place == 0) {
        place = held;
      } else {
        larger[(held >> 32) & larger_mask] = held;
      }
    }
    seen_.swap(larger);
    seen_writes_ = 0;
  }
  return false;
}

AtomSlot& ThreadHandles::atom_slot_for(std::size_t hash, AtomSlot* insert, const char* text,
                                       std::size_t length) {
  if (insert) return *insert;
  if (should_grow(atoms_.size(), atom_count_, kMaxAtomSlots)) {
    grow(atoms_, kFirstAtomSlots, [this](AtomSlot& dropped) {
      PL_unregister_atom(dropped.atom);
      --atom_count_;
    });
    probe(
        atoms_, hash, [&](const AtomSlot& slot) { return same_text(slot.text, text, length); },
        insert);
    if (insert) return *insert;
  }
  AtomSlot& given_up = victim(atoms_, hash);
  if (given_up.atom) {
    PL_unregister_atom(given_up.atom);
    given_up.atom = 0;
    --atom_count_;
  }
  return given_up;
}

atom_t ThreadHandles::atom_on_miss(std::size_t hash, const char* text, std::size_t length) {
  // Before the cache keeps anything of it. A text the cache holds is one
  // checked here, so a hit, the same bytes, needs no check of its own.
  require_host_text(text, length);
  if (!seen_before(hash)) return 0;
  AtomSlot* insert = nullptr;
  if (!atoms_.empty()) {
    probe(
        atoms_, hash, [&](const AtomSlot& slot) { return same_text(slot.text, text, length); },
        insert);
  }
  AtomSlot& slot = atom_slot_for(hash, insert, text, length);
  slot.text.assign(text, length);
  const atom_t made = new_text_atom(text, length);
  if (!made) return 0;
  slot.hash = hash;
  slot.atom = made;
  ++atom_count_;
  return made;
}

module_t ThreadHandles::module_on_miss(ModuleSlot& slot, std::size_t hash, const char* name,
                                       std::size_t length) {
  const atom_t atom = new_text_atom(name, length);
  if (!atom) raise_resource_error("memory");
  const module_t made = PL_new_module(atom);
  // The module holds its atom from here on.
  PL_unregister_atom(atom);
  slot.name.assign(name, length);
  slot.hash = hash;
  slot.module = made;
  return made;
}

PredicateHandle ThreadHandles::find_predicate(const char* module, std::size_t module_length,
                                              const char* name, std::size_t name_length,
                                              std::size_t arity) {
  const auto matches = [&](const PredicateSlot& slot) {
    return slot.arity == arity && same_text(slot.name, name, name_length) &&
           same_text(slot.module, module, module_length);
  };
  // A goal and the message of its error, or two predicates a host calls in
  // turn, take turns as the one found last.
  if (previous_predicate_ && matches(*previous_predicate_)) {
    std::swap(last_predicate_, previous_predicate_);
    return last_predicate_->handle;
  }
  // As for atoms: the texts of an entry were checked when it was made.
  require_host_text(module, module_length);
  require_host_text(name, name_length);
  const std::size_t hash =
      (text_hash(module, module_length) * 31 + text_hash(name, name_length)) * 31 + arity;
  PredicateSlot* insert = nullptr;
  if (!predicates_.empty()) {
    if (const PredicateSlot* found = probe(predicates_, hash, matches, insert)) {
      previous_predicate_ = last_predicate_;
      last_predicate_ = found;
      return found->handle;
    }
  }
  const PredicateHandle handle = lookup_predicate(std::string(module, module_length),
                                                  std::string(name, name_length), arity);
  if (!insert && should_grow(predicates_.size(), predicate_count_, kMaxPredicateSlots)) {
    grow(predicates_, kFirstPredicateSlots, [this](PredicateSlot&) { --predicate_count_; });
    last_predicate_ = nullptr;
    previous_predicate_ = nullptr;
    probe(predicates_, hash, matches, insert);
  }
  PredicateSlot& slot = insert ? *insert : victim(predicates_, hash);
  if (!slot.in_use) ++predicate_count_;
  slot.in_use = false;
  slot.module.assign(module, module_length);
  slot.name.assign(name, name_length);
  slot.arity = arity;
  slot.hash = hash;
  slot.handle = handle;
  slot.in_use = true;
  if (last_predicate_ != &slot) previous_predicate_ = last_predicate_;
  last_predicate_ = &slot;
  return handle;
}

// Initial-exec: reached without a call into the dynamic loader. The object
// is a few words, well within the static space the loader keeps for
// libraries opened later.
// The thread's caches, made on first use. The pointer is plain data, so
// reaching it costs no check that thread-local objects are constructed; the
// owner, which gives the caches back when the thread ends, is touched only
// when they are made.
thread_local ThreadHandles* t_handles __attribute__((tls_model("initial-exec"))) = nullptr;

struct HandlesOwner {
  ~HandlesOwner() {
    delete t_handles;
    t_handles = nullptr;
  }
};

ThreadHandles& thread_handles() {
  if (t_handles) return *t_handles;
  thread_local HandlesOwner owner;
  t_handles = new ThreadHandles;
  return *t_handles;
}

}  // namespace

// A text is checked to be host text where it is not found in the cache:
// by atom_on_miss, and by put_text_atom for one the cache does not keep.

void put_cached_atom(term_t term, const char* text, std::size_t length) {
  if (const atom_t atom = thread_handles().atom(text, length)) {
    PL_put_atom(term, atom);
    return;
  }
  // Uncached: the term holds the atom from here on.
  if (!put_text_atom(term, text, length)) raise_resource_error("memory");
}

std::size_t put_cached_atoms(term_t first, const std::string* texts, std::size_t count,
                             char stop) {
  ThreadHandles& handles = thread_handles();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& text = texts[i];
    if (!text.empty() && text[0] == stop) return i;
    const term_t term = first + static_cast<term_t>(i);
    if (const atom_t atom = handles.argument_atom(i, text.data(), text.size())) {
      PL_put_atom(term, atom);
    } else if (!put_text_atom(term, text.data(), text.size())) {
      raise_resource_error("memory");
    }
  }
  return count;
}

PredicateHandle cached_predicate(const std::string& module, const char* name,
                                 std::size_t name_length, std::size_t arity) {
  // The texts are checked where the cache does not hold them (find_predicate).
  return thread_handles().predicate(module.data(), module.size(), name, name_length, arity);
}

PredicateHandle cached_predicate(const std::string& module, atom_t name, std::size_t arity) {
  std::size_t length = 0;
  // Wide names have no 8-bit text to key the cache with. The module's text
  // is checked where the cache does not hold it, by either path.
  const char* text = PL_atom_nchars(name, &length);
  if (text && engine_bytes_are_host_text(text, length)) {
    return thread_handles().predicate(module.data(), module.size(), text, length, arity);
  }
  return lookup_predicate(module, name, arity);
}

void release_thread_handles() {
  if (t_handles && attached_engine()) t_handles->release();
}

void release_handles_for_shutdown() {
  release_thread_handles();
  mark_engines_gone();
}

// The name is checked where the cache does not hold it (new_text_atom).
module_t cached_module(const std::string& module) {
  return thread_handles().module(module.data(), module.size());
}

std::size_t cached_atom_count() { return t_handles ? t_handles->atom_count() : 0; }

std::size_t cached_handle_bytes() { return t_handles ? t_handles->bytes() : 0; }

}  // namespace prolog
