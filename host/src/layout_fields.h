// Field layouts taken from a record struct's members at compile time: the
// member's type gives kind, width and count, offsetof its place. A member of
// any other type, or one at an odd byte, does not compile.
#pragma once

#include <Q6Host/document_builder.h>

#include <Pevra/FixedText.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace q6host::detail {

template <class M>
struct MemberKind {
  static_assert(sizeof(M) == 0, "a layout field is a FixedText<N>, an LE<int16_t|int32_t|float|double> or an array of one");
};
template <int N>
struct MemberKind<FixedText<N>> {
  static constexpr FieldKind kind = FieldKind::Text;
  static constexpr int width = N;
};
template <class T, FieldKind K>
struct NumberKind {
  static constexpr FieldKind kind = K;
  static constexpr int width = sizeof(T) / 2;
};
template <>
struct MemberKind<LE<int16_t>> : NumberKind<int16_t, FieldKind::Int16> {};
template <>
struct MemberKind<LE<int32_t>> : NumberKind<int32_t, FieldKind::Int32> {};
template <>
struct MemberKind<LE<float>> : NumberKind<float, FieldKind::Float> {};
template <>
struct MemberKind<LE<double>> : NumberKind<double, FieldKind::Double> {};

template <class M>
struct MemberShape : MemberKind<M> {
  static constexpr int count = 1;
};
template <class E, size_t C>
struct MemberShape<E[C]> : MemberKind<E> {
  static constexpr int count = static_cast<int>(C);
};

template <class S, class M, size_t Offset>
constexpr FieldLayout field(const char* name, bool numbered = false) {
  static_assert(std::is_standard_layout_v<S>);
  static_assert(Offset % 2 == 0, "a field starts at a whole character");
  using Shape = MemberShape<std::remove_cv_t<M>>;
  static_assert(sizeof(M) == static_cast<size_t>(2 * Shape::width * Shape::count), "a field's elements lie side by side");
  return {name, static_cast<int>(Offset / 2), Shape::width, Shape::kind, Shape::count, Shape::width, numbered};
}

// A member of an element of an array of structs, flattened where it is an
// array of texts itself (a field has one dimension: FixedText<W>[K] is one
// text of W*K characters).
template <class M>
struct FlatShape : MemberKind<M> {};
template <int W, size_t K>
struct FlatShape<FixedText<W>[K]> {
  static constexpr FieldKind kind = FieldKind::Text;
  static constexpr int width = W * static_cast<int>(K);
};

// One field over an array of structs: MEMBER of each element, (i) naming the
// i-th element's.
template <class S, class A, size_t ArrayOffset, class M, size_t MemberOffset>
constexpr FieldLayout eachField(const char* name) {
  static_assert(std::is_standard_layout_v<S> && std::rank_v<A> == 1);
  using E = std::remove_extent_t<A>;
  static_assert((ArrayOffset + MemberOffset) % 2 == 0 && sizeof(E) % 2 == 0, "a field starts at a whole character");
  using Shape = FlatShape<std::remove_cv_t<M>>;
  static_assert(sizeof(M) == static_cast<size_t>(2 * Shape::width));
  return {name,        static_cast<int>((ArrayOffset + MemberOffset) / 2), Shape::width, Shape::kind,
          static_cast<int>(std::extent_v<A>), static_cast<int>(sizeof(E) / 2), false};
}

// A layout entry; made only by layout<>(), so every entry of the table comes
// from a struct.
class GeneratedLayout {
 public:
  const RecordLayout& get() const { return layout_; }

 private:
  explicit GeneratedLayout(RecordLayout l) : layout_(std::move(l)) {}
  RecordLayout layout_;
  template <class S, size_t N>
  friend GeneratedLayout layout(const char* type, const char (&tag)[N], std::initializer_list<FieldLayout> fields);
};

template <class S, size_t N>
GeneratedLayout layout(const char* type, const char (&tag)[N], std::initializer_list<FieldLayout> fields) {
  static_assert(N == 13, "a tag has 12 characters, blank-padded");
  static_assert(sizeof(S) >= 24 && sizeof(S) % 2 == 0 && sizeof(S) <= 65534);
  // Every document record starts with its tag; a struct that names it calls it `satzart`.
  if constexpr (requires { &S::satzart; })
    static_assert(std::is_same_v<decltype(S::satzart), FixedText<12>> && offsetof(S, satzart) == 0,
                  "a document record starts with its 12-character tag `satzart`");
  RecordLayout l{type, tag, static_cast<int>(sizeof(S)), {{"satzart", 0, 12}}};
  l.fields.insert(l.fields.end(), fields);
  return GeneratedLayout(std::move(l));
}

inline std::vector<RecordLayout> layouts(std::initializer_list<GeneratedLayout> entries) {
  std::vector<RecordLayout> out;
  for (const auto& e : entries) out.push_back(e.get());
  return out;
}

}  // namespace q6host::detail

// The field of STRUCT's member, named as the member.
#define Q6_FIELD(STRUCT, MEMBER) \
  ::q6host::detail::field<STRUCT, decltype(STRUCT::MEMBER), offsetof(STRUCT, MEMBER)>(#MEMBER)
// An array member whose elements are named MEMBER1..MEMBERn.
#define Q6_NUMBERED(STRUCT, MEMBER) \
  ::q6host::detail::field<STRUCT, decltype(STRUCT::MEMBER), offsetof(STRUCT, MEMBER)>(#MEMBER, true)
// MEMBER of each element of the array of structs ARRAY, as the field NAME.
#define Q6_EACH(STRUCT, ARRAY, MEMBER, NAME)                                                                    \
  ::q6host::detail::eachField<STRUCT, decltype(STRUCT::ARRAY), offsetof(STRUCT, ARRAY),                        \
                              decltype(std::remove_extent_t<decltype(STRUCT::ARRAY)>::MEMBER),                 \
                              offsetof(std::remove_extent_t<decltype(STRUCT::ARRAY)>, MEMBER)>(NAME)
