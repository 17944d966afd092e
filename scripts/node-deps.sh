#!/usr/bin/env bash
# Installs the npm packages the tests need (Microsoft's DAP test client) into
# tests/dap/node_modules, when missing. Node and npm come from scripts/deps.sh.
set -euo pipefail
cd "$(dirname "$0")/../tests/dap"

wanted=$(node -p "require('./package.json').devDependencies['@vscode/debugadapter-testsupport']")
have=$(node -p "try { require('./node_modules/@vscode/debugadapter-testsupport/package.json').version } catch (e) { '' }")
[ "$have" = "$wanted" ] && exit 0

echo "Installing the npm packages of tests/dap"
npm install --no-package-lock --no-audit --no-fund --loglevel=error
