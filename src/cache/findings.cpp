// Keys and the binary form of findings entries. Values use the document entries' integer form:
// up to 250 one byte, otherwise 251, 252 or 253 followed by 2, 4 or 8 little-endian bytes.
#include "cache/findings.hpp"

#include <algorithm>
#include <cstring>

#include "cache/codec.hpp"
#include "catalogue/catalogue.hpp"
#include "support/utf8.hpp"

namespace tovik::cache {

namespace {

using diagnostics::ByteRange;
using diagnostics::Diagnostic;
using diagnostics::Position;

// ---- Writing ----

class Out {
 public:
  // The encoded bytes: hashed when building a key, and the payload after the header when building
  // an entry.
  std::string bytes;
  bool ok = true;  // false once a string was not UTF-8

  void uint(std::uint64_t value) {
    // Every integer, length and count goes through the shared varint writer, one byte at a time.
    put_varint(value, [this](std::uint8_t byte) { bytes.push_back(static_cast<char>(byte)); });
  }
  // Written as the raw byte 0 or 1, which In::boolean reads back as a one-byte integer and rejects
  // if it is above 1.
  void boolean(bool value) { bytes.push_back(value ? 1 : 0); }
  void string(std::string_view text) {
    // Invalid UTF-8 only clears ok and the string is still written, so callers must check ok
    // before using the bytes, as encode_findings does at its end.
    if (!utf8::is_valid(text)) ok = false;
    uint(text.size());
    bytes.append(text);
  }
  void real(double value) {
    // The bit pattern is stored, so the value round-trips exactly; 0.0 and -0.0 have different
    // bits and so give different keys.
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint(bits);
  }
  void strings(const std::vector<std::string>& list) {
    // Count first, then each string with its length: {"a","bc"} writes 2, 1, a, 2, b, c.
    uint(list.size());
    for (const auto& s : list) string(s);
  }
  void optional(const std::optional<std::string>& value) {
    // A presence flag, then the string only when it is present.
    boolean(value.has_value());
    if (value) string(*value);
  }
  void position(const Position& p) {
    uint(p.row);
    uint(p.column);
  }
  void range(const ByteRange& r) {
    uint(r.start);
    uint(r.end);
  }
};

// The settings field by field. The structured bindings name every field, so a field added to one
// of these records stops the build here until it joins the key.
void put_settings(Out& out, const config::Settings& settings) {
  const auto& [include, exclude, preview, kinds, domains, sites, lint] = settings;
  out.strings(include);
  out.strings(exclude);
  out.boolean(preview);
  out.uint(kinds.size());
  for (const auto& mapping : kinds) {
    const auto& [path, kind] = mapping;
    out.string(path);
    out.string(kind);
  }
  out.uint(domains.size());
  for (const auto& mapping : domains) {
    const auto& [path, name] = mapping;
    out.string(path);
    out.string(name);
  }
  out.uint(sites.size());
  for (const auto& site : sites) {
    const auto& [path, root, public_dir, base, generator, docs, docs_base] = site;
    out.string(path);
    out.string(root);
    out.optional(public_dir);
    out.string(base);
    out.string(generator);
    out.optional(docs);
    out.optional(docs_base);
  }
  // The lint settings, including the duplication thresholds and the per-language word lists, all
  // feed the key, so changing any threshold gives another key.
  const auto& [select, ignore, languages, per_file_ignores, dup, ptr, lexicon] = lint;
  out.strings(select);
  out.strings(ignore);
  out.strings(languages);
  out.uint(per_file_ignores.size());
  for (const auto& [glob, selectors] : per_file_ignores) {
    out.string(glob);
    out.strings(selectors);
  }
  const auto& [min_identifiers, min_jaccard, min_paragraph_similarity, min_paragraph_chars, shingle_size] = dup;
  out.uint(min_identifiers);
  out.real(min_jaccard);
  out.real(min_paragraph_similarity);
  out.uint(min_paragraph_chars);
  out.uint(shingle_size);
  const auto& [catalog_dirs] = ptr;
  out.strings(catalog_dirs);
  out.uint(lexicon.size());
  for (const auto& [language, words] : lexicon) {
    const auto& [stale, constraint, commit, pointer, source, rationale, conversation] = words;
    out.string(language);
    // The seven word lists go in a fixed order, each with its own count, so moving a word from one
    // list to another changes the bytes.
    for (const auto* list : {&stale, &constraint, &commit, &pointer, &source, &rationale, &conversation})
      out.strings(*list);
  }
}

void put_kind(Out& out, const config::KindResolution& resolution) {
  const auto& [state, kind, error, declared, span] = resolution;
  // Both enums are stored by numeric value, so reordering either enum changes the key for the same
  // settings.
  out.uint(static_cast<std::uint64_t>(state));
  out.boolean(kind.has_value());
  if (kind) out.uint(static_cast<std::uint64_t>(*kind));
  out.string(error);
  out.string(declared);
  out.uint(span.start);
  out.uint(span.end);
}

// The field order here must match get_diagnostic exactly; the filename is not written, because the
// reader restores it from the display path.
void put_diagnostic(Out& out, const Diagnostic& d) {
  out.string(d.code);
  out.string(d.message);
  out.position(d.location);
  out.position(d.end_location);
  out.range(d.byte_range);
  out.boolean(d.fix.has_value());
  if (d.fix) {
    out.string(d.fix->message);
    out.uint(static_cast<std::uint64_t>(d.fix->applicability));
    out.uint(d.fix->edits.size());
    for (const auto& edit : d.fix->edits) {
      out.range(edit.byte_range);
      out.string(edit.content);
    }
  }
  out.boolean(d.url.has_value());
  if (d.url) out.string(*d.url);
  out.uint(d.related.size());
  for (const auto& related : d.related) {
    out.string(related.filename);
    out.position(related.location);
    out.position(related.end_location);
    out.range(related.byte_range);
    out.string(related.message);
  }
  out.string(d.suggestion);
  out.optional(d.unused_code);
}

// ---- Reading ----

class In {
 public:
  explicit In(std::string_view bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  // Done means no read failed and every byte was consumed; decode_findings relies on this to
  // reject trailing bytes.
  bool done() const { return ok_ && bytes_.empty(); }
  void fail() { ok_ = false; }

  std::uint64_t uint() {
    std::uint64_t value = 0;
    // When take_varint reports a problem (a truthy result), failed() clears ok_ and empties the
    // remaining bytes, so every later read also fails and yields zero or empty.
    if (take_varint(bytes_, value)) return failed();
    return value;
  }
  bool boolean() {
    std::uint64_t value = uint();
    // A value of 2 or more marks the reader as failed but still returns false.
    if (value > 1) fail();
    return value == 1;
  }
  // A count of items of at least one byte each: never more than the bytes left.
  std::size_t count() {
    std::uint64_t n = uint();
    // Each counted item takes at least one byte, so a count above the bytes left cannot be real: a
    // count of 1000 with 20 bytes left fails here instead of leading to a large reserve.
    if (n > bytes_.size()) return failed();
    return static_cast<std::size_t>(n);
  }
  std::string string() {
    std::size_t size = count();
    if (!ok_) return {};
    // count() has already bounded size by the bytes left, so this substring is never cut short.
    std::string_view text = bytes_.substr(0, size);
    bytes_.remove_prefix(size);
    if (!utf8::is_valid(text)) fail();
    return std::string(text);
  }
  std::optional<std::string> optional() {
    if (!boolean()) return std::nullopt;
    return string();
  }
  Position position() {
    Position p;
    p.row = uint();
    p.column = uint();
    return p;
  }
  ByteRange range() {
    ByteRange r;
    r.start = uint();
    r.end = uint();
    // A reversed range fails the reader but is still returned; callers see the failure through
    // ok().
    if (r.start > r.end) fail();
    return r;
  }
  // Raw bytes with no length prefix, used for the key at the start of the payload; short input
  // fails the reader and yields an empty view.
  std::string_view take(std::size_t size) {
    if (bytes_.size() < size) {
      fail();
      return {};
    }
    std::string_view taken = bytes_.substr(0, size);
    bytes_.remove_prefix(size);
    return taken;
  }

 private:
  std::uint64_t failed() {
    ok_ = false;
    bytes_ = {};
    return 0;
  }
  std::string_view bytes_;
  bool ok_ = true;
};

// The catalogue's own view of `code`, or nothing for an unknown code.
std::optional<std::string_view> catalogue_code(std::string_view code) {
  // The returned view refers to the catalogue's spec, not to `code`, so it stays usable after a
  // temporary argument, such as the string read in decode_findings, is destroyed.
  const catalogue::RuleSpec* spec = catalogue::rule_spec(code);
  if (!spec) return std::nullopt;
  return spec->code;
}

std::optional<Diagnostic> get_diagnostic(In& in, std::string_view display_path, std::size_t text_size,
                                         const rules::CodeSet& enabled) {
  Diagnostic d;
  d.code = in.string();
  // A code outside the enabled set rejects the whole entry, as does a failed read of the code
  // itself.
  if (!in.ok() || !enabled.count(d.code)) return std::nullopt;
  d.message = in.string();
  // The filename is not stored, because encode_findings only keeps diagnostics in the display
  // path, so it is taken from the caller.
  d.filename = std::string(display_path);
  d.location = in.position();
  d.end_location = in.position();
  d.byte_range = in.range();
  // Ranges must end within the current text: with a 100-byte text, an end of 101 rejects the
  // entry.
  if (d.byte_range.end > text_size) return std::nullopt;
  if (in.boolean()) {
    diagnostics::Fix fix;
    fix.message = in.string();
    std::uint64_t applicability = in.uint();
    // A value above unsafe, the largest Applicability accepted here, rejects the entry before the
    // cast could produce an out-of-range enum.
    if (applicability > static_cast<std::uint64_t>(diagnostics::Applicability::unsafe)) return std::nullopt;
    fix.applicability = static_cast<diagnostics::Applicability>(applicability);
    std::size_t edits = in.count();
    // The in.ok() test stops the loop at the first failed read instead of running the full count
    // with zeroed values.
    for (std::size_t i = 0; i < edits && in.ok(); ++i) {
      diagnostics::Edit edit;
      edit.byte_range = in.range();
      if (edit.byte_range.end > text_size) return std::nullopt;
      edit.content = in.string();
      fix.edits.push_back(std::move(edit));
    }
    d.fix = std::move(fix);
  }
  if (in.boolean()) {
    std::string url = in.string();
    // Every finding of a code shares its page's link, as the rules make it.
    diagnostics::SharedText shared = diagnostics::shared_documentation_url(d.code);
    // When the stored link equals the code's shared one, the shared text is reused, so all
    // findings of that code hold one copy.
    d.url = shared && *shared == url ? shared : diagnostics::SharedText(std::move(url));
  }
  std::size_t related = in.count();
  for (std::size_t i = 0; i < related && in.ok(); ++i) {
    diagnostics::RelatedLocation r;
    r.filename = in.string();
    r.location = in.position();
    r.end_location = in.position();
    r.byte_range = in.range();
    r.message = in.string();
    d.related.push_back(std::move(r));
  }
  d.suggestion = in.string();
  d.unused_code = in.optional();
  // Reads after a failure returned zeros and empty strings; this single check rejects any
  // diagnostic built from them.
  if (!in.ok()) return std::nullopt;
  return d;
}

}  // namespace

FindingsKey findings_key(const FindingsPolicy& policy, std::string_view text) {
  Out out;
  // Each string gets a length prefix through Out, so root "ab" with path "c" cannot hash like root
  // "a" with path "bc".
  out.string(kFindingsTag);
  out.string(catalogue::program_version);
  out.string(policy.root);
  out.string(policy.path);
  out.string(policy.display_path);
  out.boolean(policy.kind != nullptr);
  if (policy.kind) put_kind(out, *policy.kind);
  // A null domain pointer and an empty domain both write false, so they give the same key.
  out.boolean(policy.domain && policy.domain->has_value());
  if (policy.domain && policy.domain->has_value()) out.string(**policy.domain);
  // A null enabled list writes count 0, which is the same bytes as an empty list.
  out.uint(policy.enabled ? policy.enabled->size() : 0);
  if (policy.enabled) {
    for (std::string_view code : *policy.enabled) out.string(code);
  }
  out.boolean(policy.config != nullptr);
  if (policy.config) {
    out.string(policy.config->base_dir);
    put_settings(out, policy.config->settings);
  }
  // The text's size ends the prefixed part; the text itself is then hashed directly instead of
  // being copied into out.bytes.
  out.uint(text.size());
  sha256::Hasher hasher;
  hasher.update(out.bytes);
  hasher.update(text);
  return hasher.finish();
}

std::optional<std::string> encode_findings(const FindingsKey& key, std::string_view display_path,
                                           const rules::FileRuleResult& findings) {
  // A result with suppression declarations is not stored.
  if (!findings.declarations.empty()) return std::nullopt;
  Out out;
  // The key opens the payload as 32 raw bytes with no length prefix; decode_findings compares it
  // through In::take.
  out.bytes.append(reinterpret_cast<const char*>(key.data()), key.size());
  out.uint(findings.diagnostics.size());
  for (const auto& d : findings.diagnostics) {
    if (d.filename != display_path) return std::nullopt;
    put_diagnostic(out, d);
  }
  out.strings(findings.incomplete_reasons);
  out.uint(findings.incomplete.size());
  for (std::string_view code : findings.incomplete) {
    // Only catalogue codes are written, matching the decoder's rejection of any unknown incomplete
    // code.
    if (!catalogue_code(code)) return std::nullopt;
    out.string(code);
  }
  // ok is checked once here, after every string was written, because Out::string only flags
  // invalid UTF-8 and keeps going.
  if (!out.ok) return std::nullopt;
  // The digest covers only the payload (the key and the values), not the tag line.
  sha256::Digest digest = sha256::digest(out.bytes);
  std::string file(kFindingsTagLine);
  file.reserve(kFindingsTagLine.size() + digest.size() + out.bytes.size());
  file.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  file.append(out.bytes);
  return file;
}

std::optional<rules::FileRuleResult> decode_findings(std::string_view file, const FindingsKey& key,
                                        std::string_view display_path, std::size_t text_size,
                                        const rules::CodeSet& enabled) {
  // With a 23-byte tag line and a 32-byte digest the header is 55 bytes, so a file needs at least
  // 87 bytes to hold the key as well.
  const std::size_t header = kFindingsTagLine.size() + sha256::Digest{}.size();
  if (file.size() < header + key.size()) return std::nullopt;
  if (file.substr(0, kFindingsTagLine.size()) != kFindingsTagLine) return std::nullopt;
  std::string_view stored_digest = file.substr(kFindingsTagLine.size(), sha256::Digest{}.size());
  std::string_view payload = file.substr(header);
  sha256::Digest digest = sha256::digest(payload);
  auto same_bytes = [](const sha256::Digest& a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(),
                      [](std::uint8_t x, char y) { return x == static_cast<std::uint8_t>(y); });
  };
  if (!same_bytes(digest, stored_digest)) return std::nullopt;

  In in(payload);
  // The length check above guarantees that take returns all 32 key bytes, so same_bytes never
  // reads past the view.
  if (!same_bytes(key, in.take(key.size()))) return std::nullopt;
  rules::FileRuleResult findings;
  std::size_t count = in.count();
  // count() has bounded this by the bytes left, so the reserve cannot exceed the file's size.
  findings.diagnostics.reserve(count);
  for (std::size_t i = 0; i < count && in.ok(); ++i) {
    auto d = get_diagnostic(in, display_path, text_size, enabled);
    // One rejected diagnostic discards the whole entry; a partial set of findings is never
    // returned.
    if (!d) return std::nullopt;
    findings.diagnostics.push_back(std::move(*d));
  }
  std::size_t reasons = in.count();
  for (std::size_t i = 0; i < reasons && in.ok(); ++i) findings.incomplete_reasons.push_back(in.string());
  std::size_t incomplete = in.count();
  for (std::size_t i = 0; i < incomplete && in.ok(); ++i) {
    auto code = catalogue_code(in.string());
    // An incomplete code the catalogue does not know rejects the entry.
    if (!code) return std::nullopt;
    findings.incomplete.insert(*code);
  }
  // done() rejects both bytes left over after the last value and any failed read that made a loop
  // stop early.
  if (!in.done()) return std::nullopt;
  return findings;
}

}  // namespace tovik::cache
