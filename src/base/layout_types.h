// The shell's own view types that layout files place by name: "LMLabel", "LMButton",
// "MyScrollView", "MyClickableView" and "MyClickableViewParent". Registered once, before the
// first screen of the game loads its layout.
#pragma once

void registerShellLayoutTypes();
