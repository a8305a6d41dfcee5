// What the library tells the Prolog environment about the host.

#ifndef PROLOG_SRC_ENGINE_HOST_PREDICATES_H
#define PROLOG_SRC_ENGINE_HOST_PREDICATES_H

namespace prolog {

// The thread that started the runtime and every thread that holds a
// CPrologEngine run Prolog under the host's own frames: Prolog must never
// end such a thread (thread_exit/1 would unwind the host's frames and
// crash the process). Threads that Prolog created itself are not the
// host's.

// Called on the thread that started the runtime.
void mark_runtime_start_thread();

// Called with 1 when a CPrologEngine is made on the calling thread and
// with -1 when it goes.
void count_engine_holder(int change);

// Makes the environment's predicates known to the runtime, in the module
// prolog_embed_environment: host_thread/0, true on a thread of the host's
// (see above), and host_shutting_down/0, true once the host has begun to
// shut the runtime down; host_handles_messages/0, true while the host has
// a message handler, and host_message/2, which hands it a message;
// host_call_time_left/1, the time left to the deadline of the host's
// limited calls on the thread; host_module_destroyed/0, called once the
// engine has destroyed a module. Call it once the runtime has started.
bool register_host_predicates();

}  // namespace prolog

#endif  // PROLOG_SRC_ENGINE_HOST_PREDICATES_H
