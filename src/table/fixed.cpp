#include "table/fixed.h"
