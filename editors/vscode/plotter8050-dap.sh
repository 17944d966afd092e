#!/bin/sh
# VS Code starts this; it runs the adapter from the PATH, or the one
# PLOTTER8050_DAP names (a build tree's tools/dap/plotter8050-dap).
exec "${PLOTTER8050_DAP:-plotter8050-dap}" --stdio "$@"
