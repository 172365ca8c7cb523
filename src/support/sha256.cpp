// SHA-256 through OpenSSL's EVP interface.
#include "support/sha256.hpp"

#include <openssl/evp.h>

#include <cstdlib>

namespace tovik::sha256 {

struct Hasher::State {
  EVP_MD_CTX* context = nullptr;
};

// A digest context that cannot be set up means the process is out of memory or OpenSSL is broken;
// nothing sensible can continue, as with any other failed allocation.
Hasher::Hasher() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1)
    std::abort();
}

Hasher::~Hasher() {
  EVP_MD_CTX_free(state_->context);
}

void Hasher::update(std::string_view bytes) {
  if (!bytes.empty() && EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1) std::abort();
}

Digest Hasher::finish() {
  Digest out{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context, out.data(), &length) != 1 || length != out.size()) std::abort();
  return out;
}

Digest digest(std::string_view bytes) {
  Digest out{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != out.size())
    std::abort();
  return out;
}

std::string to_hex(const Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (std::uint8_t byte : digest) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

}  // namespace tovik::sha256
