#pragma once

// Moved to tests/support; kept for test folders that still include it here.
#include "../support/telephony_start.h"
