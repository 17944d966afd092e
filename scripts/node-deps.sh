#!/usr/bin/env bash
# Installs the npm packages the tests need (Microsoft's DAP test client and
# vsce, which packs the VS Code extension) into
# tests/dap/node_modules, when missing. Node and npm come from scripts/deps.sh.
set -euo pipefail
cd "$(dirname "$0")/../tests/dap"

# Each package at the version package.json names, or the install runs.
node -e "
  const wanted = require('./package.json').devDependencies;
  for (const [name, version] of Object.entries(wanted))
    if (require('./node_modules/' + name + '/package.json').version !== version) process.exit(1);
" 2>/dev/null && exit 0

echo "Installing the npm packages of tests/dap"
npm install --no-package-lock --no-audit --no-fund --loglevel=error
