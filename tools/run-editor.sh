#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor with any file given.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
if [ -x build/bin/vellumtone ]; then
  exec build/bin/vellumtone "$@"
fi
exec build/bin/vellumtone-cli --help
