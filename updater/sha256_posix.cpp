/*
 * Implements Sha256 over OpenSSL's EVP digest interface. The constructor allocates and initialises
 * one context, Update feeds it while ok holds, and HexDigest finalises it once.
 */
#include <openssl/evp.h>

#include "updater/sha256.h"

namespace kavrel {

struct Sha256::Impl {
  EVP_MD_CTX* context = nullptr;
  bool ok = false;
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  impl_->context = EVP_MD_CTX_new();
  impl_->ok = impl_->context && EVP_DigestInit_ex(impl_->context, EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256() { EVP_MD_CTX_free(impl_->context); }

void Sha256::Update(const char* data, std::size_t size) {
  if (impl_->ok && size > 0) impl_->ok = EVP_DigestUpdate(impl_->context, data, size) == 1;
}

std::string Sha256::HexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!impl_->ok || EVP_DigestFinal_ex(impl_->context, digest, &length) != 1 || length != 32)
    return {};
  // Clearing ok ends the stream: later Update calls do nothing, and a second HexDigest answers
  // empty.
  impl_->ok = false;
  return HexOfBytes(digest, length);
}

}  // namespace kavrel
