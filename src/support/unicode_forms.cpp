// Unicode normalisation forms through ICU.
#include "support/unicode_forms.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "support/utf8.hpp"

namespace tovik::unicode {

std::string nfkd(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKDInstance(status);
  // ICU is given repaired text, and both failure paths return that repaired text without
  // normalising it.
  std::string valid = utf8::to_valid(text);
  if (U_FAILURE(status) || normalizer == nullptr) return valid;
  icu::UnicodeString source = icu::UnicodeString::fromUTF8(valid);
  icu::UnicodeString normal = normalizer->normalize(source, status);
  if (U_FAILURE(status)) return valid;
  std::string out;
  normal.toUTF8String(out);
  return out;
}

bool is_numeric(char32_t c) {
  // Any Numeric_Type other than none counts, so decimal, digit and numeric characters all qualify.
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace tovik::unicode
