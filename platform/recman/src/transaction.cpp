// Transactions on one open file: the build of a document commits all its
// records at once, or none of them.
#include "engine_impl.h"

namespace recman {

using namespace detail;

Status Engine::Impl::wrote(Status st) {
  if (st != status::ok && transaction && transactionFault == status::ok) transactionFault = st;
  return st;
}

void Engine::Impl::abortTransaction() {
  if (!transaction) return;
  if (Cursor* c = find(PositionBlock{transaction})) c->file->store().rollback();
  transaction = 0;
  transactionFault = status::ok;
}

Status Engine::beginTransaction(PositionBlock& block) {
  std::lock_guard lock(impl_->mutex);
  Cursor* c = impl_->find(block);
  if (!c) return status::notOpen;
  if (impl_->transaction) return status::transactionActive;
  if (c->readOnly) return status::accessDenied;
  if (Status st = c->file->store().begin()) return st;
  impl_->transaction = block.handle;
  impl_->transactionFault = status::ok;
  return status::ok;
}

Status Engine::endTransaction(PositionBlock& block) {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->transaction || impl_->transaction != block.handle) return status::noTransaction;
  Cursor* c = impl_->find(block);
  if (!c) return status::notOpen;
  // A write that failed may have taken the storage's transaction with it
  // (a full disk does, and so does any error on a server): what the
  // transaction wrote is then not whole, and none of it may commit.
  Status st = impl_->transactionFault;
  if (st != status::ok) c->file->store().rollback();
  else st = c->file->store().commit();
  impl_->transaction = 0;
  impl_->transactionFault = status::ok;
  return st;
}

Status Engine::abortTransaction(PositionBlock& block) {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->transaction || impl_->transaction != block.handle) return status::noTransaction;
  impl_->abortTransaction();
  return status::ok;
}

}  // namespace recman
