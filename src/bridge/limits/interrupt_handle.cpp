#include <prolog/interrupt_handle.h>

#include "bridge/limits/call_limits.h"

namespace prolog {

class PROLOG_EMBED_LOCAL CInterruptHandle::Impl {
 public:
  explicit Impl(std::shared_ptr<ThreadCalls> calls) : calls(std::move(calls)) {}
  const std::shared_ptr<ThreadCalls> calls;
};

CInterruptHandle::CInterruptHandle() : impl_(std::make_shared<Impl>(thread_calls())) {}

CInterruptHandle::~CInterruptHandle() = default;

CInterruptHandle::CInterruptHandle(const CInterruptHandle& other) = default;

CInterruptHandle& CInterruptHandle::operator=(const CInterruptHandle& other) = default;

bool CInterruptHandle::interrupt() const {
  return impl_->calls->request_stop(StopReason::interrupt);
}

}  // namespace prolog
