#!/usr/bin/env bash
# Runs one real language client against a tovik binary in a fresh workspace.
# Usage: tests/server/clients/run.sh neovim|vscode TOVIK
# Exits 0 on success, 1 on failure, 77 (with the reason on standard output) when the client is
# not installed. The VS Code protocol packages are installed by npm on first use under
# build/lsp-clients.
set -uo pipefail

client=$1
tovik=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/.git"
printf -- '---\nkind: reference\n---\n\n# Guide\n\nSee [the missing page](missing.md).\n' >"$work/guide.md"
printf -- '---\nkind: reference\n---\n\n# Other\n' >"$work/other.md"

case $client in
  neovim)
    command -v nvim >/dev/null || { echo "nvim is not installed (scripts/install-deps --clients)"; exit 77; }
    TOVIK=$tovik WORKSPACE=$work timeout 90 nvim --headless --clean -c "luafile $here/neovim.lua" 2>&1
    ;;
  vscode)
    command -v node >/dev/null && command -v npm >/dev/null || { echo "node and npm are not installed"; exit 77; }
    dir=$repo/build/lsp-clients
    if [[ ! -d $dir/node_modules/vscode-languageserver-protocol || ! -d $dir/node_modules/vscode-languageserver-textdocument ]]; then
      mkdir -p "$dir"
      [[ -f $dir/package.json ]] || echo '{"private": true}' >"$dir/package.json"
      if ! npm install --prefix "$dir" --no-audit --no-fund vscode-languageclient@9.0.1 \
          vscode-languageserver-textdocument@1.0.12 >"$dir/install.log" 2>&1; then
        echo "npm could not install vscode-languageclient (see $dir/install.log)"
        exit 77
      fi
    fi
    NODE_PATH=$dir/node_modules timeout 90 node "$here/vscode_client.js" "$tovik" "$work" 2>&1
    ;;
  *)
    echo "unknown client $client" >&2
    exit 2
    ;;
esac
