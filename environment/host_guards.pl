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
%   before. As for halting, calls at run time find the definition in user
%   and compiled calls are expanded.

:- redefine_system_predicate(user:thread_exit(_)).

user:thread_exit(Term) :-
    exit_thread(Term).

user:'$prolog_embed_thread_exit'(Term) :-
    exit_thread(Term).

exit_thread(Term) :-
    (   host_thread
    ->  throw(error(permission_error(exit, thread, host),
                    context(thread_exit/1, 'The thread is the host\'s')))
    ;   system:thread_exit(Term)
    ).

system:goal_expansion(thread_exit(Term), user:'$prolog_embed_thread_exit'(Term)).

%   A thread that joins itself waits for ever, and no goal limit or
%   interrupt reaches it there: the engine's thread_join/1,2 blocks without
%   a safe point. Such a join is refused instead.

:- redefine_system_predicate(user:thread_join(_)).
:- redefine_system_predicate(user:thread_join(_, _)).

user:thread_join(Id) :-
    join_thread(Id).
user:thread_join(Id, Status) :-
    join_thread(Id, Status).

user:'$prolog_embed_thread_join'(Id) :-
    join_thread(Id).
user:'$prolog_embed_thread_join'(Id, Status) :-
    join_thread(Id, Status).

join_thread(Id) :-
    refuse_joining_self(Id, thread_join/1),
    system:thread_join(Id).
join_thread(Id, Status) :-
    refuse_joining_self(Id, thread_join/2),
    system:thread_join(Id, Status).

refuse_joining_self(Id, PI) :-
    (   nonvar(Id),
        thread_self(Me),
        thread_property(Me, id(Number)),
        catch(thread_property(Id, id(Number)), _, fail)
    ->  throw(error(permission_error(join, thread, Id),
                    context(PI, 'A thread cannot wait for its own end')))
    ;   true
    ).

system:goal_expansion(thread_join(Id), user:'$prolog_embed_thread_join'(Id)).
system:goal_expansion(thread_join(Id, Status),
                      user:'$prolog_embed_thread_join'(Id, Status)).
