// The windows joined to the adapter: in an executable built with Qt, main
// calls this once, and a launch with "windows": true opens them.
#pragma once

void DapWindowsInstall();
