#!/bin/sh
# Installs earcut under bench/node_modules (ignored by git) when missing and
# times it on the outlines of geometry_bench.
set -e
here=$(cd "$(dirname "$0")" && pwd)
bench=$(dirname "$here")
if [ ! -d "$bench/node_modules/earcut" ]; then
  npm install --prefix "$bench" --no-save --no-package-lock --no-audit --no-fund earcut >/dev/null
fi
EARCUT_DIR="$bench/node_modules/earcut" exec node "$here/earcut_bench.js"
