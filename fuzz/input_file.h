// The file through which targets of file-reading routines see their input.

#ifndef PROLOG_FUZZ_INPUT_FILE_H
#define PROLOG_FUZZ_INPUT_FILE_H

#include <string>

// The path of a file of this process's own, in a private temporary
// directory removed at exit, now holding exactly `bytes`. Every call
// overwrites the same file.
const std::string& file_holding(const std::string& bytes);

// The path of a file named `name` in the same directory, now holding
// `bytes`.
std::string file_holding_named(const std::string& name, const std::string& bytes);

// That directory.
const std::string& input_directory();

#endif  // PROLOG_FUZZ_INPUT_FILE_H
