/*  Goals the engine runs with its signals held off, bounded under the
    host's time limits. Part of the default environment (environment.pl
    includes it into module prolog_embed_environment).
*/

                 /*******************************
                 *   GOALS WITHOUT SIGNALS       *
                 *******************************/

%   The engine runs some goals with its signals held off, so that nothing
%   stops them half-way: the goal of sig_atomic/1, and so the Setup of
%   setup_call_cleanup/3 and its kin, and the Cleanup of
%   setup_call_cleanup/3, call_cleanup/2 and call_cleanup/3. A time limit
%   or an interrupt reaches a goal as a signal, so it waits there until the
%   goal has ended; a clean-up caught in a loop would keep the host's call,
%   and its thread, for ever.
%
%   The engine still counts inferences there. Once a host has set a time
%   limit (the library then calls bound_signal_free_goals/0), such a goal
%   run by a call of the host's that has a limit gets an inference limit of
%   its own: the time left to the call's earliest deadline at 100,000
%   inferences a millisecond, and a million more, so that on this engine it
%   ends a few times the time left after it began at the latest. Beyond it
%   the goal ends with time_limit_exceeded. A goal that waits in the engine
%   (sleep/1, a read) counts no inferences and is not bounded; an interrupt
%   reaches these goals only when they end.

bound_signal_free_goals :-
    wrap_predicate(system:sig_atomic(Goal), prolog_embed_limits, Atomic,
                   ( context_module(M),
                     prolog_embed_environment:bounded_closure(Atomic, [M:Goal], 1)
                   )),
    wrap_predicate(system:setup_call_cleanup(Setup, Goal, Cleanup),
                   prolog_embed_limits, Call,
                   ( context_module(M),
                     prolog_embed_environment:bounded_closure(
                         Call, [M:Setup, M:Goal, M:Cleanup], 3)
                   )),
    wrap_predicate(system:call_cleanup(Goal, Cleanup), prolog_embed_limits, Call2,
                   ( context_module(M),
                     prolog_embed_environment:bounded_closure(
                         Call2, [M:Goal, M:Cleanup], 2)
                   )),
    wrap_predicate(system:call_cleanup(Goal, Catcher, Cleanup),
                   prolog_embed_limits, Call3,
                   ( context_module(M),
                     prolog_embed_environment:bounded_closure(
                         Call3, [M:Goal, Catcher, M:Cleanup], 3)
                   )).

%   Calls the wrapped predicate of Wrapped with Arguments, the one at
%   Position bounded when a limited call of the host's runs. Only the
%   system's own predicates are called here: loading a library (by
%   autoloading) would run these wrappers again.

bounded_closure(Wrapped, Arguments, Position) :-
    (   Wrapped = call(ClosureCall)       % as wrap_predicate/4 gives it
    ->  true
    ;   ClosureCall = Wrapped
    ),
    functor(ClosureCall, Closure, _),
    (   host_call_time_left(_)
    ->  bound_argument(Position, Arguments, Bounded)
    ;   Bounded = Arguments
    ),
    Call =.. [Closure|Bounded],
    call(Call).

bound_argument(1, [Goal|Rest], [prolog_embed_environment:bounded_goal(Goal)|Rest]) :-
    !.
bound_argument(Position, [Argument|Rest], [Argument|Bounded]) :-
    Next is Position - 1,
    bound_argument(Next, Rest, Bounded).

bounded_goal(Goal) :-
    (   host_call_time_left(Milliseconds)
    ->  Limit is max(Milliseconds, 0) * 100000 + 1000000,
        call_with_inference_limit(Goal, Limit, Result),
        !,
        (   Result == inference_limit_exceeded
        ->  throw(time_limit_exceeded)
        ;   true
        )
    ;   once(Goal)
    ).
