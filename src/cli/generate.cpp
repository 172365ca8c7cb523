// Walks the command-line description and writes it out as roff (man) or as bash, zsh and fish
// completion scripts.
#include "cli/generate.hpp"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::cli {

namespace {

struct OptionSpec {
  std::vector<std::string> names;  // "--config", "-h"; empty for a positional
  std::string value_name;          // "PATH"; the positional's own name; empty for a flag
  std::string help;
  std::vector<std::string> values;  // the allowed values, when there is a fixed list
  bool positional = false;
  bool repeats = false;
  bool files = false;  // the value is a file or directory path
};

struct CommandSpec {
  std::string name;
  std::vector<std::string> path;  // command names below the program: {"hook", "claude-code"}
  std::string help;
  std::vector<OptionSpec> options;
  std::vector<CommandSpec> commands;
};

bool names_files(std::string_view value_name) {
  return value_name == "PATH" || value_name == "PATHS" || value_name == "STDIN_FILENAME";
}

CommandSpec describe(const CLI::App& app, std::vector<std::string> path) {
  CommandSpec spec;
  spec.name = app.get_name();
  spec.path = path;
  spec.help = app.get_description();
  for (const CLI::Option* opt : app.get_options({})) {
    if (opt->get_group().empty()) continue;  // hidden
    OptionSpec o;
    for (const auto& s : opt->get_snames()) o.names.push_back("-" + s);
    for (const auto& l : opt->get_lnames()) o.names.push_back("--" + l);
    o.positional = opt->get_positional();
    o.help = opt->get_description();
    o.repeats = opt->get_expected_max() > 1;
    if (opt->get_expected_max() > 0) {
      std::string type = opt->get_type_name();
      if (auto colon = type.find(":{"); colon != std::string::npos && type.back() == '}') {
        std::string list = type.substr(colon + 2, type.size() - colon - 3);
        type.resize(colon);
        std::size_t start = 0;
        while (start <= list.size()) {
          auto comma = list.find(',', start);
          if (comma == std::string::npos) comma = list.size();
          o.values.push_back(list.substr(start, comma - start));
          start = comma + 1;
        }
      }
      o.value_name = type.empty() ? opt->get_name() : type;
      o.files = names_files(o.value_name);
    }
    spec.options.push_back(std::move(o));
  }
  for (const CLI::App* sub : app.get_subcommands({})) {
    if (sub->get_group().empty()) continue;
    std::vector<std::string> sub_path = path;
    sub_path.push_back(sub->get_name());
    spec.commands.push_back(describe(*sub, std::move(sub_path)));
  }
  return spec;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// ---- roff -------------------------------------------------------------------------------------

std::string roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // A line starting with a control character would be read as a request.
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

std::string synopsis(const CommandSpec& command) {
  std::string out = "\\fBtovik " + roff(joined(command.path, " ")) + "\\fR";
  bool any_option = false;
  for (const auto& o : command.options) any_option = any_option || !o.positional;
  if (!command.commands.empty()) out += " \\fICOMMAND\\fR";
  if (any_option) out += " [\\fIOPTIONS\\fR]";
  for (const auto& o : command.options) {
    if (!o.positional) continue;
    out += " [\\fI" + roff(o.value_name) + "\\fR]" + (o.repeats ? "..." : "");
  }
  return out;
}

void manual_command(const CommandSpec& command, std::string& out) {
  if (command.commands.empty() || !command.options.empty()) {
    out += ".SS \"" + roff(joined(command.path, " ")) + "\"\n";
    out += synopsis(command) + "\n.PP\n" + roff(command.help) + "\n";
    for (const auto& o : command.options) {
      out += ".TP\n";
      if (o.positional) {
        out += "\\fI" + roff(o.value_name) + "\\fR" + (o.repeats ? "..." : "") + "\n";
      } else {
        std::vector<std::string> names;
        for (const auto& n : o.names) names.push_back("\\fB" + roff(n) + "\\fR");
        out += joined(names, ", ");
        if (!o.value_name.empty()) out += " \\fI" + roff(o.value_name) + "\\fR";
        out += "\n";
      }
      std::string help = o.help.empty() ? std::string("See the README.") : o.help;
      out += roff(help);
      if (!o.values.empty()) out += " (one of: " + roff(joined(o.values, ", ")) + ")";
      if (o.repeats && !o.positional) out += "; may be repeated";
      out += ".\n";
    }
  }
  for (const auto& sub : command.commands) manual_command(sub, out);
}

std::string manual_page(const CommandSpec& root, const std::string& version) {
  std::string out;
  out += ".\\\" Generated by `tovik --generate man` from the command-line definition; do not edit.\n";
  out += ".TH TOVIK 1 \"\" \"" + roff(version) + "\" \"User Commands\"\n";
  out += ".SH NAME\ntovik \\- " + roff(root.help) + "\n";
  out +=
      ".SH SYNOPSIS\n\\fBtovik\\fR \\fICOMMAND\\fR [\\fIOPTIONS\\fR]\n.br\n\\fBtovik \\-\\-help\\fR | "
      "\\fB\\-\\-version\\fR\n";
  out +=
      ".SH DESCRIPTION\n\\fBtovik\\fR checks the Markdown documentation of a project: statements that go "
      "stale, "
      "leftovers of an assistant's conversation, pointers that point nowhere, broken local links and "
      "anchors, and the same content kept in several places. It works on the workspace under the nearest "
      "configuration file (\\fI.tovik.toml\\fR, \\fItovik.toml\\fR or \\fIpyproject.toml\\fR with a "
      "[tool.tovik] table) or Git repository.\n";
  out += ".SH COMMANDS\n";
  for (const auto& sub : root.commands) {
    out += ".TP\n\\fB" + roff(sub.name) + "\\fR\n" + roff(sub.help) + "\n";
  }
  out += ".SH OPTIONS\n";
  for (const auto& sub : root.commands) manual_command(sub, out);
  out +=
      ".SH EXIT STATUS\n.TP\n0\nSuccess: no diagnostics, or \\fB\\-\\-exit\\-zero\\fR on a complete check.\n"
      ".TP\n1\n\\fBcheck\\fR reported at least one diagnostic.\n"
      ".TP\n2\nA usage error, a failed command, or an incomplete check.\n";
  out += ".SH FILES\n.TP\n\\fI.tovik_cache\\fR\nThe parse cache under the workspace root.\n";
  out +=
      ".SH SEE ALSO\n\\fBtovik rule \\-\\-all\\fR prints every rule page. The rule pages and the "
      "configuration reference are in \\fI/usr/share/doc/tovik\\fR.\n";
  return out;
}

// ---- shells -----------------------------------------------------------------------------------

// Single-quoted for sh-like shells.
std::string sh_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

void collect(const CommandSpec& command, std::vector<const CommandSpec*>& all) {
  all.push_back(&command);
  for (const auto& sub : command.commands) collect(sub, all);
}

std::string bash_completion(const CommandSpec& root) {
  std::vector<const CommandSpec*> all;
  collect(root, all);
  std::string out =
      "# bash completion for tovik. Generated by `tovik --generate bash` from the command-line definition.\n"
      "_tovik()\n{\n"
      "    local cur prev cmd=\"\" word i opts\n"
      "    cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
      "    prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "    # The command path: every word before the cursor that continues a known command.\n"
      "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "        word=\"${COMP_WORDS[i]}\"\n"
      "        case \"${cmd:+$cmd }$word\" in\n";
  for (const CommandSpec* c : all) {
    if (c->path.empty()) continue;
    out += "            " + sh_quote(joined(c->path, " ")) + ") cmd=\"${cmd:+$cmd }$word\" ;;\n";
  }
  out += "        esac\n    done\n    COMPREPLY=()\n    case \"$cmd\" in\n";
  for (const CommandSpec* c : all) {
    out += "        " + sh_quote(joined(c->path, " ")) + ")\n";
    out += "            case \"$prev\" in\n";
    for (const auto& o : c->options) {
      if (o.positional || o.value_name.empty()) continue;
      out += "                " + joined(o.names, "|") + ")\n";
      if (!o.values.empty()) {
        out += "                    COMPREPLY=($(compgen -W " + sh_quote(joined(o.values, " ")) +
               " -- \"$cur\"))\n";
      } else if (o.files) {
        out += "                    COMPREPLY=($(compgen -f -- \"$cur\"))\n";
      }
      out += "                    return ;;\n";
    }
    out += "            esac\n";
    std::vector<std::string> words;
    for (const auto& o : c->options) {
      if (!o.positional) words.insert(words.end(), o.names.begin(), o.names.end());
    }
    out += "            opts=" + sh_quote(joined(words, " ")) + "\n";
    std::vector<std::string> subs;
    for (const auto& s : c->commands) subs.push_back(s.name);
    bool positional_files = false;
    for (const auto& o : c->options) positional_files = positional_files || (o.positional && o.files);
    out += "            if [[ \"$cur\" == -* ]]; then\n";
    out += "                COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n";
    if (!subs.empty()) {
      out += "            else\n                COMPREPLY=($(compgen -W " + sh_quote(joined(subs, " ")) +
             " -- \"$cur\"))\n";
    } else if (positional_files) {
      out += "            else\n                COMPREPLY=($(compgen -f -- \"$cur\"))\n";
    }
    out += "            fi\n            ;;\n";
  }
  out += "    esac\n}\ncomplete -o filenames -F _tovik tovik\n";
  return out;
}

// Inside the brackets of a zsh _arguments description.
std::string zsh_help(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string zsh_function_name(const CommandSpec& c) {
  std::string name = "_tovik";
  for (const auto& part : c.path) {
    name += "_";
    for (char ch : part) name += (ch == '-' ? '_' : ch);
  }
  return name;
}

std::string zsh_action(const OptionSpec& o) {
  if (!o.values.empty()) return "(" + joined(o.values, " ") + ")";
  if (o.files) return "_files";
  return " ";
}

void zsh_function(const CommandSpec& c, std::string& out) {
  out += zsh_function_name(c) + "() {\n";
  out += "  local curcontext=\"$curcontext\" state line\n  typeset -A opt_args\n";
  out += "  _arguments -C -s";
  for (const auto& o : c.options) {
    if (o.positional) continue;
    std::string exclusive = o.names.size() > 1 ? "(" + joined(o.names, " ") + ")" : "";
    std::string help = "[" + zsh_help(o.help) + "]";
    std::string value;
    if (!o.value_name.empty()) value = ":" + o.value_name + ":" + zsh_action(o);
    for (const auto& name : o.names) {
      std::string form = o.value_name.empty() ? name : name + "=";
      out += " \\\n    " + sh_quote((o.repeats ? "*" : exclusive) + form + help + value);
    }
  }
  int position = 1;
  for (const auto& o : c.options) {
    if (!o.positional) continue;
    std::string spec = o.repeats ? "*:" + o.value_name + ":" + zsh_action(o)
                                 : std::to_string(position++) + "::" + o.value_name + ":" + zsh_action(o);
    out += " \\\n    " + sh_quote(spec);
  }
  if (!c.commands.empty()) out += " \\\n    '1: :->command' \\\n    '*:: :->args'";
  out += "\n";
  if (!c.commands.empty()) {
    out += "  case $state in\n    command)\n      local -a commands\n      commands=(\n";
    for (const auto& s : c.commands) out += "        " + sh_quote(s.name + ":" + s.help) + "\n";
    out +=
        "      )\n      _describe -t commands 'tovik command' commands ;;\n    args)\n      case $words[1] "
        "in\n";
    for (const auto& s : c.commands) out += "        " + s.name + ") " + zsh_function_name(s) + " ;;\n";
    out += "      esac ;;\n  esac\n";
  }
  out += "}\n\n";
  for (const auto& s : c.commands) zsh_function(s, out);
}

std::string zsh_completion(const CommandSpec& root) {
  std::string out =
      "#compdef tovik\n# zsh completion for tovik. Generated by `tovik --generate zsh` from the command-line "
      "definition.\n\n";
  zsh_function(root, out);
  out += "_tovik \"$@\"\n";
  return out;
}

// Single-quoted for fish: only `\` and `'` are escaped.
std::string fish_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

// The condition under which the options and subcommands of `c` are offered.
std::string fish_condition(const CommandSpec& c, const CommandSpec& root) {
  std::vector<std::string> top;
  for (const auto& s : root.commands) top.push_back(s.name);
  if (c.path.empty()) return "not __fish_seen_subcommand_from " + joined(top, " ");
  std::string condition = "__fish_seen_subcommand_from " + c.path.back();
  std::vector<std::string> subs;
  for (const auto& s : c.commands) subs.push_back(s.name);
  if (!subs.empty()) condition += "; and not __fish_seen_subcommand_from " + joined(subs, " ");
  return condition;
}

void fish_command(const CommandSpec& c, const CommandSpec& root, std::string& out) {
  const std::string condition = fish_quote(fish_condition(c, root));
  for (const auto& s : c.commands) {
    out += "complete -c tovik -n " + condition + " -a " + fish_quote(s.name) + " -d " + fish_quote(s.help) +
           "\n";
  }
  for (const auto& o : c.options) {
    if (o.positional) {
      if (o.files) out += "complete -c tovik -n " + condition + " -F\n";
      continue;
    }
    std::string line = "complete -c tovik -n " + condition;
    for (const auto& name : o.names)
      line += name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1);
    if (!o.values.empty()) {
      line += " -x -a " + fish_quote(joined(o.values, " "));
    } else if (o.files) {
      line += " -r -F";
    } else if (!o.value_name.empty()) {
      line += " -x";
    }
    if (!o.help.empty()) line += " -d " + fish_quote(o.help);
    out += line + "\n";
  }
  for (const auto& s : c.commands) fish_command(s, root, out);
}

std::string fish_completion(const CommandSpec& root) {
  std::string out =
      "# fish completion for tovik. Generated by `tovik --generate fish` from the command-line definition.\n"
      "complete -c tovik -f\n";
  fish_command(root, root, out);
  return out;
}

}  // namespace

std::optional<int> print_generated(const CLI::App& app, int argc, const char* const* argv) {
  if (argc < 2 || std::string_view(argv[1]) != "--generate") return std::nullopt;
  if (argc != 3) {
    std::cerr << "tovik: --generate takes one of man, bash, zsh, fish\n";
    return 2;
  }
  const std::string what = argv[2];
  CommandSpec root = describe(app, {});
  std::string version = app.version();
  std::string text;
  if (what == "man") {
    text = manual_page(root, version);
  } else if (what == "bash") {
    text = bash_completion(root);
  } else if (what == "zsh") {
    text = zsh_completion(root);
  } else if (what == "fish") {
    text = fish_completion(root);
  } else {
    std::cerr << "tovik: --generate takes one of man, bash, zsh, fish\n";
    return 2;
  }
  std::cout << text << std::flush;
  return std::cout ? 0 : 2;
}

}  // namespace tovik::cli
