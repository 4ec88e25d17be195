#include "core/base/Rounding.h"
