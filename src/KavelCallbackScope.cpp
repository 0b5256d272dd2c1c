#include "KavelCallbackScope.hpp"

namespace {
// The innermost scope of the calling thread; each scope links to the one it nests
// in, so the stack lives in the frames themselves and costs no allocation.
thread_local KavelCallbackScope* innermost = nullptr;
}  // namespace

KavelCallbackScope::KavelCallbackScope(const KavelEventSource* source, int tag)
    : source(source), tag(tag), gone(false), outer(innermost) {
  innermost = this;
}

KavelCallbackScope::~KavelCallbackScope() { innermost = outer; }

bool KavelCallbackScope::Inside(const KavelEventSource* source) {
  for (const KavelCallbackScope* scope = innermost; scope; scope = scope->outer) {
    if (scope->source == source) return true;
  }
  return false;
}

int KavelCallbackScope::Depth(const KavelEventSource* source, int tag) {
  int depth = 0;
  for (const KavelCallbackScope* scope = innermost; scope; scope = scope->outer) {
    if (scope->source == source && scope->tag == tag) ++depth;
  }
  return depth;
}

bool KavelCallbackScope::InsideAny() { return innermost != nullptr; }

void KavelCallbackScope::MarkGone(const KavelEventSource* source) {
  for (KavelCallbackScope* scope = innermost; scope; scope = scope->outer) {
    if (scope->source == source) scope->gone = true;
  }
}
