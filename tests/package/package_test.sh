#!/usr/bin/env bash
# The Debian package of a build tree: builds it with CPack, checks its contents and control fields,
# runs lintian, and when running as root installs it, runs the installed tovik and finds its manual
# page, then removes it again. Exits 77 (skipped) with the reason when a tool it needs is missing.
# Usage: tests/package/package_test.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps installs it)"
done

work=$(mktemp -d)
installed_here=""
cleanup() {
  if [[ -n $installed_here ]]; then dpkg -r tovik >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
deb=$work/tovik_${version}_${arch}.deb
[[ -f $deb ]] || { ls "$work" >&2; fail "expected $deb"; }
echo "built $(basename "$deb")"

# Contents: the binary, the manual page, three completions and the documentation.
contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for expected in ./usr/bin/tovik ./usr/share/man/man1/tovik.1.gz \
  ./usr/share/bash-completion/completions/tovik ./usr/share/zsh/vendor-completions/_tovik \
  ./usr/share/fish/vendor_completions.d/tovik.fish ./usr/share/doc/tovik/copyright \
  ./usr/share/doc/tovik/changelog.gz ./usr/share/doc/tovik/README.md \
  ./usr/share/doc/tovik/reference/configuration.md ./usr/share/doc/tovik/rules/LNK001.md; do
  grep -qxF "$expected" <<<"$contents" || fail "the package lacks $expected"
done
rules=$(grep -c '^./usr/share/doc/tovik/rules/[A-Z]\{3\}[0-9]\{3\}\.md$' <<<"$contents" || true)
[[ $rules -ge 27 ]] || fail "the package holds $rules rule pages, expected at least 27"

# Dependencies come from dpkg-shlibdeps: the libraries the binary links, not a hand-kept list.
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libpcre2-8-0 libicu; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library"
done

# The generated manual page names every command.
man_text=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man1/tovik.1.gz | gzip -dc)
for command in check policy index rule init hook parse; do
  grep -q "^\.SS \"$command" <<<"$man_text" || fail "the manual page has no section for $command"
done

# The completion scripts parse in their shells (zsh and fish only where installed) and offer the
# commands.
mkdir -p "$work/root"
dpkg-deb --extract "$deb" "$work/root"
completions=$work/root/usr/share
bash -n "$completions/bash-completion/completions/tovik" || fail "the bash completion does not parse"
if command -v zsh >/dev/null; then
  zsh -n "$completions/zsh/vendor-completions/_tovik" || fail "the zsh completion does not parse"
fi
if command -v fish >/dev/null; then
  fish -n "$completions/fish/vendor_completions.d/tovik.fish" || fail "the fish completion does not parse"
fi
offered=$(bash -c 'source "$1"; COMP_WORDS=(tovik ""); COMP_CWORD=1; _tovik; echo "${COMPREPLY[*]}"' _ \
  "$completions/bash-completion/completions/tovik")
for command in check policy index rule init hook parse; do
  [[ " $offered " == *" $command "* ]] || fail "bash completion offers no $command: $offered"
done

if command -v lintian >/dev/null; then
  # Errors fail the test; warnings are shown only.
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
  cat "$work/lintian.log"
  if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi
else
  echo "lintian is not installed: skipping its check"
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "not root: skipping the installation"
  exit 0
fi
if dpkg-query -W -f='${db:Status-Status}' tovik 2>/dev/null | grep -q installed; then
  echo "a tovik package is already installed: skipping the installation so as to leave it alone"
  exit 0
fi
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }
installed_here=yes
# A sanitizer build reports leaks at exit where ptrace is restricted; the version line is what counts.
out=$(ASAN_OPTIONS=detect_leaks=0 /usr/bin/tovik --version)
[[ $out == "tovik $version "* ]] || fail "tovik --version printed: $out"
echo "$out"
page=$(man -w tovik) || fail "man -w tovik found no manual page"
[[ $page == /usr/share/man/man1/tovik.1.gz ]] || fail "man -w tovik found $page"
dpkg -r tovik >/dev/null
installed_here=""
[[ ! -e /usr/bin/tovik ]] || fail "/usr/bin/tovik is left after dpkg -r"
echo "installed, ran and removed the package"
