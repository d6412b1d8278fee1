/*
 * Keeps one current Q_Global for the process, creating a fallback when none is installed; a
 * destroyed context deregisters itself, and QSaveGosubStack restores the stack index it found, in
 * whichever context is active when its scope ends.
 */
#include <Q6Aft/frame/host.h>

namespace {

Q_Global*& active() {
  static Q_Global* current = nullptr;
  return current;
}

}  // namespace

Q_Global::Q_Global() {
  bereich_.redim(1, 1, 3);
  posBlock_.redim(1, 1, 20);
  for (long i = 1; i <= 20; ++i) posBlock_.gA(1, i) = B_String(u' ', 128);
}

Q_Global::~Q_Global() {
  if (active() == this) active() = nullptr;
}

Q_Global* Q_Global::GetActive() {
  if (!active()) {
    static Q_Global fallback;  // a context exists even before a host installs one
    active() = &fallback;
  }
  return active();
}

void Q_Global::SetActive(Q_Global* context) { active() = context; }

QSaveGosubStack::QSaveGosubStack() : saved_(Q_Global::GetActive()->GetStackIndex()) {}
QSaveGosubStack::~QSaveGosubStack() { Q_Global::GetActive()->GetStackIndex() = saved_; }
