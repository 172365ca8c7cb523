// The index report's JSON value.
#include "index/index_json.hpp"

#include "index/resolve.hpp"

namespace tovik::index {

namespace {

using Json = nlohmann::json;

Json span_json(const md::Span& span) {
  // nlohmann::json's default object type is ordered by key, so the keys print in byte order
  // whatever order they are listed in.
  return Json{{"end", span.end}, {"start", span.start}};
}

// An absent value becomes JSON null rather than a missing key, so "anchor" and "target" are
// present on every link.
Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

Json site_json(const Site& site) {
  Json value{{"base", site.mapping.base}, {"path", site.mapping.path}, {"root", site.mapping.root}};
  // "public" appears only when the mapping has a public directory.
  if (site.mapping.public_dir) value["public"] = *site.mapping.public_dir;
  return value;
}

}  // namespace

nlohmann::json index_document_json(const WorkspaceIndex& index, const IndexedDocument& doc) {
  Json anchors = Json::object();
  // Each anchor name becomes a key whose value is the span that defines it.
  for (const auto& [name, span] : anchors_of(doc)) anchors[name] = span_json(span);
  Json identifiers = Json::array();
  for (const auto& identifier : doc.document->identifiers) {
    identifiers.push_back(Json{{"block", identifier.block},
                               {"section", identifier.section},
                               {"span", span_json(identifier.span)},
                               {"text", identifier.text}});
  }
  Json links = Json::array();
  // resolve_link takes a nullable pointer, so the optional site is passed as its address or as
  // null.
  const Site* site = doc.site ? &*doc.site : nullptr;
  for (const auto& link : doc.document->links) {
    // Each link is resolved against the whole index while the entry is built, so its status
    // reflects every indexed document.
    LinkResolution resolution = resolve_link(index, doc.path, site, link.destination);
    Json resolved{{"anchor", optional_text(resolution.anchor)},
                  {"status", std::string(link_status_name(resolution.status))},
                  {"target", optional_text(resolution.target)}};
    // Unlike "anchor" and "target", "error" is added only when the resolution carries one.
    if (resolution.error) resolved["error"] = *resolution.error;
    links.push_back(
        Json{{"raw", link.destination}, {"resolution", std::move(resolved)}, {"span", span_json(link.span)}});
  }
  Json file{{"anchors", std::move(anchors)},
            {"canonical", doc.canonical},
            {"domain", doc.domain},
            {"filename", doc.display_path},
            {"identifiers", std::move(identifiers)},
            {"kind", doc.kind ? Json(std::string(config::kind_name(*doc.kind))) : Json(nullptr)},
            {"language", std::string(md::language_name(doc.language))},
            {"links", std::move(links)}};
  if (doc.site) file["site"] = site_json(*doc.site);
  return file;
}

}  // namespace tovik::index
