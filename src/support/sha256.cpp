// SHA-256 through OpenSSL's EVP interface.
#include "support/sha256.hpp"

#include <openssl/evp.h>

#include <cstdlib>

namespace tovik::sha256 {

namespace {

// A digest that cannot be set up means the process is out of memory or OpenSSL is broken;
// nothing sensible can continue, as with any other failed allocation.
[[noreturn]] void fail() {
  std::abort();
}

// The implementation is looked up once per process: OpenSSL's provider lookup takes locks and
// walks tables, which costs more than hashing a short text.
const EVP_MD* sha256_md() {
  static EVP_MD* const md = [] {
    EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (fetched == nullptr) fail();
    return fetched;
  }();
  return md;
}

struct ContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using ContextPtr = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

// Each thread keeps one spare context: a digest borrows it (or makes a new one when a hasher
// already holds it) and gives it back when done.
thread_local ContextPtr spare_context;

ContextPtr borrow_context() {
  ContextPtr context = spare_context ? std::move(spare_context) : ContextPtr(EVP_MD_CTX_new());
  if (context == nullptr || EVP_DigestInit_ex(context.get(), sha256_md(), nullptr) != 1) fail();
  return context;
}

void give_back(ContextPtr context) {
  if (!spare_context) spare_context = std::move(context);
}

}  // namespace

struct Hasher::State {
  ContextPtr context;
};

Hasher::Hasher() : state_(std::make_unique<State>()) {
  state_->context = borrow_context();
}

Hasher::~Hasher() {
  give_back(std::move(state_->context));
}

void Hasher::update(std::string_view bytes) {
  if (!bytes.empty() && EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size()) != 1) fail();
}

Digest Hasher::finish() {
  Digest out{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context.get(), out.data(), &length) != 1 || length != out.size()) fail();
  return out;
}

Digest digest(std::string_view bytes) {
  Hasher hasher;
  hasher.update(bytes);
  return hasher.finish();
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
