#include "bridge/handles/handle_cache.h"

#include <cstring>
#include <cstdint>
#include <vector>

#include "bridge/encoding/text_encoding.h"
#include "bridge/errors/engine_errors.h"
#include "bridge/handles/attached_engine.h"

namespace prolog {
namespace {

// Longer texts are made into atoms on every call: hashing and keeping them
// would cost more than it saves, and hosts rarely repeat them.
constexpr std::size_t kMaxCachedText = 64;
// Both tables are open-addressed with a short probe window; a miss in a
// full window replaces one of its entries. Sizes are powers of two.
constexpr std::size_t kAtomSlots = 4096;
// Hashes of texts met once: a text is cached the second time it is met, so
// that texts a host never repeats cost no more than making their atom.
constexpr std::size_t kSeenSlots = 8192;
constexpr std::size_t kPredicateSlots = 512;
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

std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
  return hash ^ (hash >> 32);
}

// The texts are mostly short: up to 16 bytes are taken as two overlapping
// words (fixed-size loads, no loop), longer ones a word at a time.
std::size_t text_hash(const char* text, std::size_t length) {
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
    const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])); };
    hash = mix(hash, byte(0) | (byte(length / 2) << 8) | (byte(length - 1) << 16));
  }
  return static_cast<std::size_t>(hash);
}

bool same_text(const std::string& held, const char* text, std::size_t length) {
  return held.size() == length && std::memcmp(held.data(), text, length) == 0;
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

struct PredicateSlot {
  bool used() const { return in_use; }

  std::size_t hash = 0;
  bool in_use = false;
  std::size_t arity = 0;
  std::string module;
  std::string name;
  PredicateHandle handle{};
};

// The slot of the probe window of `hash` that `matches`, or nullptr; then
// `insert` is the slot a new entry for `hash` takes: the first free one, or
// the one the hash picks when none is free.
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
  if (!insert) insert = &slots[(home + victim_probe(hash)) & mask];
  return nullptr;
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
  atom_t atom(const char* text, std::size_t length);

  PredicateHandle predicate(const std::string& module, const char* name, std::size_t length,
                            std::size_t arity);

  void release() {
    for (AtomSlot& slot : atoms_) {
      if (slot.atom) PL_unregister_atom(slot.atom);
    }
    std::vector<AtomSlot>().swap(atoms_);
    std::vector<std::size_t>().swap(seen_);
    std::vector<PredicateSlot>().swap(predicates_);
    last_predicate_ = nullptr;
    atom_count_ = 0;
  }

  std::size_t atom_count() const { return atom_count_; }

 private:
  std::vector<AtomSlot> atoms_;
  std::vector<std::size_t> seen_;
  std::vector<PredicateSlot> predicates_;
  // The entry found last: hosts call one predicate many times in a row, and
  // comparing with it costs less than hashing.
  const PredicateSlot* last_predicate_ = nullptr;
  std::size_t atom_count_ = 0;
};

atom_t ThreadHandles::atom(const char* text, std::size_t length) {
  if (length > kMaxCachedText) return 0;
  if (atoms_.empty()) {
    atoms_.resize(kAtomSlots);
    seen_.resize(kSeenSlots);
  }
  const std::size_t hash = text_hash(text, length);
  AtomSlot* insert;
  const AtomSlot* found = probe(
      atoms_, hash, [&](const AtomSlot& slot) { return same_text(slot.text, text, length); },
      insert);
  if (found) return found->atom;
  std::size_t& seen = seen_[hash & (kSeenSlots - 1)];
  if (seen != hash) {
    seen = hash;
    return 0;
  }
  AtomSlot& slot = *insert;
  if (slot.atom) {
    PL_unregister_atom(slot.atom);
    slot.atom = 0;
    --atom_count_;
  }
  slot.text.assign(text, length);
  const atom_t made = new_text_atom(text, length);
  if (!made) return 0;
  slot.hash = hash;
  slot.atom = made;
  ++atom_count_;
  return made;
}

PredicateHandle ThreadHandles::predicate(const std::string& module, const char* name,
                                         std::size_t length, std::size_t arity) {
  const auto matches = [&](const PredicateSlot& slot) {
    return slot.arity == arity && same_text(slot.name, name, length) && slot.module == module;
  };
  if (last_predicate_ && matches(*last_predicate_)) return last_predicate_->handle;
  if (predicates_.empty()) predicates_.resize(kPredicateSlots);
  const std::size_t hash =
      (text_hash(module.data(), module.size()) * 31 + text_hash(name, length)) * 31 + arity;
  PredicateSlot* insert;
  const PredicateSlot* found = probe(predicates_, hash, matches, insert);
  if (found) {
    last_predicate_ = found;
    return found->handle;
  }
  const PredicateHandle handle = lookup_predicate(module, std::string(name, length), arity);
  PredicateSlot& slot = *insert;
  slot.in_use = false;
  slot.module = module;
  slot.name.assign(name, length);
  slot.arity = arity;
  slot.hash = hash;
  slot.handle = handle;
  slot.in_use = true;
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

void put_cached_atom(term_t term, const char* text, std::size_t length) {
  require_host_text(text, length);  // before the cache keeps anything of it
  if (const atom_t atom = thread_handles().atom(text, length)) {
    PL_put_atom(term, atom);
    return;
  }
  // Uncached: the term holds the atom from here on.
  if (!put_text_atom(term, text, length)) raise_resource_error("memory");
}

PredicateHandle cached_predicate(const std::string& module, const char* name,
                                 std::size_t name_length, std::size_t arity) {
  require_host_text(module);
  require_host_text(name, name_length);
  return thread_handles().predicate(module, name, name_length, arity);
}

PredicateHandle cached_predicate(const std::string& module, atom_t name, std::size_t arity) {
  std::size_t length = 0;
  // Wide names have no 8-bit text to key the cache with.
  require_host_text(module);
  const char* text = PL_atom_nchars(name, &length);
  if (text && engine_bytes_are_host_text(text, length)) {
    return thread_handles().predicate(module, text, length, arity);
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

std::size_t cached_atom_count() { return t_handles ? t_handles->atom_count() : 0; }

}  // namespace prolog
