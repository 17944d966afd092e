#!/usr/bin/env bash
# Runs the DAP client tests with the given node; 77 (skipped) when the test
# client is not installed (bash scripts/node-deps.sh installs it).
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -f node_modules/@vscode/debugadapter-testsupport/package.json ]; then
  echo "the DAP test client is not installed: bash scripts/node-deps.sh" >&2
  exit 77
fi
exec "$1" --test --test-reporter=tap dap.test.js vscode.test.js
