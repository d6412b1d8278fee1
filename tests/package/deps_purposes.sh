#!/usr/bin/env bash
# scripts/deps by purpose: what each installs, and what the demo's build
# purpose must not pull in, directly or through dependencies.
set -euo pipefail
deps=$1
fail=0
server_or_framework='^(postgresql(-[0-9]+)?|googletest|libgtest-dev|libgmock-dev|libbenchmark-dev|clang(-[0-9]+)?)$'

# purpose | a package it must install | one it must not
cases=(
  "build|libcli11-dev|postgresql-15"
  "build|libpq-dev|libgtest-dev"
  "build|g++|libbenchmark-dev"
  "test|postgresql-15|clang"
  "test|libgmock-dev|lintian"
  "fuzz|libclang-rt-14-dev|postgresql-15"
  "package|help2man|libgtest-dev"
  "package|lintian|postgresql-15"
)
for c in "${cases[@]}"; do
  IFS='|' read -r purpose has hasnt <<<"$c"
  list=$("$deps" --list "$purpose")
  grep -qx "$has" <<<"$list" || { echo "FAIL: '$purpose' does not install $has"; fail=1; }
  if grep -qx "$hasnt" <<<"$list"; then echo "FAIL: '$purpose' installs $hasnt"; fail=1; fi
done

# The demo path: nothing of a server or a test framework, also not through the
# dependencies of what it installs (when apt knows the packages).
build=$("$deps" --list)
[ "$build" = "$("$deps" --list build)" ] || { echo "FAIL: the default purpose is not build"; fail=1; }
if closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
               --no-replaces --no-enhances $build 2>/dev/null) && [ -n "$closure" ]; then
  pulled=$(grep -v '^ ' <<<"$closure" | sort -u | grep -E "$server_or_framework" || true)
  [ -z "$pulled" ] || { echo "FAIL: the build purpose pulls in: $pulled"; fail=1; }
else
  echo "note: apt-cache has no package lists; checked the direct list only"
fi
if grep -E "$server_or_framework" <<<"$build"; then echo "FAIL: the build purpose lists the above"; fail=1; fi

if "$deps" --list tset >/dev/null 2>&1; then echo "FAIL: an unknown purpose is accepted"; fail=1; fi
exit $fail
