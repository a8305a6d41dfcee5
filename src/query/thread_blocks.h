// Memory blocks of one size that a thread reuses.
//
// A host that makes and drops a query in a loop would otherwise reach the
// allocator twice a query (the query's state and its argument vector). A
// block given back is kept for the thread's next request, up to a few; the
// rest go back to the allocator, and what a thread keeps goes when it ends.

#ifndef PROLOG_SRC_QUERY_THREAD_BLOCKS_H
#define PROLOG_SRC_QUERY_THREAD_BLOCKS_H

#include <cstddef>
#include <new>

namespace prolog {

template <std::size_t Size>
class ThreadBlocks {
 public:
  // A block of Size bytes, aligned for any object.
  // Throws: std::bad_alloc.
  static void* take() {
    if (Kept* kept = t_kept; kept && kept->count > 0) return kept->blocks[--kept->count];
    return ::operator new(Size);
  }

  // Gives back a block that take() returned, on any thread.
  static void give(void* block) noexcept {
    Kept* kept = t_kept ? t_kept : start_keeping();
    if (kept && kept->count < kKept) {
      kept->blocks[kept->count++] = block;
      return;
    }
    ::operator delete(block);
  }

 private:
  static constexpr std::size_t kKept = 4;

  struct Kept {
    void* blocks[kKept];
    std::size_t count = 0;
  };

  // What the thread keeps, once it has given a block back; null before,
  // and again once the thread's own objects are going.
  static inline thread_local Kept* t_kept __attribute__((tls_model("initial-exec"))) = nullptr;
  static inline thread_local bool t_ended __attribute__((tls_model("initial-exec"))) = false;

  static Kept* start_keeping() noexcept {
    // Blocks given back while the thread ends go to the allocator.
    if (t_ended) return nullptr;
    struct Owner {
      ~Owner() {
        while (kept.count > 0) ::operator delete(kept.blocks[--kept.count]);
        t_kept = nullptr;
        t_ended = true;
      }
      Kept kept;
    };
    thread_local Owner owner;
    t_kept = &owner.kept;
    return t_kept;
  }
};

}  // namespace prolog

#endif  // PROLOG_SRC_QUERY_THREAD_BLOCKS_H
