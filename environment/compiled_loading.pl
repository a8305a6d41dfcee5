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
    ->  load_compiled_file(Module, Path, Path, required, Options)
    ;   throw(error(existence_error(source_sink, Spec), _))
    ).

compiled_file_name(Spec) :-
    (   atom(Spec)
    ;   string(Spec)
    ),
    file_name_extension(_, iq, Spec).

%!  prolog_embed_load_package(:File, +Package) is det.
%
%   Loads the compiled program in File, the unpacked contents of the
%   package Package, into the calling module, as the program of Package.

:- meta_predicate user:prolog_embed_load_package(:, +).

user:prolog_embed_load_package(Module:File, Package) :-
    absolute_file_name(Package, Origin),
    load_compiled_file(Module, File, Origin, checked_already, []).

%   Checksum is required for a compiled file the host or a program names,
%   and checked_already for the library's own files: contents unpacked from
%   a package (which has a checksum of its own) or placed in a module here.

load_compiled_file(Module, Path, Origin, Checksum, Options) :-
    must_be_regular_file(Path),
    setup_call_cleanup(
        open(Path, read, In, [type(binary)]),
        load_compiled_stream(Module, Path, In, Origin, Checksum, Options),
        close(In)).

must_be_regular_file(Path) :-
    (   exists_file(Path)
    ->  true
    ;   throw(error(permission_error(load, source_sink, Path),
                    context(_, 'Not a regular file')))
    ).

load_compiled_stream(Module, Path, In, Origin, Checksum, Options) :-
    (   peek_string(In, 21, Start),
        string_concat("prolog_embed_package(", _, Start)
    ->  read_line_to_string(In, Line),
        compiled_header(Line, Path, In, Checksum, Kind, Source),
        load_qlf_stream(Module, In, Kind, Source, Origin, Options)
    ;   set_stream(In, type(text)),
        text_form_id(Module, Path, Origin, Id),
        with_mutex(Id, load_files(Module:Id, [stream(In)|Options]))
    ).

%   The engine ends the process on many a QLF file it cannot read, so a
%   compiled file whose QLF is not as long as its header says (cut short,
%   or grown), or (where a checksum is required) does not have the CRC-32
%   that its header states, is refused before the engine sees it. The
%   library's own files state no checksum (see stated_form/5).

compiled_header(Line, Path, In, Checksum, Kind, Source) :-
    (   catch(term_string(Header, Line), _, fail),
        stated_form(Header, Kind, Source, Size, Stated),
        atom(Source),
        integer(Size),
        byte_count(In, Start),
        size_file(Path, FileSize),
        FileSize - Start =:= Size,
        checksum_matches(Checksum, Stated, Path, Start)
    ->  true
    ;   throw(error(permission_error(load, compiled_program, Path),
                    context(_, 'Damaged compiled program')))
    ).

stated_form(prolog_embed_package(Kind, Source, Size, Checksum),
            Kind, Source, Size, Checksum).
stated_form(prolog_embed_package(Kind, Source, Size),
            Kind, Source, Size, none).

%   compiled_checksum/3 is the library's own (a foreign predicate): the
%   CRC-32 of the bytes of a file from an offset to its end.

checksum_matches(checked_already, _, _, _).
checksum_matches(required, Stated, Path, Start) :-
    integer(Stated),
    compiled_checksum(Path, Start, Stated).

%   A compiled file in the text form is its own identity; unpacked from a
%   package, it is the package's in each module, never the scratch file's.

text_form_id(_, Path, Path, Path) :-
    !.
text_form_id(Module, _, Origin, Id) :-
    directory_file_path(Origin, Module, Id).

%   A compiled non-module program that the host did not place in its
%   module (a program's own consult of an S.iq file) is placed here, in a
%   copy: its QLF names the module it was compiled in once, as one atom
%   record (tag 3, the length as the engine's variable-length number, the
%   characters), which is replaced by the record of Module. See
%   src/package/compiled/compiled_module.cpp, which does the same for the host.

placed_copy(Module, In, Source, Copy) :-
    atom_codes(Module, Codes),
    (   Codes \== [],
        forall(member(C, Codes), C =< 0xFF)
    ->  true
    ;   throw(error(permission_error(load, compiled_program, Source),
                    context(_, 'Module name beyond Latin-1')))
    ),
    read_string(In, _, Qlf),
    compile_module(CompileModule),
    atom_record(CompileModule, Record),
    atom_record(Module, Placed),
    (   sub_string(Qlf, Before, _, After, Record)
    ->  sub_string(Qlf, 0, Before, _, Head),
        sub_string(Qlf, _, After, 0, Tail),
        atomics_to_string([Head, Placed, Tail], Placed_Qlf)
    ;   Placed_Qlf = Qlf
    ),
    !,
    string_length(Placed_Qlf, Size),
    tmp_file_stream(octet, Copy, Out),
    call_cleanup(
        ( write_term(Out, prolog_embed_package(non_module(placed), Source, Size),
                     [ quoted(true), quote_non_ascii(true), ignore_ops(true),
                       fullstop(true), nl(true) ]),
          write(Out, Placed_Qlf)
        ),
        close(Out)).

atom_record(Atom, Record) :-
    atom_codes(Atom, Codes),
    length(Codes, Length),
    Shifted is Length << 1,
    number_codes_qlf(Shifted, NumberCodes),
    append([[3], NumberCodes, Codes], RecordCodes),
    string_codes(Record, RecordCodes).

%   Groups of seven bits, low group first; the last byte has its top bit
%   set.

number_codes_qlf(N, [C]) :-
    N < 0x80,
    !,
    C is 0x80 \/ N.
number_codes_qlf(N, [C|Cs]) :-
    C is N /\ 0x7F,
    N1 is N >> 7,
    number_codes_qlf(N1, Cs).

%   The QLF loader names the loaded source after the directory of the name
%   it is loaded under: a source compiled in directory D and loaded under
%   L/N becomes L/<source name> when L is not D. Two threads loading a QLF
%   stream under one name at once crash the engine, so loads of one name
%   take turns (a mutex of that name).

load_qlf_stream(Module, In, non_module, Source, Origin, Options) :-
    !,
    placed_copy(Module, In, Source, Copy),
    call_cleanup(load_compiled_file(Module, Copy, Origin, checked_already, Options),
                 remove_quietly(Copy)).
load_qlf_stream(Module, In, Kind, Source, Origin, Options) :-
    file_directory_name(Source, SourceDir),
    file_base_name(Source, Base),
    (   exists_directory(SourceDir)
    ->  Home = SourceDir
    ;   file_directory_name(Origin, Home)
    ),
    (   Kind = module(_)
    ->  LoadDir = Home
    ;   atomic_list_concat([Origin, Module], /, LoadDir)
    ),
    directory_file_path(LoadDir, Base, Id),
    setup_call_cleanup(
        asserta(package_home(LoadDir, Home), Ref),
        with_mutex(Id, load_files(Module:Id, [stream(In), format(qlf)|Options])),
        erase(Ref)).

:- thread_local package_home/2.         % LoadDir, Home
