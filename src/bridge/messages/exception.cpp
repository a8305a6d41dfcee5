#include <prolog/exception.h>

#include "bridge/messages/message_text.h"

namespace prolog {

exception::exception(const PlException& error) : std::runtime_error(message_text(error.ref)) {}

exception::exception(const std::string& message) : std::runtime_error(message) {}

}  // namespace prolog
