/*
 * Implements Sha256 over CNG. The constructor opens the SHA-256 provider and one hash object,
 * Update feeds the hash in pieces, and HexDigest finishes it. A failing call clears ok, after
 * which Update does nothing and HexDigest answers empty.
 */
#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "updater/sha256.h"

namespace kavrel {

struct Sha256::Impl {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = false;
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  // The hash object's memory is left to CNG (null buffer), supported since
  // Windows 7.
  impl_->ok =
      BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&impl_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
      BCRYPT_SUCCESS(BCryptCreateHash(impl_->algorithm, &impl_->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256::~Sha256() {
  if (impl_->hash) BCryptDestroyHash(impl_->hash);
  if (impl_->algorithm) BCryptCloseAlgorithmProvider(impl_->algorithm, 0);
}

void Sha256::Update(const char* data, std::size_t size) {
  // BCryptHashData takes at most a ULONG at a time.
  while (impl_->ok && size > 0) {
    // Each piece holds at most 1 << 30 bytes, which fits a ULONG; 3·2^30 + 5 bytes take four
    // calls, the last of them 5 bytes long.
    const ULONG chunk = static_cast<ULONG>(size < (1u << 30) ? size : (1u << 30));
    impl_->ok = BCRYPT_SUCCESS(
        BCryptHashData(impl_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data)), chunk, 0));
    data += chunk;
    size -= chunk;
  }
}

std::string Sha256::HexDigest() {
  unsigned char digest[32];
  if (!impl_->ok || !BCRYPT_SUCCESS(BCryptFinishHash(impl_->hash, digest, sizeof digest, 0)))
    return {};
  // Clearing ok makes a second HexDigest answer empty and stops further Update calls.
  impl_->ok = false;
  return HexOfBytes(digest, sizeof digest);
}

}  // namespace kavrel
