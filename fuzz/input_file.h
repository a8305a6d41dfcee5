// The file through which targets of file-reading routines see their input.

#ifndef PROLOG_FUZZ_INPUT_FILE_H
#define PROLOG_FUZZ_INPUT_FILE_H

#include <string>

// The path of a file of this process's own, in a private temporary
// directory removed at exit, now holding exactly `bytes`. Every call
// overwrites the same file.
const std::string& file_holding(const std::string& bytes);

#endif  // PROLOG_FUZZ_INPUT_FILE_H
