                 /*******************************
                 *        HOST MESSAGES          *
                 *******************************/

%   While the host has set a message handler (host_handles_messages/0,
%   the library's own predicate), every message the engine would print
%   goes to the handler instead of standard error, with the text the
%   engine would print: host_message(Kind, Text), the library's own
%   predicate, hands it over on the calling thread, and fails when the
%   handler threw, so that the engine prints the message as it would
%   without a handler.
%
%   (Outside the library, where its predicates do not exist, as while the
%   saved state is made, the hook stands aside.)
%
%   This hook comes after the library's own (see compiling.pl) and gives
%   the hooks of programs loaded later their turn first: a message that
%   such a hook takes is one the engine would not print.

user:message_hook(Term, Kind, Lines) :-
    catch(host_handles_messages, error(existence_error(_, _), _), fail),
    host_kind(Kind, HostKind),
    engine_would_print(Kind, Lines),
    (   later_hook_takes(Term, Kind, Lines)
    ->  true
    ;   printed_text(Term, Kind, Lines, Text),
        host_message(HostKind, Text)
    ).

host_kind(error, error) :- !.
host_kind(warning, warning) :- !.
host_kind(silent, _) :- !, fail.
host_kind(query, _) :- !, fail.            % answers go to standard output
host_kind(_, informational).

%   The engine prints no empty message, nor informational ones and
%   banners while its verbose flag is silent (the default state's).

engine_would_print(_, []) :-
    !,
    fail.
engine_would_print(Kind, _) :-
    memberchk(Kind, [informational, banner]),
    !,
    \+ current_prolog_flag(verbose, silent).
engine_would_print(_, _).

%   A program's hook that raises an error raises it here too: the engine
%   lets that error out of print_message/2, handler or not.

later_hook_takes(Term, Kind, Lines) :-
    clause(user:message_hook(Term, Kind, Lines), Body, Ref),
    \+ clause_property(Ref, module(prolog_embed_environment)),
    call(Body),
    !.

%   The engine's own printing (with the file and line of a load, the
%   "ERROR: " and "Warning: " prefixes) into a string: while it runs, the
%   engine's stream for messages is the string's, and an error does not
%   wait the tenth of a second it waits on a terminal.

:- thread_local capturing_stream/1.
:- multifile user:message_property/2.

user:message_property(_, stream(Stream)) :-
    capturing_stream(Stream),
    !.
user:message_property(_, wait(0)) :-
    capturing_stream(_),
    !.

printed_text(Term, Kind, Lines, Text) :-
    with_output_to(
        string(Printed),
        setup_call_cleanup(
            ( current_output(Out),
              asserta(capturing_stream(Out), Ref)
            ),
            '$messages':print_system_message(Term, Kind, Lines),
            erase(Ref))),
    (   sub_string(Printed, Before, 1, 0, "\n")
    ->  sub_string(Printed, 0, Before, _, Text)
    ;   Text = Printed
    ).
