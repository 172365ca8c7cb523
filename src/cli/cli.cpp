// The argument grammar. The only place that knows the command-line parsing library.
#include <CLI/CLI.hpp>

#include <iostream>

#include "cli/args.hpp"
#include "cli/generate.hpp"

namespace tovik::cli {

namespace {

constexpr const char* kAbout =
    "A Markdown convention and linter for project docs written by AI and read by humans and agents";
// Printed by -V and --version; generate.cpp reads it back through app.version() for the manual
// page.
constexpr const char* kVersion = "tovik 0.4.0 (Tovik Convention 0.2.0)";

// Shared by check, policy and hook claude-code. --select fills a separate vector, not the
// optional, so that finish_selection can tell an absent flag from a given one; --extend-select
// goes straight into its vector.
void add_selection(CLI::App& app, SelectionArgs& selection, std::vector<std::string>& select_values) {
  app.add_flag("--preview", selection.preview, "Enable selected preview rules");
  // With the ',' delimiter one argument such as KND,LNK001 becomes two selectors, and
  // allow_extra_args(false) stops the option from taking the following word, such as a path, as
  // another value.
  app.add_option("--select", select_values,
                 "Replace configured selectors; use comma-separated codes or families")
      ->type_name("SELECT")
      ->delimiter(',')
      ->allow_extra_args(false);
  app.add_option("--extend-select", selection.extend_select,
                 "Add comma-separated codes or families to the configured selection")
      ->type_name("EXTEND_SELECT")
      ->delimiter(',')
      ->allow_extra_args(false);
}

// Applies the value of --select only when it was given at all.
void finish_selection(CLI::App& app, SelectionArgs& selection, std::vector<std::string>& select_values) {
  // Without the flag, select stays nullopt and the configured selectors are kept.
  if (app.count("--select") > 0) selection.select = select_values;
}

// Registers --output-format as a string option whose callback maps the name to its enum value;
// check, parse and kinds each pass their own list of names.
template <typename Enum>
CLI::Option* add_format(CLI::App& app, Enum& target, const std::vector<std::pair<std::string, Enum>>& values,
                        const std::string& help) {
  std::vector<std::string> names;
  for (const auto& [name, value] : values) names.push_back(name);
  // `values` is copied into the callback because the braced list the callers pass is a temporary;
  // `target` is captured by reference, so it must outlive parsing, which the locals of
  // parse_command_line do.
  auto* opt = app.add_option_function<std::string>(
      "--output-format",
      [&target, values](const std::string& text) {
        // The IsMember check rejects any other text before this callback runs, so one pair always
        // matches.
        for (const auto& [name, value] : values) {
          if (name == text) target = value;
        }
      },
      help);
  // default_str sets the default shown in help (the first pair, text in every caller), while the
  // field keeps its own initialiser. The IsMember check also puts the allowed names into the type
  // name, which generate.cpp splits after :{ to list them in the manual and the completions.
  opt->type_name("OUTPUT_FORMAT")->default_str(values.front().first)->check(CLI::IsMember(names));
  return opt;
}

}  // namespace

ParseOutcome parse_command_line(int argc, const char* const* argv) {
  // Every argument struct below is a local the options write into during app.parse; the chosen one
  // is moved into the result afterwards.
  CLI::App app{kAbout, "tovik"};
  app.set_version_flag("-V,--version", kVersion);
  // Exactly one top-level command; a bare tovik is a usage error and exits with 2 through the
  // catch below.
  app.require_subcommand(1);

  CheckArgs check;
  PolicyArgs policy;
  IndexArgs index;
  RuleArgs rule;
  ClaudeCodeArgs claude;
  ParseArgs parse;
  ServerArgs server;
  // One buffer per command with selection options, read by finish_selection.
  std::vector<std::string> check_select, policy_select, claude_select;

  auto* check_cmd = app.add_subcommand("check", "Check Markdown and report documentation diagnostics");
  auto* check_paths =
      check_cmd->add_option("PATHS", check.paths, "Files or directories to check; defaults to the workspace")
          ->type_name("PATHS");
  check_cmd->add_option("--config", check.config, "Use this configuration for every selected file")
      ->type_name("PATH");
  add_selection(*check_cmd, check.selection, check_select);
  add_format<OutputFormat>(*check_cmd, check.output_format,
                           {{"text", OutputFormat::text},
                            {"concise", OutputFormat::concise},
                            {"json", OutputFormat::json},
                            {"sarif", OutputFormat::sarif},
                            {"github", OutputFormat::github}},
                           "Diagnostic output format");
  auto* stdin_opt =
      check_cmd
          ->add_option("--stdin-filename", check.stdin_filename,
                       "Read stdin in place of this workspace file without writing to disk; excludes --fix")
          ->type_name("STDIN_FILENAME");
  check_cmd->add_flag("--exit-zero", check.exit_zero,
                      "Return success for violations; incomplete checks still return 2");
  check_cmd->add_flag("--no-cache", check.no_cache,
                      "Read required source files without reading or writing the parse cache");
  auto* fix_opt = check_cmd->add_flag("--fix", check.fix, "Apply verified safe fixes to reported files");
  // --fix and --stdin-filename cannot be combined, since input from stdin has no file on disk to
  // rewrite.
  fix_opt->excludes(stdin_opt);
  check_cmd->add_flag("--statistics", check.statistics,
                      "Count reported diagnostics and include suppression reasons and states");
  auto* changed_since =
      check_cmd
          ->add_option(
              "--changed-since", check.changed_since,
              "Check the Markdown files that differ from this Git revision, and links the change broke")
          ->type_name("REF");
  // --changed-since picks the files itself, so it excludes explicit PATHS and stdin input;
  // --merge-base only applies to it and therefore needs it.
  changed_since->excludes(check_paths)->excludes(stdin_opt);
  check_cmd->add_flag("--merge-base", check.merge_base, "Compare with the merge base of REF and HEAD")
      ->needs(changed_since);

  auto* policy_cmd = app.add_subcommand("policy", "Print the effective file policies as deterministic JSON");
  policy_cmd->add_flag("--evaluate", policy.evaluate,
                       "Run rules to calculate active and unused suppression states");
  policy_cmd->add_option("--config", policy.config, "Use this configuration for every file")
      ->type_name("PATH");
  add_selection(*policy_cmd, policy.selection, policy_select);

  auto* index_cmd =
      app.add_subcommand("index", "Inspect headings, links, and file roles in the current workspace index");
  index_cmd->add_flag("--dump", index.dump, "Print the current workspace index as JSON");
  index_cmd->add_option("--config", index.config)->type_name("PATH");
  index_cmd->add_flag("--no-cache", index.no_cache);

  auto* rule_cmd = app.add_subcommand("rule", "Print a rule's explanation and examples");
  auto* code_opt = rule_cmd->add_option("CODE", rule.code)->type_name("CODE");
  auto* all_opt = rule_cmd->add_flag("--all", rule.all, "Print documentation for every implemented rule");
  code_opt->excludes(all_opt);
  // Exactly one of CODE and --all, so a bare tovik rule is a usage error.
  rule_cmd->require_option(1);

  auto* init_cmd = app.add_subcommand(
      "init", "Create a repository-root configuration with suggested exclusions and kind mappings");

  auto* hook_cmd = app.add_subcommand("hook", "Adapt editor events to Markdown checks");
  // hook alone is a usage error; claude-code must follow, so claude_cmd is parsed whenever hook
  // is.
  hook_cmd->require_subcommand(1);
  auto* claude_cmd =
      hook_cmd->add_subcommand("claude-code", "Read a Claude Code PostToolUse event from stdin");
  claude_cmd->add_option("--config", claude.config)->type_name("PATH");
  add_selection(*claude_cmd, claude.selection, claude_select);

  auto* parse_cmd =
      app.add_subcommand("parse", "Parse Markdown into the tovik document model (does not run lint rules)");
  parse_cmd->add_option("PATHS", parse.paths, "Files or directories to inspect; defaults to the workspace")
      ->type_name("PATHS");
  parse_cmd->add_option("--config", parse.config, "Use this configuration for every selected file")
      ->type_name("PATH");
  add_format<ParseFormat>(
      *parse_cmd, parse.output_format, {{"text", ParseFormat::text}, {"json", ParseFormat::json}},
      "Output format. JSON contains the document model and heuristic section annotations");
  parse_cmd
      ->add_option("--stdin-filename", parse.stdin_filename,
                   "Read stdin in place of this workspace file; never writes to disk")
      ->type_name("STDIN_FILENAME");

  KindsArgs kinds;
  auto* kinds_cmd = app.add_subcommand(
      "kinds", "Suggest a kind for every document without one, from its place and its content");
  kinds_cmd->add_option("PATHS", kinds.paths, "Files or directories to inspect; defaults to the workspace")
      ->type_name("PATHS");
  kinds_cmd->add_option("--config", kinds.config, "Use this configuration for every selected file")
      ->type_name("PATH");
  add_format<KindsFormat>(
      *kinds_cmd, kinds.output_format,
      {{"text", KindsFormat::text}, {"toml", KindsFormat::toml}, {"json", KindsFormat::json}},
      "Output format: a table, [[kinds]] configuration entries, or JSON with every signal");
  // Only low, medium or high pass; the shown default high matches the field's initialiser in
  // args.hpp.
  kinds_cmd
      ->add_option("--min-confidence", kinds.min_confidence,
                   "Lowest confidence that --write and the toml entries take")
      ->type_name("LEVEL")
      ->default_str("high")
      ->check(CLI::IsMember({"low", "medium", "high"}));
  kinds_cmd->add_flag("--write", kinds.write,
                      "Declare each suggested kind in the document's frontmatter, creating it when missing");
  kinds_cmd->add_flag("--no-cache", kinds.no_cache,
                      "Read required source files without reading or writing the parse cache");

  auto* server_cmd = app.add_subcommand("server", "Run a language server for editors on stdin and stdout");
  server_cmd->add_flag("--preview", server.preview, "Enable selected preview rules");

  // The build writes the manual page and the shell completions from this very definition.
  if (auto generated = print_generated(app, argc, argv)) return *generated;

  // Reached only when argv[1] is not --generate; print_generated must run first because --generate
  // is not a declared option and app.parse would reject it.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints help and version to std::cout and usage errors to std::cerr, and returns the
    // parser's own code.
    int code = app.exit(e, std::cout, std::cerr);
    // Help and version succeed; every usage error exits with 2 whatever the parser's own code.
    return code == 0 ? 0 : 2;
  }

  // Checked in a fixed order; since require_subcommand(1) lets only one top-level command through,
  // at most one of these branches applies.
  if (check_cmd->parsed()) {
    finish_selection(*check_cmd, check.selection, check_select);
    return Command{std::move(check)};
  }
  if (policy_cmd->parsed()) {
    finish_selection(*policy_cmd, policy.selection, policy_select);
    return Command{std::move(policy)};
  }
  if (index_cmd->parsed()) return Command{std::move(index)};
  if (rule_cmd->parsed()) return Command{std::move(rule)};
  if (init_cmd->parsed()) return Command{InitArgs{}};
  if (claude_cmd->parsed()) {
    finish_selection(*claude_cmd, claude.selection, claude_select);
    return Command{std::move(claude)};
  }
  if (kinds_cmd->parsed()) return Command{std::move(kinds)};
  if (server_cmd->parsed()) return Command{server};
  // Every other command has been ruled out and one was required, so parse is what remains.
  return Command{std::move(parse)};
}

}  // namespace tovik::cli
