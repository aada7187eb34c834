#pragma once

// Kept where the Pelco-D tests have always found it; the one pty helper is in tests/support.
#include "../support/pty_pair.h"
