#include "common/compat.h"
