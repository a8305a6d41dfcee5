/*  Time limits and interrupts of the host's calls while a compiled program
    is loaded. Part of the default environment (environment.pl includes it
    into module prolog_embed_environment).

    The engine's loader of compiled programs runs each directive of the
    program, its initialization goals and its own bookkeeping in queries of
    their own, each of which prints an exception raised in it and goes on
    loading: a time limit or an interrupt that the host's call takes there
    would be printed and lost, and the load would end as if nothing had
    happened. So while the engine loads, the host's stop requests are held
    off (hold_stops/1 and the others below are the library's own), and let
    through to the directives only: a directive that the host's call is to
    stop in ends quietly, the program's later directives are skipped, the
    engine reads the rest of its clauses, and the load then ends with the
    stop's exception; so do its initialization goals. What cannot be
    stopped is the engine reading the clauses, which takes time in
    proportion to the program (the engine's own loads of files hold stops
    off for the whole load).
*/

:- thread_local holding_load/0, load_stopped/1.

%!  load_with_stops_held(:Load)
%
%   Runs Load, the engine's load of a compiled program, with the host's
%   stop requests held off but for the program's directives
%   (run_stoppable/1), and raises the stop that came meanwhile, if any,
%   when the load has ended. A load that nothing can stop (no limit, no
%   interrupt handle) runs as it is. A load inside a directive of another has
%   loads of its own: its stop ends that directive, and the outer load.

load_with_stops_held(Load) :-
    \+ host_call_stoppable,
    !,
    call(Load).
load_with_stops_held(Load) :-
    wrap_init_goals,
    setup_call_cleanup(
        ( hold_stops(Hold),
          asserta(holding_load, Ref)
        ),
        catch(Load, Error, true),
        ( erase(Ref),
          release_stops(Hold)
        )),
    (   retract(load_stopped(Stop))
    ->  throw(Stop)
    ;   nonvar(Error)
    ->  throw(Error)
    ;   true
    ).

%!  run_stoppable(:Goal)
%
%   Runs Goal, a directive of a compiled program, with the host's stop
%   requests let through to it. A stop of the host's call that ends Goal
%   during a load ends it quietly: the stop is raised when the load ends,
%   and the program's later directives do not run. Other exceptions of
%   Goal are raised as they are.

run_stoppable(Goal) :-
    \+ holding_load,
    !,
    call(Goal).
run_stoppable(_) :-
    load_stopped(_),
    !.
run_stoppable(Goal) :-
    catch(let_stops_through(Goal), Error, stopped_by(Error)).

stopped_by(Error) :-
    host_call_stopping(Stop),
    Error == Stop,
    !,
    assertz(load_stopped(Stop)).
stopped_by(Error) :-
    throw(Error).

%   The engine runs the initialization goals of a program it has read in a
%   query of its loader's, each through '$run_init_goal'/1, which is
%   wrapped to run them during a load as directives are run: once, at the
%   first load that can be stopped (wrapping takes some milliseconds).

wrap_init_goals :-
    init_goals_wrapped,
    !.
wrap_init_goals :-
    with_mutex(prolog_embed_loads,
               (   init_goals_wrapped
               ->  true
               ;   wrap_predicate(system:'$run_init_goal'(_), prolog_embed_loads, Run,
                                  prolog_embed_environment:run_init_goal(Run)),
                   assertz(init_goals_wrapped)
               )).

:- dynamic init_goals_wrapped/0.

run_init_goal(Run) :-
    (   holding_load
    ->  run_stoppable(Run)
    ;   call(Run)
    ).
