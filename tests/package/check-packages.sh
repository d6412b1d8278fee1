#!/usr/bin/env bash
# Checks the Debian packages of a build folder from the installed files alone:
# unpacks them into a scratch root (nothing is installed on the machine) and
# runs the tools, a demo, the example host built both ways, and inspects
# sonames, stripping, man pages, dependencies and what the packages hold.
#   tests/package/check-packages.sh BUILD_DIR
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
work="$build/package-check"
root="$work/root"
rm -rf "$work" && mkdir -p "$root"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
step() { echo "== $*"; }

shopt -s nullglob
debs=("$build"/q6aft-*.deb)
names=$(for d in "${debs[@]}"; do dpkg-deb -f "$d" Package; done | sort | tr '\n' ' ')
[ "$names" = "q6aft-dev q6aft-runtime q6aft-tools " ] || { echo "FAIL: packages found: $names" >&2; exit 1; }
for d in "${debs[@]}"; do dpkg-deb -x "$d" "$root"; done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib="$root/usr/lib/$multiarch"
export LD_LIBRARY_PATH="$lib" PATH="$root/usr/bin:$PATH"
unset Q6AFT_DEMO_DIR Q6AFT_HOME

step "versions"
version=$(q6aft --version | awk '{print $2}')
for d in "${debs[@]}"; do
  [ "$(dpkg-deb -f "$d" Version)" = "$version" ] || fail "$(basename "$d") is not version $version (q6aft --version)"
  [ -n "$(dpkg-deb -f "$d" Maintainer)" ] || fail "$(basename "$d") has no maintainer"
done
grep -q "q6aft-runtime (= $version)" <<<"$(dpkg-deb -f "$build"/q6aft-tools_*.deb Depends)" ||
  fail "q6aft-tools does not depend on q6aft-runtime $version"
rmutil --version >/dev/null 2>&1 || echo "note: rmutil --version fails; its man page carries version $version"

step "the tools run on the unpacked libraries"
for b in "$root"/usr/bin/*; do
  if ldd "$b" | grep -E 'not found|libQ6|librecman|libPevra' | grep -v "=> $lib/"; then
    fail "$(basename "$b") resolves a library outside the packages"
  fi
done
if grep -rqF "$src/" "$root/usr/bin" "$lib"; then
  fail "an installed binary names the source tree $src"
fi

step "a demo run from the installed files"
demo="$work/demo"
q6aft init "$demo" --demo --booking-mode 2 >/dev/null
q6aft --home "$demo" --no capture --all 02 >/dev/null
list=$(q6aft --home "$demo" list 02)
grep -q 24000311 <<<"$list" || fail "the demo's orders are not listed: $list"
q6aft area "$root/usr/share/q6aft/demo/rundbogen.json" --svg "$work/arch.svg" >/dev/null
[ -s "$work/arch.svg" ] || fail "no area picture"
rmutil check "$demo/AUFVW/AUFTVE02.DTA" >/dev/null || fail "rmutil check of the demo's orders"

step "sonames and links"
for f in "$lib"/lib*.so.*.*.*; do
  base=$(basename "$f")
  so=${base%%.so.*}.so
  major=${base#"$so".}
  major=${major%%.*}
  soname=$(readelf -d "$f" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
  [ "$soname" = "$so.$major" ] || fail "$base has soname '$soname', not $so.$major"
  [ "$(readlink "$lib/$so.$major")" = "$base" ] || fail "$so.$major does not point at $base"
  [ "$(readlink "$lib/$so")" = "$so.$major" ] || fail "$so (q6aft-dev) does not point at $so.$major"
  readelf -d "$f" | grep -q 'NEEDED.*\[libc\.so' || fail "$base is not linked against libc"
done
[ "$(ls "$lib"/lib*.so.*.*.* | wc -l)" -ge 4 ] || fail "fewer than four libraries"

step "stripped, no search path of their own"
for f in "$root"/usr/bin/* "$lib"/lib*.so.*.*.*; do
  if readelf -S "$f" | grep -qE '\.symtab|\.debug_'; then fail "$(basename "$f") is not stripped"; fi
  if readelf -d "$f" | grep -qE 'RPATH|RUNPATH'; then fail "$(basename "$f") carries a library search path"; fi
done

step "the module's undefined names are the host's services"
# libQ6Aft32U.so leaves the services undefined by design; every one of them
# must be among what the reference host defines, and nothing else undefined.
defines() { nm -D --defined-only "$@" | awk 'NF == 3 {print $3}' | sed 's/@.*//' | sort -u; }
undefined=$(nm -D --undefined-only "$lib/libQ6Aft32U.so.0" | awk '$1 == "U" {print $2}' | sed 's/@.*//' | sort -u)
needed=$(defines $(ldd "$lib/libQ6Aft32U.so.0" | awk '/=> \//{print $3}'))
services=$(comm -23 <(echo "$undefined") <(echo "$needed"))
strays=$(comm -23 <(echo "$services") <(defines "$lib/libQ6Host.so.0"))
[ -z "$strays" ] || fail "libQ6Aft32U.so needs names the reference host does not define: $strays"
[ -n "$services" ] || fail "libQ6Aft32U.so imports no host services"
# dpkg-shlibdeps sees the same: its only complaints are about those services.
mkdir -p "$work/shlibdeps/debian/q6aft/DEBIAN" && touch "$work/shlibdeps/debian/control"
cp -a "$root/usr" "$work/shlibdeps/debian/q6aft/"
warnings=$(cd "$work/shlibdeps" && dpkg-shlibdeps -v -O -l"debian/q6aft/usr/lib/$multiarch" \
             debian/q6aft/usr/bin/* debian/q6aft/usr/lib/"$multiarch"/lib*.so.*.*.* 2>&1 >/dev/null |
             grep 'warning' || true)
unexpected=$(grep -v -E "symbol ($(tr '\n' '|' <<<"$services" | sed 's/|$//')) used by .*/libQ6Aft32U\.so" <<<"$warnings" |
             grep -v 'similar warnings have been skipped' || true)
[ -z "$unexpected" ] || fail "dpkg-shlibdeps: $unexpected"

step "man pages and completion"
for tool in q6aft rmutil; do
  page="$root/usr/share/man/man1/$tool.1.gz"
  [ -f "$page" ] || { fail "no man page for $tool"; continue; }
  msgs=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || echo "man failed")
  [ -z "$msgs" ] || fail "man -l $tool.1.gz: $msgs"
  for sub in $("$tool" --help | awk '/^Subcommands:/{s=1; next} s && /^  [a-z]/{print $1} /^$/{s=0}'); do
    zgrep -q "^\.SS \"$tool $sub\"" "$page" || fail "the man page of $tool has no section for $sub"
  done
  [ -f "$root/usr/share/bash-completion/completions/$tool" ] || fail "no bash completion for $tool"
done
completions="$root/usr/share/bash-completion/completions"
bash "$src/tests/package/completion.sh" "$completions/q6aft" "$completions/rmutil" || fail "bash completion"

step "the example host through find_package (no -std flag of its own)"
run_example() {  # prints what the example host says of the demo installation
  local out
  out=$("$1" "$demo") || { fail "$1 failed"; return; }
  grep -q "orders: .*24000311" <<<"$out" || fail "$1 does not list the demo's orders: $out"
}
cmake -S "$src/examples/host" -B "$work/example-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$root/usr" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$work/example-cmake" >/dev/null
grep -q -- '-std=[a-z+]*20' "$work/example-cmake/compile_commands.json" || fail "the imported targets give no C++20"
grep -q -- "-isystem $root/usr/include\|-I$root/usr/include" "$work/example-cmake/compile_commands.json" ||
  fail "the imported targets give no include folder of the packages"
run_example "$work/example-cmake/q6aft-example-host"

step "the example host through pkg-config"
mkdir -p "$work/example-make"
PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_LIBDIR="$lib/pkgconfig" \
  PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 PKG_CONFIG_ALLOW_SYSTEM_LIBS=1 \
  make -s -C "$work/example-make" -f "$src/examples/host/Makefile" SRCDIR="$src/examples/host" >/dev/null
run_example "$work/example-make/q6aft-example-host"

step "the packages hold everything installed, and no file of another package"
DESTDIR="$work/full" cmake --install "$build" >/dev/null
diff <(cd "$work/full" && find . ! -type d | sort) <(cd "$root" && find . ! -type d | sort) >"$work/files.diff" ||
  fail "installed but not packaged (<) or packaged but not installed (>): $(cat "$work/files.diff")"
while read -r f; do
  owner=$(dpkg -S "/$f" 2>/dev/null | grep -v '^q6aft-' || true)
  [ -z "$owner" ] || fail "/$f belongs to $owner"
done < <(cd "$root" && find . ! -type d | sed 's|^\./||')
if [ -d /var/lib/apt/lists ] && ls /var/lib/apt/lists/*Packages* >/dev/null 2>&1; then
  apt-get install -s -qq "${debs[@]}" >"$work/apt.log" 2>&1 || fail "apt cannot install them: $(tail -5 "$work/apt.log")"
fi

if [ $failures -ne 0 ]; then
  echo "check-packages: $failures failures" >&2
  exit 1
fi
rm -rf "$work"  # kept when something failed
echo "check-packages: the packages are sound"
