#pragma once

// Registers the shell's packaged pictures (the product logo, the platform
// badge art) under ":/lumora/assets/images/". Safe to call more than once.
void registerShellAssets();
