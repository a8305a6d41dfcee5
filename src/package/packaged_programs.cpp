#include "package/packaged_programs.h"

namespace prolog {

bool consult_package(CInterpreter::Impl&, const std::string&, const std::string&) {
  return false;
}

bool compile_package(CInterpreter::Impl&, const std::string&, const std::string&) {
  return false;
}

}  // namespace prolog
