// The built-in phrase lists and their merge with configured extensions.
#include "rules/lexicon.hpp"

#include <array>

namespace tovik::rules {

namespace {

using List = std::vector<std::string_view>;

// [category][language] with languages in the order en, zh, ja.
const std::array<std::array<List, 3>, 7>& builtin() {
  // Built on the first call and kept for the program's life, and the views point at literals, so
  // the references that builtin_phrases hands out stay valid. Rows must follow the order of
  // LexiconCategory and columns the order of md::Language, because builtin_phrases indexes by the
  // enums' numeric values; a reordered row would silently serve another category. One phrase may
  // appear in two languages, as "以上" does for zh and ja.
  static const std::array<std::array<List, 3>, 7> lists{{
      // stale markers
      {{{"currently", "latest", "at present"}, {"目前", "当前", "最新", "现在"}, {"現在", "最新", "現時点"}}},
      // constraint markers
      {{{"or later", "or newer", "at least", "at most", "minimum", "maximum", "requires", "required"},
        {"以上", "以下", "至少", "最多", "要求", "不低于", "不高于"},
        {"以上", "以下", "以降", "少なくとも", "必要", "要件"}}},
      // commit contexts
      {{{"commit", "sha", "build"},
        {"commit", "sha", "build", "提交", "构建"},
        {"commit", "sha", "build", "コミット", "ビルド"}}},
      // pointer markers
      {{{"see", "defined in", "refer to"}, {"见", "参见", "参考", "定义在"}, {"参照", "定義", "をご覧"}}},
      // source pointers
      {{{"see the source", "see source", "refer to the source", "see the code"},
        {"见源码", "见源代码", "参见源码", "参见源代码", "参考源码"},
        {"ソースを参照", "ソースコードを参照", "コードを参照"}}},
      // rationale headings
      {{{"why we chose", "why we choose", "why we use", "why not use"},
        {"为什么选择", "为何选择", "为什么不用", "为何不用", "为什么采用"},
        {"採用した理由", "選択した理由"}}},
      // conversation markers
      {{{"as you requested", "as requested by you", "here's the updated", "here\u2019s the updated",
         "here is the updated", "i hope this helps", "hope this helps", "as the user requested",
         "the user confirmed", "the user has confirmed", "the user approved", "the user has approved",
         "the user authorized", "the user has authorized"},
        {"根据你的要求", "根据您的要求", "按你的要求", "按照你的要求", "希望对你有帮助", "希望对您有帮助",
         "根据用户的要求", "按照用户的要求", "经用户确认", "已与用户确认", "用户已确认", "经用户授权",
         "已获用户授权", "已获得用户授权", "用户已授权", "经用户同意", "已征得用户同意", "用户已同意"},
        {"ご要望に応じて", "ご依頼のとおり", "ご依頼どおり", "お役に立てれば幸い"}}},
  }};
  return lists;
}

// Returns a pointer to the config::Lexicon member that holds the user's extensions for the
// category, so lexicon_phrases reads any category through one expression. A value outside the
// listed enumerators falls back to the stale-marker member.
const std::vector<std::string> config::Lexicon::*extension(LexiconCategory category) {
  switch (category) {
    case LexiconCategory::stale_markers:
      return &config::Lexicon::extend_stale_markers;
    case LexiconCategory::constraint_markers:
      return &config::Lexicon::extend_constraint_markers;
    case LexiconCategory::commit_contexts:
      return &config::Lexicon::extend_commit_contexts;
    case LexiconCategory::pointer_markers:
      return &config::Lexicon::extend_pointer_markers;
    case LexiconCategory::source_pointers:
      return &config::Lexicon::extend_source_pointers;
    case LexiconCategory::rationale_headings:
      return &config::Lexicon::extend_rationale_headings;
    case LexiconCategory::conversation_markers:
      return &config::Lexicon::extend_conversation_markers;
  }
  return &config::Lexicon::extend_stale_markers;
}

}  // namespace

const std::vector<std::string_view>& builtin_phrases(LexiconCategory category, md::Language language) {
  // The enum values index the table directly: category must be below 7 and language below 3, since
  // std::array's operator[] does no bounds check.
  return builtin()[static_cast<std::size_t>(category)][static_cast<std::size_t>(language)];
}

std::vector<std::string_view> lexicon_phrases(LexiconCategory category, md::Language language,
                                              const config::LintSettings& lint) {
  // Starts from a copy of the built-in list, so appending never changes the shared static lists.
  std::vector<std::string_view> phrases = builtin_phrases(category, language);
  // Extensions are looked up under the language's name; a language with no configured table gets
  // the built-ins alone.
  auto it = lint.lexicon.find(std::string(md::language_name(language)));
  if (it != lint.lexicon.end()) {
    // The appended views point into strings owned by lint, so the result is usable only while lint
    // lives and those vectors stay unchanged.
    for (const std::string& entry : it->second.*extension(category)) phrases.push_back(entry);
  }
  return phrases;
}

}  // namespace tovik::rules
