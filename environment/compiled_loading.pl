/*  Loading compiled programs: ".iq" files named by the host or by a
    program, and the unpacked contents of packages, as SWI-Prolog's QLF with
    the library's header line (docs/package_format.md). Part of the default
    environment (environment.pl includes it into module
    prolog_embed_environment).
*/

                 /*******************************
                 *        LOADING ".iq"          *
                 *******************************/

%   A name ending in ".iq" loads from exactly the file it names. Plain
%   consult/1 expands wildcards in the name (consult('a*.iq') loads every
%   match, and succeeds without loading anything when none matches) and
%   then tries File.pl, File.prolog and File.qlf before File itself, so
%   consult('x.iq') would load a file x.iq.pl planted beside it. Here a
%   missing ".iq" file is an existence error, never another file, and only
%   a regular file is read (a device or a FIFO could never end or never
%   answer); other names keep the system's consult/1.

:- redefine_system_predicate(user:consult(_)).
:- meta_predicate user:consult(:).

user:consult(Module:Spec) :-
    compiled_file_name(Spec),
    !,
    load_files(Module:Spec, []).
user:consult(Spec) :-
    system:consult(Spec).

:- multifile user:prolog_load_file/2.

user:prolog_load_file(Module:Spec, Options) :-
    \+ memberchk(stream(_), Options),
    compiled_file_name(Spec),
    !,
    (   absolute_file_name(Spec, Path,
                           [ access(read), file_errors(fail) ])
    ->  load_compiled_file_if(Module, Spec, Path, Options)
    ;   memberchk(if(exists), Options)
    ->  true
    ;   throw(error(existence_error(source_sink, Spec), _))
    ).

%   A program's load of a compiled file keeps the load's conditions, as
%   for a source: ensure_loaded/1 and if(not_loaded) load it once (a
%   module file is imported again, a non-module program loaded into each
%   module once), if(changed) and if(exists) again only when the file
%   changed since it was loaded.

load_compiled_file_if(Module, Spec, Path, Options) :-
    (   memberchk(if(If), Options)
    ->  true
    ;   If = true
    ),
    compiled_file_load_name(Module, Path, Id),
    (   If \== true,
        loaded_compiled_file(Id, Module),
        unchanged_since_loaded(If, Id, Path)
    ->  '$already_loaded'(Spec, Id, Module, Options)
    ;   time_file(Path, Modified),
        load_compiled_file(Module, Path, Options),
        retractall(compiled_file_loaded(Id, _, _)),
        assertz(compiled_file_loaded(Id, Path, Modified))
    ).

:- dynamic compiled_file_loaded/3.      % Id, Path, Modified

loaded_compiled_file(Id, Module) :-
    (   source_file_property(Id, module(_))
    ->  true
    ;   system:'$load_context_module'(Id, Module, _)
    ).

unchanged_since_loaded(not_loaded, _, _) :-
    !.
unchanged_since_loaded(_, Id, Path) :-
    compiled_file_loaded(Id, Path, Loaded),
    time_file(Path, Modified),
    Modified =< Loaded.

%   The name the compiled file Path is loaded under into Module, from the
%   kind and source its header states (see load_name/8).

compiled_file_load_name(Module, Path, Id) :-
    must_be_regular_file(Path),
    setup_call_cleanup(
        open(Path, read, In, [encoding(octet)]),
        read_string(In, 16384, Start),
        close(In)),
    (   sub_string(Start, Before, _, _, "\n")
    ->  sub_string(Start, 0, Before, _, Line)
    ;   Line = Start
    ),
    catch(term_string(Header, Line), _, Header = none),
    (   compound(Header),
        Header =.. [prolog_embed_package, Kind, Source|_],
        atom(Source)
    ->  load_name(Kind, Module, Source, Path, Id, _, _, _)
    ;   Id = Path
    ).

compiled_file_name(Spec) :-
    (   atom(Spec)
    ;   string(Spec)
    ),
    file_name_extension(_, iq, Spec).

%   open_compiled_file/5 is the library's own (a foreign predicate): it
%   reads the compiled file and refuses it before the engine sees any of it
%   when its QLF is not as long as its header says, does not have the
%   CRC-32 its header states, was written for another QLF version, or is
%   not the kind of program from the source its header names (the engine
%   ends the process on many a QLF it cannot read); it places a non-module
%   program compiled in another module in Module; and it gives a stream
%   over the program to load, with its kind (module(Name), non_module, or
%   text for the text form of earlier versions) and source.

load_compiled_file(Module, Path, Options) :-
    must_be_regular_file(Path),
    setup_call_cleanup(
        open_compiled_file(Path, Module, In, Kind, Source),
        load_compiled_stream(Module, In, Kind, Source, Path, file, Options),
        close(In)).

must_be_regular_file(Path) :-
    (   exists_file(Path)
    ->  true
    ;   throw(error(permission_error(load, source_sink, Path),
                    context(_, 'Not a regular file')))
    ).

%!  prolog_embed_load_package(:In, +Kind, +Source, +Origin) is det.
%
%   Loads the compiled program that the library has read from the package
%   or compiled file Origin, checked and placed in the calling module, from
%   the stream In, which it closes.

:- meta_predicate user:prolog_embed_load_package(:, +, +, +).

user:prolog_embed_load_package(Module:In, Kind, Source, Origin) :-
    load_package(Module, In, Kind, Source, Origin).

load_package(Module, In, Kind, Source, Origin) :-
    setup_call_cleanup(
        absolute_file_name(Origin, Path),
        load_compiled_stream(Module, In, Kind, Source, Path, package, []),
        close(In)).

load_compiled_stream(Module, In, text, _, Origin, From, Options) :-
    !,
    set_stream(In, type(text)),
    text_form_id(From, Module, Origin, Id),
    with_mutex(Id, load_files(Module:Id, [stream(In)|Options])).
load_compiled_stream(Module, In, Kind, Source, Origin, _, Options) :-
    load_qlf_stream(Module, In, Kind, Source, Origin, Options).

%   A compiled file in the text form is its own identity; unpacked from a
%   package, it is the package's in each module.

text_form_id(file, _, Path, Path).
text_form_id(package, Module, Origin, Id) :-
    path_in_directory(Origin, Module, Id).

%   The QLF loader names the loaded source after the directory of the name
%   it is loaded under: a source compiled in directory D and loaded under
%   L/N becomes L/<source name> when L is not D. Two threads loading a QLF
%   stream under one name at once crash the engine, so loads of one name
%   take turns (a mutex of that name).

load_qlf_stream(Module, In, Kind, Source, Origin, Options) :-
    load_name(Kind, Module, Source, Origin, Id, LoadDir, Home, SourceDir),
    setup_call_cleanup(
        asserta(package_home(LoadDir, Home, SourceDir), Ref),
        with_mutex(Id, load_qlf(Module, Id, In, Options)),
        erase(Ref)).

%   The name Id that the program of Origin, compiled from Source, is loaded
%   under into Module, and its directory LoadDir; Home, the directory in
%   which its directives resolve files (the source's, or where that is
%   gone, the package's), and SourceDir, the directory it was compiled in.
%
%   A program is loaded under the name of its source, as a direct load of
%   the source is, so that its clauses, its directives and the files it
%   includes name the files they came from; where the source's directory
%   is gone, under the source's name in the directory of the package. The
%   engine ties a non-module program to one module: one that another
%   module holds under that name already (the same package loaded into a
%   second module, which a direct load refuses) is loaded under a name of
%   its own for each further module, <package>/<module>/<source name>.

load_name(Kind, Module, Source, Origin, Id, LoadDir, Home, SourceDir) :-
    file_directory_name(Source, SourceDir),
    file_base_name(Source, Base),
    (   exists_directory(SourceDir)
    ->  Home = SourceDir
    ;   file_directory_name(Origin, Home)
    ),
    path_in_directory(Home, Base, Primary),
    (   Kind = module(_)
    ->  Id = Primary
    ;   path_in_directory(Origin, Module, OwnDir),
        path_in_directory(OwnDir, Base, Own),
        (   system:'$load_context_module'(Own, Module, _)
        ->  Id = Own
        ;   system:'$load_context_module'(Primary, Other, _),
            Other \== Module
        ->  Id = Own
        ;   Id = Primary
        )
    ),
    file_directory_name(Id, LoadDir).

:- thread_local package_home/3.         % LoadDir, Home, SourceDir

%   As the engine's own load of a .qlf file, the load leaves the dialect
%   and the style checks as they were before it (:- expects_dialect(sicstus)
%   holds for the program loaded only). As the load of a source file does,
%   it starts an input context of its own, so that an initialization/1 of
%   the program registers its goal for the program, not for a file being
%   loaded around it. Its directives are loaded, not compiled, also when a
%   directive of a program being compiled loads it (see
%   '$prolog_embed_directive'/2).

load_qlf(Module, Id, In, Options) :-
    setup_call_cleanup(
        ( '$save_lex_state'(LexState, []),
          '$push_input_context'(load_file),
          '$directive_mode'(DirectiveMode, database)
        ),
        load_with_stops_held(load_files(Module:Id, [stream(In), format(qlf)|Options])),
        ( '$set_directive_mode'(DirectiveMode),
          '$pop_input_context',
          '$restore_lex_state'(LexState)
        )).

%   The name Name in the directory Dir. Not directory_file_path/3: that is
%   library(filesex), whose autoload (with the libraries it loads) would
%   cost every process's first load more than loading a small program.

path_in_directory(Dir, Name, Path) :-
    (   sub_atom(Dir, _, 1, 0, /)
    ->  atom_concat(Dir, Name, Path)
    ;   atomic_list_concat([Dir, /, Name], Path)
    ).
