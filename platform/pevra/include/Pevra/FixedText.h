// Fixed-layout record fields: a struct of these is its record image byte for
// byte (alignment 1, no padding, little-endian numbers).
#pragma once

#include <Pevra/B_String.h>

#include <cstdint>
#include <cstring>

// n 16-bit characters; assignment cuts or pads with blanks.
template <int N>
struct FixedText {
  static_assert(N > 0);
  unsigned char bytes[2 * N];

  static constexpr int size() { return N; }
  char16_t at(int i) const {  // 0-based
    return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  void set(int i, char16_t c) {
    bytes[2 * i] = static_cast<unsigned char>(c & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(c >> 8);
  }
  FixedText& operator=(const B_String& s) {
    const auto& u = s.str();
    for (int i = 0; i < N; ++i) set(i, i < static_cast<int>(u.size()) ? u[static_cast<size_t>(i)] : u' ');
    return *this;
  }
  FixedText& operator=(const char16_t* s) { return *this = B_String(s); }
  B_String str() const {
    std::u16string u(N, u' ');
    for (int i = 0; i < N; ++i) u[static_cast<size_t>(i)] = at(i);
    return B_String(std::move(u));
  }
  operator B_String() const { return str(); }
};

// A little-endian number at any offset.
template <class T>
struct LE {
  unsigned char bytes[sizeof(T)];

  T get() const {
    T v;
    std::memcpy(&v, bytes, sizeof(T));
    return v;
  }
  void put(T v) { std::memcpy(bytes, &v, sizeof(T)); }
  LE& operator=(T v) {
    put(v);
    return *this;
  }
  operator T() const { return get(); }
};

static_assert(sizeof(FixedText<3>) == 6 && alignof(FixedText<3>) == 1);
static_assert(sizeof(LE<double>) == 8 && alignof(LE<double>) == 1);

// Writes a text into a character range of a record image (0-based character
// offset, width in characters), cut or padded with blanks.
void B_SetChars(void* image, int charOffset, int width, const B_String& s);
B_String B_GetChars(const void* image, int charOffset, int width);
