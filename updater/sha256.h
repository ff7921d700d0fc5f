// SHA-256 digests of downloaded files, by the platform's own cryptography:
// CNG (BCrypt) on Windows, OpenSSL's libcrypto elsewhere.
//
// One Sha256 digests one byte stream on one thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/platform/text.h"

namespace kavrel {

// Hexadecimal digits of a digest.
constexpr std::size_t kSha256HexLength = 64;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const char* data, std::size_t size);
  // The digest as 64 lower-case hexadecimal digits; empty when the platform
  // could not compute it. Ends the stream.
  std::string HexDigest();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True when `text` is 64 hexadecimal digits (either letter case).
bool IsSha256Hex(TextView text);

// Lower-case hexadecimal digits of `size` bytes.
std::string HexOfBytes(const unsigned char* bytes, std::size_t size);

// True when two hexadecimal digests are equal, letter case ignored.
bool SameSha256Hex(TextView a, std::string_view b);

}  // namespace kavrel
