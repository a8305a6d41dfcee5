/*
 * Lets one thread stop the goal another is running. A handle captures the calls of the thread that
 * constructs it; an interrupt puts its request there first and then leaves the repeated signalling
 * to the limit timer.
 */
#include <prolog/interrupt_handle.h>

#include <exception>

#include "bridge/limits/call_limits.h"
#include "bridge/limits/limit_timer.h"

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
  const std::uint64_t request = impl_->calls->request_stop(StopReason::interrupt);
  // Zero means no call was running, so there is nothing to wake and the timer is left alone.
  if (request == 0) return false;
  try {
    limit_timer().wake_until_taken(impl_->calls, request);
  } catch (const std::exception&) {
    // No thread or memory for the timer: the request stands, raised once.
  }
  return true;
}

}  // namespace prolog
