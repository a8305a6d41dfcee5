/*  Runs every plunit unit of the corpus host's process and appends each
    test's outcome to a results file, one line a test, sorted, so that two
    processes that loaded one test file two ways can be compared line by
    line.

    A line is Unit:Test@Line followed by the outcome: passed,
    failed(Reason), blocked(Reason), fixme(Reason, Status), sto(Results)
    (answers that differ with the occurs check) or not_run (a test whose
    condition or set-up failed, or whose unit's set-up did). Outcomes hold nothing of one run alone: a passing
    test's time and determinism, the time of a test that should have
    failed, and the address of a blob (a clause, a stream) are left out.
*/

:- module(corpus_units, [run_units/1]).

:- use_module(library(lists)).
:- use_module(library(apply)).

run_units(File) :-
    (   current_predicate(plunit:current_unit/4)
    ->  findall(Unit, plunit:current_unit(Unit, _, _, _), Units0),
        sort(Units0, Units),
        maplist(unit_lines, Units, Nested),
        append(Nested, Lines0),
        msort(Lines0, Lines)
    ;   Lines = []
    ),
    setup_call_cleanup(
        open(File, append, Out, [encoding(utf8)]),
        forall(member(Line, Lines), format(Out, "~s~n", [Line])),
        close(Out)).

unit_lines(Unit, Lines) :-
    plunit:current_unit(Unit, Module, _Supers, Options),
    findall(Test-At, Module:'unit test'(Test, At, _, _), Tests),
    (   memberchk(blocked(Reason), Options)
    ->  findall(Line, ( member(Test-At, Tests),
                        outcome_line(Unit, Test, At, blocked(Reason), Line) ),
                Lines)
    ;   ignore(catch(plunit:run_tests(Unit), _, true)),
        findall(Line, ( member(Test-At, Tests),
                        test_outcome(Unit, Test, At, Outcome),
                        outcome_line(Unit, Test, At, Outcome, Line) ),
                Lines)
    ).

test_outcome(Unit, Test, At, Outcome) :-
    (   plunit:passed(Unit, Test, At, _, _)
    ->  Outcome = passed
    ;   plunit:failed(Unit, Test, At, Reason0)
    ->  stable_reason(Reason0, Reason),
        Outcome = failed(Reason)
    ;   plunit:blocked(Unit, Test, At, Reason)
    ->  Outcome = blocked(Reason)
    ;   plunit:fixme(Unit, Test, At, Reason, Status)
    ->  Outcome = fixme(Reason, Status)
    ;   plunit:sto(Unit, Test, At, Results)
    ->  Outcome = sto(Results)
    ;   Outcome = not_run
    ).

stable_reason(succeeded(_Time), succeeded) :-
    !.
stable_reason(Reason, Reason).

outcome_line(Unit, Test, At, Outcome0, Line) :-
    copy_term(Outcome0, Outcome1),
    without_blob_addresses(Outcome1, Outcome),
    numbervars(Outcome, 0, _, [singletons(true)]),
    format(string(Line), "~q:~q@~w ~W",
           [ Unit, Test, At, Outcome,
             [ quoted(true), numbervars(true), ignore_ops(true),
               max_depth(200) ] ]).

without_blob_addresses(Term, Term) :-
    var(Term),
    !.
without_blob_addresses(Term, Stable) :-
    blob(Term, Type),
    Type \== text,
    !,
    format(atom(Stable), '<~w>', [Type]).
without_blob_addresses(Term, Stable) :-
    compound(Term),
    !,
    compound_name_arguments(Term, Name, Args0),
    maplist(without_blob_addresses, Args0, Args),
    compound_name_arguments(Stable, Name, Args).
without_blob_addresses(Term, Term).
