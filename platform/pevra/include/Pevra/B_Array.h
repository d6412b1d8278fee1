// Checked tables: bounds given at dimensioning, every dimensioning clears.
#pragma once

#include <Pevra/B_Address.h>
#include <Pevra/B_Error.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Default bounds policy of B_Array. Both checks leave by exception, so the code after them can
// rely on the condition.
struct B_ArrayChecked {
  // Index outside lo..hi raises error 9.
  static void idxRange(long idx, long lo, long hi) {
    if (idx < lo || idx > hi) B_raise(B_Errors::SubscriptOutOfRange);
  }
  // A table used with another number of dimensions raises error 5.
  static void boundRange(int used, int dimensioned) {
    if (used != dimensioned) B_raise(B_Errors::IllegalCall);
  }
};

// Elements lie in one vector, row by row when there are two dimensions. dims_ is 0 while the table
// is not dimensioned. tokens_ is either empty or holds one entry per element, and its tokens name
// addresses inside v_, so they must be released before that storage is replaced or freed.
template <class T, class Check = B_ArrayChecked>
class B_Array {
 public:
  // Upper limit on elements; beyond it dimensioning fails like a full heap.
  static constexpr long long kMaxBytes = 1LL << 32;

  B_Array() = default;
  ~B_Array() { releaseTokens(); }
  // Tokens are not copied: they name the other table's elements, and two owners would release them
  // twice.
  B_Array(const B_Array& o) : dims_(o.dims_), lo_{o.lo_[0], o.lo_[1]}, hi_{o.hi_[0], o.hi_[1]}, v_(o.v_) {}
  B_Array& operator=(const B_Array& o) {
    if (this != &o) {
      releaseTokens();
      dims_ = o.dims_;
      lo_[0] = o.lo_[0], lo_[1] = o.lo_[1], hi_[0] = o.hi_[0], hi_[1] = o.hi_[1];
      v_ = o.v_;
    }
    return *this;
  }
  // Swapping with a fresh table leaves o undimensioned. The elements stay at their addresses, so
  // tokens move along and remain valid.
  B_Array(B_Array&& o) noexcept { swap(o); }
  B_Array& operator=(B_Array&& o) noexcept {
    if (this != &o) {
      B_Array tmp(std::move(o));
      swap(tmp);
    }
    return *this;
  }

  void redim(int dims, long lo, long hi) {
    Check::boundRange(dims, 1);
    reset(1, lo, hi, 1, 1);
  }
  void redim(int dims, long lo1, long hi1, long lo2, long hi2) {
    Check::boundRange(dims, 2);
    reset(2, lo1, hi1, lo2, hi2);
  }
  // Re-dimension one dimension keeping the elements that stay in bounds.
  void redimPreserve(int dims, long lo, long hi) {
    Check::boundRange(dims, 1);
    // An undimensioned or two-dimensional table has nothing to keep here and is simply dimensioned
    // anew.
    if (dims_ != 1) {
      redim(dims, lo, hi);
      return;
    }
    // The old elements and their tokens move out together; on success the tokens are released with
    // old, even for elements that are kept.
    B_Array old(std::move(*this));
    try {
      reset(1, lo, hi, 1, 1);
    } catch (...) {
      swap(old);  // a failed dimensioning keeps the table as it was
      throw;
    }
    long from = std::max(lo, old.lo_[0]), to = std::min(hi, old.hi_[0]);
    // Going from 1..5 to 3..8 gives from 3 and to 5, so old offsets 2 to 4 move to new offsets 0
    // to 2. Ranges that do not overlap move nothing.
    for (long k = 0; from <= to && k <= to - from; ++k)
      v_[static_cast<size_t>(from - lo + k)] = std::move(old.v_[static_cast<size_t>(from - old.lo_[0] + k)]);
  }
  void erase() {
    releaseTokens();
    v_.clear();
    v_.shrink_to_fit();
    dims_ = 0;
  }

  T& gA(int dims, long i) {
    // An undimensioned table passes this check and then gets error 9 from offset, not error 5.
    Check::boundRange(dims, dims_ == 0 ? 1 : dims_);
    return v_[offset(i)];
  }
  const T& gA(int dims, long i) const { return const_cast<B_Array*>(this)->gA(dims, i); }
  T& gA(int dims, long i, long j) {
    Check::boundRange(dims, dims_ == 0 ? 2 : dims_);
    if (dims_ == 0) B_raise(B_Errors::SubscriptOutOfRange);
    Check::idxRange(i, lo_[0], hi_[0]);
    Check::idxRange(j, lo_[1], hi_[1]);
    // In a table of 1..3 by 0..4, element (2, 3) is at 1 * 5 + 3 = 8.
    return v_[static_cast<size_t>((i - lo_[0]) * (hi_[1] - lo_[1] + 1) + (j - lo_[1]))];
  }
  const T& gA(int dims, long i, long j) const { return const_cast<B_Array*>(this)->gA(dims, i, j); }

  int dimensions() const { return dims_; }
  bool empty() const { return dims_ == 0; }
  long lBound(int dim = 1) const { return lo_[dim - 1]; }
  long uBound(int dim = 1) const { return hi_[dim - 1]; }
  size_t count() const { return v_.size(); }

  // Address token of element i for handing to the host; valid until the next
  // dimensioning, erase or destruction of this table.
  uint32_t token(long i) {
    size_t k = offset(i);
    // Slots are made on first use. 0 can mark an unregistered element because registerBuffer never
    // returns it.
    if (tokens_.size() != v_.size()) tokens_.assign(v_.size(), 0);
    if (tokens_[k] == 0) tokens_[k] = B_Address::registerBuffer(&v_[k], sizeof(T));
    return tokens_[k];
  }
  short addrLo(long i) { return B_Address::low(token(i)); }
  short addrHi(long i) { return B_Address::high(token(i)); }

 private:
  size_t offset(long i) const {
    if (dims_ == 0) B_raise(B_Errors::SubscriptOutOfRange);
    if (dims_ != 1) B_raise(B_Errors::IllegalCall);
    Check::idxRange(i, lo_[0], hi_[0]);
    return static_cast<size_t>(i - lo_[0]);
  }
  void reset(int dims, long lo1, long hi1, long lo2, long hi2) {
    if (hi1 < lo1 || hi2 < lo2) B_raise(B_Errors::SubscriptOutOfRange);
    // Counted unsigned: any bounds, however far apart, give 7 and never overflow.
    const unsigned long long limit = kMaxBytes / sizeof(T);
    unsigned long long n1 = static_cast<unsigned long long>(hi1) - static_cast<unsigned long long>(lo1) + 1;
    unsigned long long n2 = static_cast<unsigned long long>(hi2) - static_cast<unsigned long long>(lo2) + 1;
    // A count of 0 means the full range of long wrapped around. Dividing the limit avoids overflow
    // in n1 * n2: with 8-byte elements the limit is 536870912, so 100000 rows allow at most 5368
    // columns.
    if (n1 == 0 || n2 == 0 || n1 > limit || n2 > limit / n1) B_raise(B_Errors::OutOfMemory);
    unsigned long long n = n1 * n2;
    // Errors in bounds or size are raised before this point and change nothing; a failed
    // allocation below keeps the elements but not their tokens.
    releaseTokens();
    try {
      std::vector<T> fresh(static_cast<size_t>(n));
      // Clears padding bytes too, which matters where a record is stored as its raw sizeof(T)
      // bytes.
      if constexpr (std::is_trivially_copyable_v<T>) std::memset(static_cast<void*>(fresh.data()), 0, fresh.size() * sizeof(T));
      v_.swap(fresh);
    } catch (const std::bad_alloc&) {
      B_raise(B_Errors::OutOfMemory);
    }
    dims_ = dims;
    lo_[0] = lo1, hi_[0] = hi1, lo_[1] = lo2, hi_[1] = hi2;
  }
  void releaseTokens() {
    for (uint32_t t : tokens_)
      if (t) B_Address::release(t);
    tokens_.clear();
  }
  void swap(B_Array& o) noexcept {
    std::swap(dims_, o.dims_);
    std::swap(lo_, o.lo_);
    std::swap(hi_, o.hi_);
    v_.swap(o.v_);
    tokens_.swap(o.tokens_);
  }

  int dims_ = 0;
  long lo_[2] = {0, 0};
  long hi_[2] = {0, 0};
  std::vector<T> v_;
  std::vector<uint32_t> tokens_;
};
