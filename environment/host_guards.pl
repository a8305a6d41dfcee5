/*  The host's guards: a loaded program neither ends the host's process nor
    unwinds a thread of the host's, and never starts the tracer on the
    host's standard input. Part of the default environment (environment.pl
    includes it into module prolog_embed_environment).
*/

                 /*******************************
                 *        THE HOST'S SESSION     *
                 *******************************/

%   A host is no interactive session: an error must never start the
%   tracer, which would read the host's standard input and end the process
%   when that input ends (the engine's compiled-file loader starts it on
%   errors such as a module already loaded from another file).

:- initialization(set_prolog_flag(debug_on_error, false), restore).


                 /*******************************
                 *            HALTING            *
                 *******************************/

%   The process belongs to the host: a loaded program that runs halt/0 or
%   halt/1 gets an exception instead of ending it. Calls made at run time
%   (call(halt), a directive) find the definitions in user; calls that a
%   clause body makes are bound to the system's predicates when the clause
%   is compiled, so goal expansion turns them into calls of the refusing
%   predicates first. The host shuts the runtime down through its own
%   interface, which never calls these.

:- redefine_system_predicate(user:halt).
:- redefine_system_predicate(user:halt(_)).

user:halt :-
    refuse_halt(halt/0).
user:halt(_) :-
    refuse_halt(halt/1).

user:'$prolog_embed_halt' :-
    refuse_halt(halt/0).
user:'$prolog_embed_halt'(_) :-
    refuse_halt(halt/1).

refuse_halt(PI) :-
    throw(error(permission_error(halt, process, host),
                context(PI, 'Halting is the host\'s business'))).

:- multifile system:goal_expansion/2.

system:goal_expansion(halt, user:'$prolog_embed_halt').
system:goal_expansion(halt(Status), user:'$prolog_embed_halt'(Status)).

%   A call those never see (the system's own halt/1 named with its module,
%   or through a module chosen at run time, M:halt) is cancelled in the
%   first halt hook, where halt/1 fails instead: only the library's own
%   shut-down of the runtime (see host_shutting_down/0, the library's own
%   predicate) runs the hooks to the end.

:- initialization(at_halt(prolog_embed_environment:keep_the_process), restore).

keep_the_process :-
    (   host_shutting_down
    ->  true
    ;   cancel_halt('Halting is the host\'s business')
    ).


                 /*******************************
                 *         HOST THREADS          *
                 *******************************/

%   The thread that started the runtime and the threads the host works on
%   run Prolog under the host's own frames, which thread_exit/1 would
%   unwind, crashing the process: there it is refused (see host_thread/0,
%   the library's own predicate). Threads that Prolog created end as
%   before.
%
%   The engine's thread_join/2 (and so thread_join/1) waits for ever when a
%   thread joins itself, and when it refuses a join (a detached thread, one
%   another thread is joining already) it keeps the engine's thread lock,
%   so that every thread that creates, joins or signals a thread hangs from
%   then on. Those joins are refused here before the engine sees them.
%
%   The guards wrap the system's predicates themselves (wrap_predicate/4),
%   so they hold however the predicate is reached: by its plain name from
%   any module, qualified with system, through call/N or apply/2, through a
%   module chosen at run time, or from clauses compiled before, which are
%   bound to the system's definition.

:- initialization(guard_host_threads, restore).

guard_host_threads :-
    wrap_predicate(system:thread_exit(Term), prolog_embed_host, Exit,
                   prolog_embed_environment:exit_thread(Term, Exit)),
    wrap_predicate(system:thread_join(Id, Status), prolog_embed_host, Join,
                   prolog_embed_environment:join_thread(Id, Status, Join)),
    wrap_predicate(system:with_mutex(Mutex, Goal), prolog_embed_host, _,
                   ( context_module(Context),
                     prolog_embed_environment:with_mutex_held(Mutex, Context:Goal)
                   )).

exit_thread(Term, Exit) :-
    (   host_thread
    ->  throw(error(permission_error(exit, thread, host),
                    context(thread_exit/1, 'The thread is the host\'s')))
    ;   call(Exit)
    ).

join_thread(Id, _Status, Join) :-
    (   nonvar(Id),
        catch(thread_property(Id, id(Number)), _, fail)
    ->  refuse_join(Id, Number),
        thread_self(Me),
        join_target(Id, Target),
        Claim = joining(Number, Target, Me),
        await_claims_gone(Number, Target, 200),
        setup_call_cleanup(claim_join(Id, Claim),
                           Join,
                           retractall(Claim))
    ;   call(Join)                  % the engine's own error
    ).

:- dynamic joining/3.               % joining(ThreadNumber, Target, Joiner)

refuse_join(Id, Number) :-
    thread_self(Me),
    (   thread_property(Me, id(Number))
    ->  join_refused(Id, 'A thread cannot wait for its own end')
    ;   catch(thread_property(Id, detached(true)), _, fail)
    ->  join_refused(Id, 'Cannot join detached thread')
    ;   true
    ).

join_refused(Id, Why) :-
    throw(error(permission_error(join, thread, Id), context(thread_join/2, Why))).

%   The engine gives a thread's number back inside its join, before the
%   joiner's clean-up takes the claim away, so a thread made meanwhile may
%   get the number of a claim that is over. A thread without an alias is
%   told apart by its handle, which the claim holds (so no other thread can
%   have it while the claim lasts): a claim on the same number for another
%   handle is over. Where the join names an alias or a number, or the claim
%   does, a claim on the number is given a short while (up to 200 waits of
%   a millisecond, outside the engine's lock) to go before the join is
%   refused.

join_target(Id, Target) :-
    (   blob(Id, thread)
    ->  Target = Id
    ;   Target = unknown
    ).

conflicting_claim(Number, Target, Sure) :-
    joining(Number, Other, _),
    (   Target \== unknown, Other \== unknown
    ->  Target == Other,
        Sure = true
    ;   Sure = false
    ),
    !.

await_claims_gone(Number, Target, Waits) :-
    (   Waits > 0,
        conflicting_claim(Number, Target, false)
    ->  sleep(0.001),
        Left is Waits - 1,
        await_claims_gone(Number, Target, Left)
    ;   true
    ).

claim_join(Id, Claim) :-
    Claim = joining(Number, Target, _),
    with_mutex(prolog_embed_join,
               (   conflicting_claim(Number, Target, _)
               ->  Claimed = false
               ;   assertz(Claim),
                   Claimed = true
               )),
    (   Claimed == true
    ->  true
    ;   join_refused(Id, 'Already being joined')
    ).

%   The engine's with_mutex/2 runs its goal all the same when its wait for
%   the mutex is stopped by a signal (a time limit, an interrupt), without
%   the mutex, and returns true. Here the wait is the engine's
%   mutex_lock/1, which gives up with the signal's exception instead; the
%   clean-up gives the mutex back only when this call took it, telling so
%   by the thread's count of the mutex before and after.

with_mutex_held(Mutex, Goal) :-
    setup_call_cleanup(own_lock_count(Mutex, Before),
                       ( mutex_lock(Mutex), once(Goal) ),
                       unlock_above(Mutex, Before)).

own_lock_count(Mutex, Count) :-
    thread_self(Me),
    (   catch(mutex_property(Mutex, status(locked(Me, Held))), _, fail)
    ->  Count = Held
    ;   Count = 0
    ).

unlock_above(Mutex, Before) :-
    own_lock_count(Mutex, Now),
    (   Now > Before
    ->  mutex_unlock(Mutex)
    ;   true
    ).


                 /*******************************
                 *       DESTROYED MODULES       *
                 *******************************/

%   The library keeps the engine's handles of the modules and predicates a
%   host names. The engine frees a temporary module when it destroys it
%   (in_temporary_module/3 does when its goal ends), so every destruction
%   is told to the library, which then looks those names up again; with
%   signals held off, so that no time limit or interrupt comes between the
%   two. A runtime without the library's predicates (the compiler program)
%   keeps no such handles.

:- initialization(guard_destroyed_modules, restore).

guard_destroyed_modules :-
    wrap_predicate(system:'$destroy_module'(Module), prolog_embed_host, Destroy,
                   prolog_embed_environment:destroy_module(Module, Destroy)).

destroy_module(_Module, Destroy) :-
    sig_atomic(( call(Destroy),
                 tell_module_destroyed
               )).

tell_module_destroyed :-
    (   current_predicate(host_module_destroyed/0)
    ->  host_module_destroyed
    ;   true
    ).

%   Compiled files of earlier versions of this environment call these.

user:'$prolog_embed_thread_exit'(Term) :-
    thread_exit(Term).

user:'$prolog_embed_thread_join'(Id) :-
    thread_join(Id).
user:'$prolog_embed_thread_join'(Id, Status) :-
    thread_join(Id, Status).
